#include "base/LineReader.h"

namespace {

bool blank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// A piece of a line that the readers would act on: its first word starts
// with a letter (a line starting otherwise is a comment).
bool readsAsCommand(const std::string& piece)
{
    const size_t first = piece.find_first_not_of(" \t\r\n");
    return first != std::string::npos && looksLikeKeyword(piece.substr(first, 1));
}

}  // namespace

bool LineReader::open(const std::string& scriptPath)
{
    if (!text.open(scriptPath))
        return false;
    if (installedNotes())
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
    ReaderNotes& notes = *installedNotes();
    // A cut matters when a command loses the end of its line, or when the
    // rest of the line is read as a command of its own.
    const bool cutMatters = !blank(read) && (cutCommand || readsAsCommand(read));
    if (lineWasCut && cutMatters && !cutNoted) {
        notes.addHere("line longer than " + std::to_string(maxChars) +
                      " characters: the player cuts it there and reads the rest as a line "
                      "of its own");
        cutNoted = true;
    }
    const bool continuesCut = lineWasCut;
    lineWasCut = complete && read.size() == maxChars && read.back() != '\n';
    if (lineWasCut && !continuesCut)
        cutCommand = readsAsCommand(read);
    if (!lineWasCut)
        cutNoted = false;
    if (!complete && readsAsCommand(read))
        notes.addHere("no line feed at the end of the file: the player never reads this "
                      "last line");
    if (complete && read.find('\0') != std::string::npos && readsAsCommand(read))
        notes.addHere("a zero byte ends this line: the player reads nothing after it");
}
