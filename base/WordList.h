#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The words of one script line, or the comma-separated fields of one "load"
// argument. An index past the last word wraps around to word 0, which is how
// a command with missing arguments reads its own earlier words; an empty list
// answers every index with an empty text.
class WordList {
public:
    // Replaces the words with the blank-separated words of `line`; double
    // quotes group blanks into a word and are dropped.
    void splitWords(const std::string& line);
    // Replaces the words with the comma-separated fields of `text`, each
    // trimmed with trimCopy; empty fields are kept.
    void splitFields(const std::string& text);
    // Word number index mod wordCount; "" when there are no words.
    const std::string& wordAt(int32_t index) const;

    int32_t wordCount = 0;

private:
    void clear();
    void addWord(const std::string& word);

    std::vector<std::string> words;
};

// A number written in a script or data file, read like atof (leading blanks,
// sign, digits, fraction, exponent; anything else ends it) into a 32-bit
// float; a text that does not start like a number reads as 0.
float readNumber(const std::string& text);

// A whole number read like atoi (leading blanks, sign, digits; anything else
// ends it, 0 when there are none); a value beyond the 32-bit range is held
// at its nearest end.
int32_t readWholeNumber(const std::string& text);

// `text` without leading tabs, line feeds and spaces and without trailing line
// feeds and spaces (a trailing tab or carriage return stays).
std::string trimCopy(const std::string& text);
