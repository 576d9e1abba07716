#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/ReaderNotes.h"
#include "base/TextFile.h"

// Reads a text file the way the player's scripts have always been read: each
// read takes one line, at most maxChars characters of it (the rest of a longer
// line comes as the next read), and the read that runs into the end of the
// file is dropped, so a last line without a line feed is never processed.
// Bytes are taken as they are: a Windows line end keeps its "\r". Lines are
// read from the open file one at a time, so a long file costs no memory; the
// end of what TextFile reads counts as the end of the file.
//
// While a note sink is installed, the reader marks the line it hands out as
// the one being handled and notes cut lines, zero bytes and a lost last
// line, unless the text concerned is only a comment.
class LineReader {
public:
    explicit LineReader(size_t maxLineChars) : maxChars(maxLineChars) {}

    // Opens the file; false when it cannot be opened.
    bool open(const std::string& scriptPath);
    // The next line, including its line feed; false when there is none left.
    // Text after a zero byte inside a line is cut off, as in a C text.
    bool nextLine(std::string& line);

private:
    // Notes what the player makes of the read just taken.
    void noteRead(const std::string& read, bool complete);

    size_t maxChars;
    TextFile text;
    int32_t readLine = 0;       // line on which the last read began
    int32_t nextReadLine = 1;   // line on which the next read begins
    bool lineWasCut = false;    // the last read stopped inside a line
    bool cutCommand = false;    // that line starts with a command
    bool cutNoted = false;      // that line has its note already
    std::optional<NotedFile> noted;  // only while a sink is installed
};
