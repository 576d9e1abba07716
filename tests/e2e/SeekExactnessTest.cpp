// Seeking lands exactly: a capture that starts at frame N (the frames before
// stepped without drawing) has frame N byte for byte as a capture of the
// bundled show from its start, in every scene, during fades and flights.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "capture/FrameWriter.h"
#include "sequence/DemoSequence.h"
#include "sequence/ShowTimeline.h"
#include "support/TestFiles.h"

namespace {

// The capture's lowest rate keeps the reference capture of the whole show short.
constexpr int fps = 10;

CommandRun capture(const std::string& arguments, const std::string& out, const TempDir& scratch)
{
    const std::string command = "cd '" SHOW_DIR "' && timeout 900 " DEMO_CAPTURE_PATH
                                " --fps " + std::to_string(fps) + " --out '" + out + "' " +
                                arguments + " > /dev/null";
    return runCommand(command, scratch.path());
}

// Frames of the bundled show worth comparing: for every scene of the order,
// the frame after it starts (during the fade in that opens most of them) and
// one in its middle; and the frames after some of the sync values, where
// flashes start and the scripts' lists change what moves.
std::vector<int64_t> framesToCompare()
{
    ShowTimeline timeline;
    EXPECT_EQ(timeline.readModule(SHOW_DIR "/data/soundtrack.xm"), ShowTimeline::ModuleRead::Read);
    DemoSequence order;
    order.readGlobals(SHOW_DIR "/data/globals.ksc", DemoSequence::GlobalsPass::OrderOnly);
    timeline.plan(fps, order.orderLength());
    std::set<int64_t> frames;
    for (const ShowTimeline::SceneBand& band : timeline.sceneBands()) {
        const int64_t end = band.endStep >= 0 ? band.endStep : band.firstStep + 10;
        frames.insert({band.firstStep + 1, (band.firstStep + end) / 2});
    }
    for (size_t k = 0; k < timeline.entries().size(); k += 15)
        frames.insert(timeline.entries()[k].step + 1);
    return {frames.begin(), frames.end()};
}

TEST(SeekExactness, ACaptureFromFrameNHasFrameNOfACaptureFromTheStart)
{
    TempDir folder;
    const std::vector<int64_t> frames = framesToCompare();
    ASSERT_GE(frames.size(), 22u);
    const std::string full = folder.path() + "/full";
    const CommandRun reference = capture("--frames " + std::to_string(frames.back() + 1), full, folder);
    ASSERT_EQ(reference.status, 0) << reference.err;

    for (int64_t frame : frames) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const std::string part = folder.path() + "/from" + std::to_string(frame);
        const CommandRun run = capture("--from " + std::to_string(frame) + " --frames 1", part, folder);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string sought = fileText(FrameWriter::framePath(part, frame));
        ASSERT_FALSE(sought.empty());
        EXPECT_TRUE(sought == fileText(FrameWriter::framePath(full, frame)));
    }
}

}  // namespace
