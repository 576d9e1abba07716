#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a text file the way the player's scripts have always been read: each
// read takes one line, at most maxChars characters of it (the rest of a longer
// line comes as the next read), and the read that runs into the end of the
// file is dropped, so a last line without a line feed is never processed.
// Bytes are taken as they are: a Windows line end keeps its "\r".
class LineReader {
public:
    explicit LineReader(size_t maxLineChars) : maxChars(maxLineChars) {}

    // Loads the whole file; false when it cannot be opened.
    bool open(const std::string& scriptPath);
    // The next line, including its line feed; false when there is none left.
    // Text after a zero byte inside a line is cut off, as in a C text.
    bool nextLine(std::string& line);

private:
    size_t maxChars;
    std::vector<uint8_t> bytes;
    size_t offset = 0;
};
