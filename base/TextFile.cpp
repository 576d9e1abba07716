/*
 * Serves bytes and lines from one buffer that is refilled from the file when it runs empty. Both
 * get and readLine advance the same position, so calls to them can be mixed. Opening again starts
 * afresh.
 */
#include "base/TextFile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t bufferBytes = 65536;

}  // namespace

bool TextFile::open(const std::string& scriptPath)
{
    path = scriptPath;
    start = end = 0;
    bytesRead = 0;
    file = openRegularFile(scriptPath);
    buffer.resize(file ? bufferBytes : 0);
    return file != nullptr;
}

bool TextFile::refill()
{
    start = end = 0;
    if (!file)
        return false;
    // One byte more tells a file of exactly maxBytes from a longer one. Dropping the handle makes
    // later calls fail at once, so the message appears only once.
    if (bytesRead == maxBytes) {
        uint8_t beyond;
        if (std::fread(&beyond, 1, 1, file.get()) == 1)
            std::fprintf(stderr, "%s: longer than %llu bytes; the rest is not read\n",
                         path.c_str(), static_cast<unsigned long long>(maxBytes));
        file.reset();
        return false;
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(bufferBytes, maxBytes - bytesRead));
    end = std::fread(buffer.data(), 1, want, file.get());
    bytesRead += end;
    return end > 0;
}

int TextFile::get()
{
    if (start == end && !refill())
        return EOF;
    return buffer[start++];
}

bool TextFile::readLine(std::string& line, size_t maxChars)
{
    line.clear();
    while (line.size() < maxChars) {
        // At the end of the file `line` keeps the bytes gathered so far, which the caller can
        // still inspect.
        if (start == end && !refill())
            return false;
        const uint8_t* from = buffer.data() + start;
        const size_t count = std::min(maxChars - line.size(), end - start);
        const auto* lineFeed = static_cast<const uint8_t*>(std::memchr(from, '\n', count));
        // For "ab\ncd" this is 3: the line feed goes with its line.
        const size_t taken = lineFeed ? size_t(lineFeed - from) + 1 : count;
        line.append(reinterpret_cast<const char*>(from), taken);
        start += taken;
        if (lineFeed)
            break;
    }
    return true;
}
