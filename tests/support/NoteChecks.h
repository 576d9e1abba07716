#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/ReaderNotes.h"

// One note a test expects: its file and line exactly, and a part of its
// message (the whole wording is the readers' to polish).
struct ExpectedNote {
    std::string file;
    int32_t line;
    std::string messagePart;
};

std::ostream& operator<<(std::ostream& out, const ExpectedNote& note);

// The notes are the expected ones, in their order, and no others.
::testing::AssertionResult NotesAre(const std::vector<ReaderNote>& notes,
                                    const std::vector<ExpectedNote>& expected);
