/*
 * Splits a line into words or a text into fields, and converts single words to numbers. Each split
 * first empties the list, so a WordList can be reused from line to line. Looking up a word never
 * fails, whatever the index.
 */
#include "base/WordList.h"

#include <cstdlib>

namespace {

bool isSeparator(char c)
{
    return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

}  // namespace

void WordList::clear()
{
    words.clear();
    wordCount = 0;
}

void WordList::addWord(const std::string& word)
{
    words.push_back(word);
    ++wordCount;
}

void WordList::splitWords(const std::string& line)
{
    clear();
    // Lines are C texts: anything after an embedded zero byte is not part of it.
    const std::string text(line.c_str());
    if (text.empty())
        return;

    std::string buffer;
    bool quoting = false;
    // Starting inside a gap keeps leading blanks from producing an empty first word.
    bool inGap = text[0] == ' ' || text[0] == '\t';
    // Visit every character and then the terminating zero, which ends the last word.
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '\0';
        if (c == '"') {
            // The quote itself is not stored, so `a "b c"` gives the words `a` and `b c`.
            quoting = !quoting;
        } else if (isSeparator(c) && !quoting) {
            if (!inGap) {
                addWord(buffer);
                buffer.clear();
                inGap = true;
            }
        } else {
            inGap = false;
            if (c != '\0')
                buffer += c;
        }
    }
}

void WordList::splitFields(const std::string& text)
{
    clear();
    const std::string fields(text.c_str());
    if (fields.empty())
        return;

    std::string buffer;
    for (size_t i = 0; i <= fields.size(); ++i) {
        // The step past the last character closes the final field: "a, b,,c" gives "a", "b", ""
        // and "c".
        if (i == fields.size() || fields[i] == ',') {
            addWord(trimCopy(buffer));
            buffer.clear();
        } else {
            buffer += fields[i];
        }
    }
}

const std::string& WordList::wordAt(int32_t index) const
{
    // Static because a reference to it is returned.
    static const std::string empty;
    if (words.empty() || index < 0)
        return empty;
    // With three words, index 4 gives word 1. The empty list is ruled out above, as the remainder
    // by zero is undefined.
    return words[static_cast<size_t>(index) % words.size()];
}

std::string trimCopy(const std::string& text)
{
    const std::string str(text.c_str());
    size_t begin = 0;
    while (begin < str.size() && (str[begin] == '\t' || str[begin] == '\n' || str[begin] == ' '))
        ++begin;
    size_t end = str.size();
    while (end > begin && (str[end - 1] == '\n' || str[end - 1] == ' '))
        --end;
    return str.substr(begin, end - begin);
}

float readNumber(const std::string& text)
{
    return static_cast<float>(std::atof(text.c_str()));
}

int32_t readWholeNumber(const std::string& text)
{
    // Read in 64 bits so that a value such as 3000000000 can be compared with the 32-bit limits
    // before narrowing; strtoll itself holds still larger values at its own ends.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
