#include "NoteReport.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <numeric>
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

// Positions in `notes` in report order. The files' ranks are worked out once,
// not in every comparison of the sort.
std::vector<size_t> orderOf(const std::vector<ReaderNote>& notes)
{
    std::unordered_map<std::string, size_t> fileRank;
    std::vector<size_t> rank(notes.size());
    for (size_t i = 0; i < notes.size(); ++i)
        rank[i] = fileRank.emplace(notes[i].file, fileRank.size()).first->second;
    std::vector<size_t> order(notes.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return rank[a] != rank[b] ? rank[a] < rank[b] : notes[a].line < notes[b].line;
    });
    return order;
}

}  // namespace

std::vector<ReaderNote> reportOrder(std::vector<ReaderNote> notes)
{
    const std::vector<size_t> order = orderOf(notes);
    // Every note is looked up once among those kept before it; the notes are
    // moved out only afterwards, as the set points into them.
    std::unordered_set<const ReaderNote*, NoteHash, SameNote> seen(notes.size());
    std::vector<bool> kept(notes.size());
    for (size_t i : order)
        kept[i] = seen.insert(&notes[i]).second;
    std::vector<ReaderNote> once;
    once.reserve(seen.size());
    for (size_t i : order) {
        if (kept[i])
            once.push_back(std::move(notes[i]));
    }
    return once;
}
