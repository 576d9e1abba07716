/*
 * Converts a curve path between its editable text form and the fixed-size bytes of a curve file.
 * Reading goes line by line: wordsOf drops the comment and counts the words, the first line with
 * words gives the segment count, and each later one fills the next key through parseCurveNumber.
 * The first problem ends the reading with a message that names the file and line. Writing text
 * uses the held segment count and its keys, whereas the byte form writes the stored count and all
 * keys.
 */
#include "CurveText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace {

constexpr int maxSegments = CurvePath::maxSegments;
constexpr int numbersPerKey = 9;

// The longest results, such as -1.17549435e-38, have 15 characters, so the buffer cannot cut one
// short.
std::string floatText(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", double(value));
    return buffer;
}

constexpr size_t shownWordLength = 40;  // characters of a bad word an error quotes

// The words of one line up to a "#" that starts a comment: the first `kept`
// of them, and how many there are in all. A line of a million numbers is
// counted, not copied word by word.
struct LineWords {
    std::vector<std::string> kept;
    size_t count = 0;
};

// The cast matters: isspace is undefined for a negative char, which a byte above 0x7f can be.
bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

LineWords wordsOf(const std::string& line, size_t kept)
{
    // Without a "#", find gives npos and min brings it down to the line's size. A "#" inside a
    // word ends it too: "12#3" reads as "12".
    const size_t end = std::min(line.find('#'), line.size());
    LineWords words;
    size_t at = 0;
    while (true) {
        while (at < end && isBlank(line[at]))
            ++at;
        if (at == end)
            return words;
        const size_t start = at;
        while (at < end && !isBlank(line[at]))
            ++at;
        // The count rises for words that are not kept as well: twelve numbers with `kept` at 9
        // give a count of 12 and nine strings.
        if (words.count++ < kept)
            words.kept.push_back(line.substr(start, at - start));
    }
}

// The line on which byte `offset` of `text` lies, counting from 1.
int lineAt(const std::string& text, size_t offset)
{
    return 1 + int(std::count(text.begin(), text.begin() + std::min(offset, text.size()), '\n'));
}

// Takes a sign, so "-1" passes and the caller must check the range. No digits, trailing characters
// as in "4x", and overflow each give false. errno is cleared first because strtol does not reset
// it on success.
bool parseCount(const std::string& word, long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtol(word.c_str(), &end, 10);
    return end != word.c_str() && *end == '\0' && errno == 0;
}

// Shifting the bits out lowest byte first makes the order independent of the machine: 1.0f,
// 0x3f800000, becomes 00 00 80 3f.
void putFloat(std::string& bytes, size_t offset, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((bits >> (8 * i)) & 0xff);
}

}  // namespace

// Overflow is refused, but not underflow: a denormal float written out reads
// back with ERANGE and is still exact.
bool parseCurveNumber(const std::string& word, float& value)
{
    // strtof also reads "nan", "inf" and hex floats, which write a curve that
    // makes its object vanish.
    if (word.find_first_not_of("0123456789+-.eE") != std::string::npos)
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtof(word.c_str(), &end);
    // The character check lets "1-2" or "e" through. Here strtof has stopped before the end, or
    // read nothing, and the word is refused.
    if (end == word.c_str() || *end != '\0')
        return false;
    return !(errno == ERANGE && std::isinf(value));
}

std::string wordForMessage(const std::string& word)
{
    std::string shown;
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        char piece[8] = {c, '\0'};
        if (byte < 0x20 || byte > 0x7e)
            std::snprintf(piece, sizeof piece, "\\x%02X", byte);
        // Tested before appending, so an escape is never cut in half. A word of 40 printable
        // characters is shown whole, and ten escaped bytes fill the same room.
        if (shown.size() + std::strlen(piece) > shownWordLength)
            return shown + "...";
        shown += piece;
    }
    return shown;
}

std::string curveToText(const CurvePath& path, const std::string& note)
{
    // Each line of the note gets its own "#". Otherwise its second line would be read back as
    // data.
    std::string text;
    std::istringstream noteLines(note);
    for (std::string line; std::getline(noteLines, line);)
        text += "# " + line + "\n";
    const int segments = path.usableSegments();
    text += "# segment count, then keys 0 to " + std::to_string(segments) +
            ": point x y z, in-handle x y z, out-handle x y z\n";
    text += std::to_string(segments) + "\n";
    for (int k = 0; k <= segments; ++k) {
        const CurveKey& key = path.keys[k];
        const Vector3* vectors[] = {&key.point, &key.inHandle, &key.outHandle};
        std::string line;
        for (const Vector3* v : vectors) {
            line += line.empty() ? "" : "   ";
            line += floatText(v->x) + " " + floatText(v->y) + " " + floatText(v->z);
        }
        // The key label is a comment, which wordsOf drops on reading.
        text += line + "   # key " + std::to_string(k) + "\n";
    }
    return text;
}

