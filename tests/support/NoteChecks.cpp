/*
 * Compares the notes a reader left with the ones a test expects, pair by pair in order, and on a
 * mismatch prints both lists in full. File and line must be equal, while the message only has to
 * contain the expected part, so an empty part matches any wording.
 */
#include "support/NoteChecks.h"

#include <algorithm>

namespace {

bool matches(const ReaderNote& note, const ExpectedNote& expected)
{
    return note.file == expected.file && note.line == expected.line &&
           note.message.find(expected.messagePart) != std::string::npos;
}

std::string listed(const std::vector<ReaderNote>& notes)
{
    std::string text;
    for (const ReaderNote& note : notes)
        text += "\n  " + note.file + ":" + std::to_string(note.line) + ": " + note.message;
    return notes.empty() ? "\n  (no notes)" : text;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ExpectedNote& note)
{
    return out << note.file << ":" << note.line << ": ..." << note.messagePart << "...";
}

::testing::AssertionResult NotesAre(const std::vector<ReaderNote>& notes,
                                    const std::vector<ExpectedNote>& expected)
{
    // The sizes are compared first because std::equal runs for the length of the first range and
    // would read past a shorter expected list.
    const bool same = notes.size() == expected.size() &&
                      std::equal(notes.begin(), notes.end(), expected.begin(), matches);
    if (same)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "expected " << expected.size() << " notes:";
    for (const ExpectedNote& note : expected)
        failure << "\n  " << note;
    return failure << "\ngot " << notes.size() << ":" << listed(notes);
}
