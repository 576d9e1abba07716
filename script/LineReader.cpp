/*
 * Loads a whole file into memory, turns each CR LF into LF, and hands the text out in pieces of at
 * most maxChars characters.
 */
#include "script/LineReader.h"

#include "shell/FilePath.h"

bool LineReader::open(const std::string& scriptPath)
{
    offset = 0;
    std::vector<uint8_t> raw;
    if (!readFileBytes(scriptPath, raw))
        return false;
    bytes.clear();
    bytes.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            bytes.push_back(raw[i]);
    return true;
}

bool LineReader::nextLine(std::string& line)
{
    line.clear();
    while (line.size() < maxChars) {
        // A last line without a newline ends here too, unless it reaches maxChars first.
        if (offset >= bytes.size())
            return false;  // this read ran into the end of the file
        const char c = static_cast<char>(bytes[offset++]);
        line += c;
        if (c == '\n')
            break;
    }
    // Cuts the line at its first NUL byte, where a C string would end.
    line.resize(std::string(line.c_str()).size());
    return true;
}
