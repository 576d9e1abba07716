#pragma once

#include <vector>

#include "base/ReaderNotes.h"

// The script checker's report order: notes grouped by file, in the order the
// files were first noted, and by line within a file (notes of one line keep
// the order they were made in); a note made twice (a script read for two
// scenes) is listed once. Time and memory grow in step with the number of
// notes, so that a 16 MiB script with a note on every line checks in seconds.
std::vector<ReaderNote> reportOrder(std::vector<ReaderNote> notes);
