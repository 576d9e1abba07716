/*
 * Checks how WordList cuts a line into blank-separated words or comma-separated fields, and how
 * trimCopy strips the ends of a string. Tables of cases feed the two parameterised suites, which
 * compare the whole list through wordsOf, while plain tests cover index wrapping and the reuse of
 * one list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/WordList.h"

namespace {

// Stops at wordCount because wordAt wraps around: a surplus or lost word then shows as a
// difference in length.
std::vector<std::string> wordsOf(const WordList& list)
{
    std::vector<std::string> words;
    for (int32_t i = 0; i < list.wordCount; ++i)
        words.push_back(list.wordAt(i));
    return words;
}

struct SplitCase {
    const char* line;
    std::vector<std::string> words;
};

class SplitWords : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitWords, GivesTheWordsOfTheLine)
{
    WordList list;
    list.splitWords(GetParam().line);
    EXPECT_EQ(wordsOf(list), GetParam().words);
}

// Quotes join text to the word around them. An unclosed quote drops its word, and an empty pair
// counts at the start of the line but not at its end. An empty line has no words, a bare line end
// has one empty word.
INSTANTIATE_TEST_SUITE_P(Lines, SplitWords, ::testing::Values(
    SplitCase{"", {}},
    SplitCase{"\n", {""}},
    SplitCase{"\r\n", {""}},
    SplitCase{"   new   cube  box  \n", {"new", "cube", "box"}},
    SplitCase{"\tload x", {"load", "x"}},
    SplitCase{"load \"a b,c\"", {"load", "a b,c"}},
    SplitCase{"a\"b c\"d", {"ab cd"}},
    SplitCase{"say \"open", {"say"}},
    SplitCase{"x \"\"", {"x"}},
    SplitCase{"\"\" x", {"", "x"}},
    SplitCase{"a\r\nb", {"a", "b"}}));

TEST(WordList, IndexWrapsAroundAndEmptyListAnswersEmpty)
{
    WordList list;
    EXPECT_EQ(list.wordCount, 0);
    EXPECT_EQ(list.wordAt(0), "");
    EXPECT_EQ(list.wordAt(7), "");

    list.splitWords("new cube");
    // Two words, so index 2 wraps to 0 and index 3 to 1.
    EXPECT_EQ(list.wordAt(2), "new");
    EXPECT_EQ(list.wordAt(3), "cube");

    list.splitWords("a b c");
    EXPECT_EQ(list.wordAt(3), "a");
    EXPECT_EQ(list.wordAt(4), "b");
}

TEST(WordList, SplitReplacesEarlierWords)
{
    WordList list;
    list.splitWords("one two three");
    list.splitFields("x");
    EXPECT_EQ(wordsOf(list), std::vector<std::string>{"x"});
}

struct FieldCase {
    const char* text;
    std::vector<std::string> fields;
};

class SplitFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(SplitFields, KeepsEveryFieldTrimmed)
{
    WordList list;
    list.splitFields(GetParam().text);
    EXPECT_EQ(wordsOf(list), GetParam().fields);
}

// Quotes mean nothing here and stay in the field. Blanks alone make one empty field, empty text
// makes none.
INSTANTIATE_TEST_SUITE_P(Texts, SplitFields, ::testing::Values(
    FieldCase{"", {}},
    FieldCase{" 1, 2 ,3", {"1", "2", "3"}},
    FieldCase{"a,,b", {"a", "", "b"}},
    FieldCase{"a,", {"a", ""}},
    FieldCase{"   ", {""}},
    FieldCase{"a b,c", {"a b", "c"}},
    FieldCase{"\"q\",x", {"\"q\"", "x"}}));

TEST(TrimCopy, RemovesBlanksAtEachEndByItsOwnRules)
{
    EXPECT_EQ(trimCopy("\t x \n"), "x");
    // A tab goes at the front but stays at the end, as a carriage return does.
    EXPECT_EQ(trimCopy(" x\t"), "x\t");
    EXPECT_EQ(trimCopy(" \n "), "");
    EXPECT_EQ(trimCopy("x\r"), "x\r");
    EXPECT_EQ(trimCopy(""), "");
}

}  // namespace
