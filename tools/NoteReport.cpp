#include "NoteReport.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

struct NoteHash {
    size_t operator()(const ReaderNote* note) const
    {
        const std::hash<std::string> text;
        size_t hash = text(note->file);
        hash = hash * 31 + std::hash<int32_t>()(note->line);
        return hash * 31 + text(note->message);
    }
};

struct SameNote {
    bool operator()(const ReaderNote* a, const ReaderNote* b) const
    {
        return a->line == b->line && a->file == b->file && a->message == b->message;
    }
};

// Where a note goes in the report: its file's rank, its line and, among the
// notes of one line, the order they were made in.
struct ReportPlace {
    size_t fileRank;
    int32_t line;
    size_t index;  // in the notes as made

    bool sameLine(const ReportPlace& other) const
    {
        return fileRank == other.fileRank && line == other.line;
    }
    bool operator<(const ReportPlace& other) const
    {
        if (fileRank != other.fileRank)
            return fileRank < other.fileRank;
        return line != other.line ? line < other.line : index < other.index;
    }
};

// The notes' places in report order. The sort moves these small records,
// never the notes, and never looks a file name up again.
std::vector<ReportPlace> reportPlaces(const std::vector<ReaderNote>& notes)
{
    std::unordered_map<std::string, size_t> fileRank;
    std::vector<ReportPlace> places(notes.size());
    size_t rank = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
        // Notes come in runs of one file, whose rank is known already.
        if (i == 0 || notes[i].file != notes[i - 1].file)
            rank = fileRank.emplace(notes[i].file, fileRank.size()).first->second;
        places[i] = {rank, notes[i].line, i};
    }
    std::sort(places.begin(), places.end());
    return places;
}

// Which notes the report keeps: the first of each repeated note. Repeats
// share a line, so only lines with more than one note are looked up in the
// set; most lines have one.
std::vector<bool> firstOfEach(const std::vector<ReaderNote>& notes,
                              const std::vector<ReportPlace>& places)
{
    std::vector<bool> kept(notes.size(), true);
    std::unordered_set<const ReaderNote*, NoteHash, SameNote> seen;
    for (size_t start = 0, end = 0; start < places.size(); start = end) {
        end = start + 1;
        while (end < places.size() && places[end].sameLine(places[start]))
            ++end;
        if (end - start == 1)
            continue;
        for (size_t i = start; i < end; ++i)
            kept[places[i].index] = seen.insert(&notes[places[i].index]).second;
    }
    return kept;
}

}  // namespace

std::vector<ReaderNote> reportOrder(std::vector<ReaderNote> notes)
{
    const std::vector<ReportPlace> places = reportPlaces(notes);
    // The set points into the notes, so they are moved out only afterwards.
    const std::vector<bool> kept = firstOfEach(notes, places);
    std::vector<ReaderNote> once;
    once.reserve(notes.size());
    for (const ReportPlace& place : places) {
        if (kept[place.index])
            once.push_back(std::move(notes[place.index]));
    }
    return once;
}
