#pragma once

#include <cstddef>
#include <string>

#include "base/TextFile.h"

// Reads a text file the way the player's scripts have always been read: each
// read takes one line, at most maxChars characters of it (the rest of a longer
// line comes as the next read), and the read that runs into the end of the
// file is dropped, so a last line without a line feed is never processed.
// Bytes are taken as they are: a Windows line end keeps its "\r". Lines are
// read from the open file one at a time, so a long file costs no memory; the
// end of what TextFile reads counts as the end of the file.
class LineReader {
public:
    explicit LineReader(size_t maxLineChars) : maxChars(maxLineChars) {}

    // Opens the file; false when it cannot be opened.
    bool open(const std::string& scriptPath) { return text.open(scriptPath); }
    // The next line, including its line feed; false when there is none left.
    // Text after a zero byte inside a line is cut off, as in a C text.
    bool nextLine(std::string& line);

private:
    size_t maxChars;
    TextFile text;
};
