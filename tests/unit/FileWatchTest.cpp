// How the authoring player's watch of the show's files copes with more
// changes at once than the system's queue of reports holds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "GeneratedModules.h"
#include "base/FileWatch.h"
#include "support/TestFiles.h"

namespace {

int queuedReportsLimit()
{
    std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
    int events = 16384;
    limit >> events;
    return events;
}

// A file closed while the queue had overflowed leaves no report of its close:
// the watch must not take it for a file still being written, for ever, but
// judge that round by the stamps.
TEST(FileWatch, AFloodOfReportsLeavesTheStampsToJudgeTheRound)
{
    TempDir dir;
    const std::string script = dir.write("scene.ksc", "on load\n");
    FileWatch watch;
    watch.startRecording();
    watch.record(script, stampOf(script));
    watch.stopRecording();
    ASSERT_TRUE(watch.watchesWriters());
    EXPECT_FALSE(watch.savedChangeWaiting());

    const int file = open(script.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, "on load\n\n", 9), 9);
    // Two other files in turn, so that no report merges with the one before.
    const int others[] = {open(dir.write("a", "").c_str(), O_WRONLY),
                          open(dir.write("b", "").c_str(), O_WRONLY)};
    for (int k = 0; k <= queuedReportsLimit(); ++k)
        ASSERT_EQ(write(others[k % 2], "x", 1), 1);
    close(file);
    close(others[0]);
    close(others[1]);

    EXPECT_TRUE(waitUntil([&] { return watch.savedChangeWaiting(); }, std::chrono::seconds(30)));
    EXPECT_EQ(watch.changedFiles(), std::vector<std::string>{script});
    const std::vector<std::string> notes = watch.takeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("too many changes at once"), std::string::npos) << notes[0];
}

}  // namespace
