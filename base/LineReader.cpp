#include "base/LineReader.h"

#include "base/FilePath.h"

bool LineReader::open(const std::string& scriptPath)
{
    offset = 0;
    return readFileBytes(scriptPath, bytes);
}

bool LineReader::nextLine(std::string& line)
{
    line.clear();
    while (line.size() < maxChars) {
        if (offset >= bytes.size())
            return false;  // this read ran into the end of the file
        const char c = static_cast<char>(bytes[offset++]);
        line += c;
        if (c == '\n')
            break;
    }
    line.resize(std::string(line.c_str()).size());
    return true;
}
