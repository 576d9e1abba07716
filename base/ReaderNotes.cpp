/*
 * Gathers remarks about show files, each tied to a place. A stack of open files supplies that
 * place: entering pushes, leaving pops, and setting the line changes only the innermost entry. The
 * functions at the end word the remarks.
 */
#include "base/ReaderNotes.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "base/WordList.h"

ReaderNotes* readerNotes = nullptr;

void ReaderNotes::add(const std::string& file, int32_t line, const std::string& message)
{
    collected.push_back({file, line, message});
}

void ReaderNotes::addHere(const std::string& message)
{
    const ReaderPlace place = here();
    add(place.file, place.line, message);
}

void ReaderNotes::enterFile(const std::string& file)
{
    open.push_back({file, 0});
}

void ReaderNotes::leaveFile()
{
    if (!open.empty())
        open.pop_back();
}

void ReaderNotes::setLine(int32_t line)
{
    if (!open.empty())
        open.back().line = line;
}

ReaderPlace ReaderNotes::here() const
{
    // Returned by value, so the place outlives later changes to the stack.
    return open.empty() ? ReaderPlace{} : open.back();
}

void ReaderNotes::recordSource(const void* thing)
{
    sources[thing] = here();
}

ReaderPlace ReaderNotes::sourceOf(const void* thing) const
{
    const auto found = sources.find(thing);
    return found != sources.end() ? found->second : ReaderPlace{};
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

bool looksLikeKeyword(const std::string& word)
{
    // The cast matters: isalpha is undefined for negative values, which bytes above 127 give where
    // char is signed.
    return !word.empty() && std::isalpha(static_cast<unsigned char>(word[0]));
}

std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string numberWordNote(const std::string& word)
{
    const char* start = word.c_str();
    char* end = nullptr;
    std::strtod(start, &end);  // readNumber reads like atof, which is strtod
    if (end == start)
        return quoted(word) + " is no number: it reads as 0";
    // "12abc" stops at "a", so the note says it reads as 12.
    if (*end != '\0')
        return quoted(word) + " is not a plain number: it reads as " +
               numberText(readNumber(word));
    return "";
}
