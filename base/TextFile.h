#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/FilePath.h"

// A text file read from the open file piece by piece, for the readers that
// go through a file once from start to end (scene scripts, the globals file,
// the materials file): what they hold stays the same size whatever the
// length of the file. Only regular files open (see openRegularFile).
class TextFile {
public:
    // The most bytes read from one file. A file read piece by piece has no
    // size of its own to refuse, yet a sparse file can claim petabytes; the
    // bundled show's largest file is a few kilobytes and a globals file with
    // the most scenes the player takes about 4 MiB, so no real show comes
    // near this, while any file ends within a moment. The rest of a longer
    // file is not read, as if the file ended there, and one line on standard
    // error says so.
    static constexpr uint64_t maxBytes = uint64_t(16) << 20;

    // False when the file cannot be opened (it then reads as empty).
    bool open(const std::string& scriptPath);
    // The next byte (0 to 255), or EOF at the end of the file or of maxBytes.
    int get();
    // Hands the byte that get() returned last out again at the next get().
    void unget() { --start; }
    // Replaces `line` with the bytes up to and including the next line feed,
    // or with the next maxChars bytes when no line feed comes before; false
    // when the end of the file came first.
    bool readLine(std::string& line, size_t maxChars);

private:
    // Fills the empty buffer; false at the end of the file or of maxBytes.
    bool refill();

    FileHandle file{nullptr, &std::fclose};
    std::string path;
    std::vector<uint8_t> buffer;
    size_t start = 0;  // next byte of the buffer
    size_t end = 0;    // end of the bytes in the buffer
    uint64_t bytesRead = 0;
};
