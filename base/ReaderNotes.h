#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// One remark about a show file: a line the player ignores or falls back on.
struct ReaderNote {
    std::string file;  // path as the show spells it
    int32_t line;      // 1 for the first line; 0 for the file as a whole
    std::string message;
};

// Where a line of a show file lies.
struct ReaderPlace {
    std::string file;
    int32_t line = 0;
};

// Collects what the readers silently ignore or fall back on, for authoring
// tools. The readers report only while a sink is installed in `readerNotes`;
// the player installs none, so its reading stays exactly as it is and costs
// one pointer test at each place where a note could arise.
//
// Readers mark the file and line they are handling, so that whatever a line
// sets off further down (a material lookup, an image or model load) is
// reported at that line. Files nest: a scene script is read while its line
// of the globals file is being handled.
class ReaderNotes {
public:
    // A note at a given line.
    void add(const std::string& file, int32_t line, const std::string& message);
    // A note at the line being handled now (of the innermost file read).
    void addHere(const std::string& message);
    const std::vector<ReaderNote>& notes() const { return collected; }
    // Hands the notes over, leaving none: a large script makes millions.
    std::vector<ReaderNote> takeNotes() { return std::move(collected); }

    void enterFile(const std::string& file);
    void leaveFile();
    void setLine(int32_t line);
    // The line being handled now; file "" when no file is being read.
    ReaderPlace here() const;

    // Remembers the line being handled as where `thing` was made or filled,
    // for checks that need the whole show (the "on sync" list a line
    // chose, the scene a globals line declared). A later call replaces it.
    void recordSource(const void* thing);
    // The place recorded for `thing`; line 0 and file "" when none was.
    ReaderPlace sourceOf(const void* thing) const;

private:
    std::vector<ReaderPlace> open;  // files being read, innermost last
    std::vector<ReaderNote> collected;
    std::unordered_map<const void*, ReaderPlace> sources;
};

// The sink the readers report to; none unless an authoring tool installs one
// with a ReaderNotesScope.
extern ReaderNotes* readerNotes;

// Installs `notes` as the sink for as long as it lives, then puts back the
// sink installed before it (none, or an enclosing scope's), so scopes nest.
class ReaderNotesScope {
public:
    explicit ReaderNotesScope(ReaderNotes& notes) : previous(readerNotes) { readerNotes = &notes; }
    ~ReaderNotesScope() { readerNotes = previous; }
    ReaderNotesScope(const ReaderNotesScope&) = delete;
    ReaderNotesScope& operator=(const ReaderNotesScope&) = delete;

private:
    ReaderNotes* previous;
};

// The sink installed now, or null: for a reader that makes several notes or
// records sources under one test, `if (ReaderNotes* notes = installedNotes())`.
inline ReaderNotes* installedNotes()
{
    return readerNotes;
}

// Notes at the line being handled the message that `makeMessage()` returns.
// The message is made only while a sink is installed, so without one a
// possible note costs the player one pointer test and nothing else.
template <typename MakeMessage>
void noteHere(const MakeMessage& makeMessage)
{
    if (ReaderNotes* notes = installedNotes())
        notes->addHere(makeMessage());
}

// Marks a file as being read for as long as it lives (nothing without a sink).
class NotedFile {
public:
    explicit NotedFile(const std::string& file) : sink(installedNotes())
    {
        if (sink)
            sink->enterFile(file);
    }
    ~NotedFile()
    {
        if (sink)
            sink->leaveFile();
    }
    NotedFile(const NotedFile&) = delete;
    NotedFile& operator=(const NotedFile&) = delete;

    void atLine(int32_t line)
    {
        if (sink)
            sink->setLine(line);
    }

private:
    ReaderNotes* sink;
};

// `text` between double quotes, as notes quote words of a file.
std::string quoted(const std::string& text);

// A first word of a line that looks meant as a keyword: it starts with a
// letter. Lines the readers ignore are comments when they start otherwise
// ("//", "#"), so only these are noted as unknown keywords.
bool looksLikeKeyword(const std::string& word);

// A number as notes write it ("%g").
std::string numberText(double value);

// What readNumber makes of a word when that is not simply the number
// written (no number at all, or text after it); "" when it is.
std::string numberWordNote(const std::string& word);
