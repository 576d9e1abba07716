#include "base/LineReader.h"

namespace {

// The rest of a cut line that changes nothing: only its line end.
bool onlyLineEnd(const std::string& piece)
{
    return piece == "\n" || piece == "\r\n";
}

bool blank(const std::string& text)
{
    return text.find_first_not_of(" \t\r") == std::string::npos;
}

}  // namespace

bool LineReader::open(const std::string& scriptPath)
{
    if (!text.open(scriptPath))
        return false;
    if (readerNotes)
        noted.emplace(scriptPath);
    return true;
}

bool LineReader::nextLine(std::string& line)
{
    const bool complete = text.readLine(line, maxChars);
    readLine = nextReadLine;
    if (complete && !line.empty() && line.back() == '\n')
        ++nextReadLine;
    if (noted)
        noteRead(line, complete);
    if (!complete)
        return false;  // this read ran into the end of the file
    line.resize(std::string(line.c_str()).size());
    return true;
}

void LineReader::noteRead(const std::string& read, bool complete)
{
    noted->atLine(readLine);
    ReaderNotes& notes = *readerNotes;
    const bool restMatters = complete ? !onlyLineEnd(read) : !read.empty();
    if (lineWasCut && restMatters && !cutNoted) {
        notes.addHere("line longer than " + std::to_string(maxChars) +
                      " characters: the player cuts it there and reads the rest as a line "
                      "of its own");
        cutNoted = true;
    }
    lineWasCut = complete && read.size() == maxChars && read.back() != '\n';
    if (!lineWasCut)
        cutNoted = false;
    if (!complete && !blank(read))
        notes.addHere("no line feed at the end of the file: the player never reads this "
                      "last line");
    if (complete && read.find('\0') != std::string::npos)
        notes.addHere("a zero byte ends this line: the player reads nothing after it");
}
