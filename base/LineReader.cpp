#include "base/LineReader.h"

bool LineReader::nextLine(std::string& line)
{
    if (!text.readLine(line, maxChars))
        return false;  // this read ran into the end of the file
    line.resize(std::string(line.c_str()).size());
    return true;
}