bool curveFromText(const std::string& text, const std::string& fileName, CurvePath& path,
                   std::string& error)
{
    // Cleared before any check, so after a failure the path holds only what was read up to the bad
    // line, not its earlier content.
    path = CurvePath();
    int lineNumber = 0;
    // Doubles as the reader's state: while it is negative, the next line with words must be the
    // count.
    long segments = -1;  // not read yet
    int keysRead = 0;
    auto fail = [&](const std::string& what) {
        error = fileName + ":" + std::to_string(lineNumber > 0 ? lineNumber : 1) + ": " + what;
        return false;
    };

    if (text.size() > maxCurveTextBytes) {
        lineNumber = lineAt(text, maxCurveTextBytes);
        return fail("the text goes on past " + std::to_string(maxCurveTextBytes) +
                    " bytes: a curve is a count and at most " + std::to_string(maxSegments + 1) +
                    " key lines");
    }

    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();  // a file saved with DOS line ends reads the same
        const LineWords lineWords = wordsOf(line, numbersPerKey);
        const std::vector<std::string>& words = lineWords.kept;
        if (lineWords.count == 0)
            continue;
        if (segments < 0) {
            if (lineWords.count != 1)
                return fail("expected the segment count alone, found " +
                            std::to_string(lineWords.count) + " words");
            if (!parseCount(words[0], segments))
                return fail("segment count '" + wordForMessage(words[0]) +
                            "' is not a whole number");
            // Must end the reading for a negative count, which would otherwise pass for "not read
            // yet". The upper bound keeps the key index below within the array.
            if (segments < 0 || segments > maxSegments)
                return fail("segment count " + wordForMessage(words[0]) + " is outside 0 to " +
                            std::to_string(maxSegments));
            path.segmentCount = int32_t(segments);
            continue;
        }
        // Comes before the key is stored. With a count of 4, the fifth key line finds keysRead at
        // 4 and is taken, the sixth finds 5 and is refused.
        if (keysRead > segments)
            return fail("one key line too many: " + std::to_string(segments) +
                        " segments take keys 0 to " + std::to_string(segments));
        // Fewer than nine words would leave `words` too short for the loop below.
        if (lineWords.count != numbersPerKey)
            return fail("key " + std::to_string(keysRead) + " has " +
                        std::to_string(lineWords.count) +
                        " numbers, expected 9 (point, in-handle, out-handle)");
        float numbers[numbersPerKey];
        for (int i = 0; i < numbersPerKey; ++i)
            if (!parseCurveNumber(words[i], numbers[i]))
                return fail("'" + wordForMessage(words[i]) + "' is not a number (key " +
                            std::to_string(keysRead) + ")");
        // keysRead moves on only once all nine numbers have parsed, so a bad line leaves its key
        // at zero.
        CurveKey& key = path.keys[keysRead++];
        key.point = {numbers[0], numbers[1], numbers[2]};
        key.inHandle = {numbers[3], numbers[4], numbers[5]};
        key.outHandle = {numbers[6], numbers[7], numbers[8]};
    }
    if (segments < 0)
        return fail("no segment count");
    // Surplus lines were refused in the loop, so only missing keys get here. A count of 0 still
    // needs one key.
    if (keysRead != segments + 1)
        return fail("found " + std::to_string(keysRead) + " key lines, " + std::to_string(segments) +
                    " segments need " + std::to_string(segments + 1));
    return true;
}

std::string curveFileBytes(const CurvePath& path)
{
    // The zero fill supplies the bytes that no value below overwrites.
    std::string bytes(CurvePath::fileBytes, '\0');
    const uint32_t count = uint32_t(path.segmentCount);
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((count >> (8 * i)) & 0xff);
    for (int k = 0; k < CurvePath::keyCount; ++k) {
        const CurveKey& key = path.keys[k];
        const float values[] = {key.point.x,    key.point.y,    key.point.z,
                                key.inHandle.x, key.inHandle.y, key.inHandle.z,
                                key.outHandle.x, key.outHandle.y, key.outHandle.z};
        // Keys follow the four count bytes at a stride of keyBytes. The nine floats take the first
        // 36 bytes of each, and the rest of the stride stays zero.
        const size_t base = 4 + size_t(k) * CurvePath::keyBytes;
        for (int i = 0; i < numbersPerKey; ++i)
            putFloat(bytes, base + 4 * size_t(i), values[i]);
    }
    return bytes;
}
