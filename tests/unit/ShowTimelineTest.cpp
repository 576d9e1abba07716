/*
 * Checks how the sync values of a module are laid out over the steps and scenes of a show before
 * anything is played. A timeline first gets its values and length, from setSyncs or from
 * readModule, then plan assigns each value a step and an order slot, and the queries for bands,
 * end and scene starts build on that. A cursor hands the values to the music player's queue in
 * order. The last tests play real modules through the player's own classes and require the same
 * slots that the timeline worked out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GeneratedModules.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ShowTimeline.h"
#include "support/TestFiles.h"

namespace {

using Move = ShowTimeline::SceneMove;

// A sync value arriving at module frame `frame`.
SyncEvent arrival(uint64_t frame, int value, int row = 0)
{
    // The fields left at zero play no part in these tests, which place a value by its frame.
    return SyncEvent{frame, 0, 0, row, 0, value};
}

// The parts of a timeline entry that a plan is judged by. A slot of -1 means that no scene runs
// the value.
struct Planned {
    int value;
    int64_t step;
    int32_t slot;
    Move move;

    // EXPECT_EQ on two vectors compares their elements with this.
    bool operator==(const Planned& other) const
    {
        return value == other.value && step == other.step && slot == other.slot &&
               move == other.move;
    }
};

// Lets a failed comparison print readable entries; the move appears as its number.
std::ostream& operator<<(std::ostream& out, const Planned& p)
{
    return out << "{value " << p.value << ", step " << p.step << ", slot " << p.slot << ", move "
               << int(p.move) << "}";
}

// Keeps the order of the entries, so a comparison also checks that the values come out in the
// order they arrive.
std::vector<Planned> planned(const ShowTimeline& timeline)
{
    std::vector<Planned> all;
    for (const ShowTimeline::Entry& entry : timeline.entries())
        all.push_back({entry.value, entry.step, entry.slot, entry.move});
    return all;
}

// With byRow in place of a frame rate, a step is the module frame itself. `scenes` is the length
// of the order, and the name ends up in the test's name, so it may hold only letters, digits and
// underscores.
struct PlanCase {
    const char* name;
    int fps;
    int32_t scenes;
    std::vector<SyncEvent> events;
    std::vector<Planned> expected;
};

// GoogleTest would otherwise print the parameter as raw bytes.
std::ostream& operator<<(std::ostream& out, const PlanCase& c)
{
    return out << c.name;
}

class ShowTimelinePlan : public ::testing::TestWithParam<PlanCase> {};

// A value 0 moves to the next scene only after its whole step, so a 5 in the same step still runs
// in the old slot and a 7 in a later step runs in the new one. At 30 frames per second 1470 falls
// in step 0 and 1471 in step 1. A second 0 in one step is marked Repeated and moves nothing.
TEST_P(ShowTimelinePlan, GroupsValuesByTheStepThatHandlesThem)
{
    ShowTimeline timeline;
    // Ten seconds at 44100 frames per second, longer than the events of these cases reach.
    timeline.setSyncs(GetParam().events, 44100 * 10);
    timeline.plan(GetParam().fps, GetParam().scenes);
    EXPECT_EQ(planned(timeline), GetParam().expected);
}

// At 30 frames per second frame f handles what arrives after module frame
// 1470 f and up to 1470 (f + 1).
INSTANTIATE_TEST_SUITE_P(Cases, ShowTimelinePlan, ::testing::Values(
    PlanCase{"row_of_a_z00_runs_in_the_scene_left", ShowTimeline::byRow, 3,
             {arrival(1000, 0), arrival(1000, 5), arrival(2000, 7)},
             {{0, 1000, 0, Move::ToNext}, {5, 1000, 0, Move::None}, {7, 2000, 1, Move::None}}},
    PlanCase{"two_z00_before_one_step_move_once", ShowTimeline::byRow, 3,
             {arrival(1000, 0), arrival(1000, 0), arrival(2000, 1)},
             {{0, 1000, 0, Move::ToNext}, {0, 1000, 0, Move::Repeated}, {1, 2000, 1, Move::None}}},
    PlanCase{"rows_of_one_frame_share_its_step", 30, 3,
             {arrival(1, 0), arrival(1470, 4), arrival(1471, 6), arrival(2940, 0), arrival(2941, 2)},
             {{0, 0, 0, Move::ToNext}, {4, 0, 0, Move::None}, {6, 1, 1, Move::None},
              {0, 1, 1, Move::ToNext}, {2, 2, 2, Move::None}}},
    PlanCase{"a_move_past_the_last_scene_ends_the_show", ShowTimeline::byRow, 2,
             {arrival(10, 0), arrival(20, 0), arrival(30, 0), arrival(40, 3)},
             {{0, 10, 0, Move::ToNext}, {0, 20, 1, Move::EndsShow}, {0, 30, -1, Move::None},
              {3, 40, -1, Move::None}}},
    PlanCase{"an_empty_order_runs_no_list_and_its_first_move_ends", ShowTimeline::byRow, 0,
             {arrival(10, 1), arrival(20, 0), arrival(30, 0)},
             {{1, 10, -1, Move::None}, {0, 20, -1, Move::EndsShow}, {0, 30, -1, Move::None}}}),
    [](const ::testing::TestParamInfo<PlanCase>& tested) { return std::string(tested.param.name); });

TEST(ShowTimeline, BandsEndWhereTheStepsMoveOn)
{
    // At 1470 module frames to a step, the zeros at 1500, 3000 and 6000 fall in steps 1, 2 and 4.
    // A band ends on the step that moves on, and the next band begins on that same step.
    ShowTimeline timeline;
    timeline.setSyncs({arrival(100, 3), arrival(1500, 0), arrival(3000, 0), arrival(6000, 0)},
                      44100);
    timeline.plan(30, 3);
    const std::vector<ShowTimeline::SceneBand> bands = timeline.sceneBands();
    // Stops the test here if the count is wrong, since the bands are indexed below.
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(bands[0].slot, 0);
    EXPECT_EQ(bands[0].endStep, 1);
    EXPECT_EQ(bands[1].slot, 1);
    EXPECT_EQ(bands[1].firstStep, 1);
    EXPECT_EQ(bands[1].endStep, 2);
    EXPECT_EQ(bands[2].slot, 2);
    EXPECT_EQ(bands[2].firstStep, 2);
    EXPECT_EQ(bands[2].endStep, 4);  // the move past the last scene ends the show
    EXPECT_DOUBLE_EQ(timeline.secondsOfStep(bands[1].firstStep), 1.0 / 30);
}

// The frames that hold some of a module: one that ends on a frame's
// boundary has no frame after it, not even a silent one.
TEST(ShowTimeline, CountsTheFramesThatHoldTheModule)
{
    struct Case {
        uint64_t moduleFrames;
        int fps;
        int64_t frames;
    };
    // The count rounds up: 7451100 / 1470 is about 5068.8 and gives 5069. At 48 frames per second
    // a frame is 918.75 module frames, cut to 918 for the first, so 918 fit in one frame and 919
    // need a second.
    for (const Case& c : std::vector<Case>{{44100, 30, 30}, {44101, 30, 31}, {44099, 30, 30},
                                           {1470, 30, 1}, {1471, 30, 2}, {1, 30, 1}, {0, 30, 0},
                                           {918, 48, 1}, {919, 48, 2}, {7451100, 30, 5069}}) {
        EXPECT_EQ(framesOfModule(c.moduleFrames, c.fps), c.frames) << c.moduleFrames << " " << c.fps;
        // An empty module has no last frame, and frames - 1 would be negative.
        if (c.frames > 0) {
            // The last frame starts before the module's end and ends at or after it.
            EXPECT_LT(moduleFramesBefore(c.frames - 1, c.fps), c.moduleFrames);
            EXPECT_GE(moduleFramesBefore(c.frames, c.fps), c.moduleFrames);
        }
    }
}

// The show plays up to the module's end, or through the step whose value 0
// passes the last scene, whichever comes first. At 10 frames per second
// frame f handles what arrives after module frame 4410 f and up to 4410 (f + 1).
TEST(ShowTimeline, EndsAtTheModulesEndOrTheStepThatPassesTheLastScene)
{
    struct Case {
        const char* name;
        int fps;
        int32_t scenes;
        std::vector<SyncEvent> events;
        int64_t moduleFrames;  // -1: no module listed
        int64_t endStep;
        int64_t frames;
    };
    // The frame count is the ending step plus one, because that step is still played: a 0 at 4411
    // falls in step 1 and gives two frames. An endStep of -1 means that no value ends the show,
    // and then the module's length decides: 44101 / 4410 rounds up to 11. With three scenes, two
    // moves only reach the last one, so the show runs on to the module's end.
    const std::vector<Case> cases = {
        {"no_z00", 10, 2, {arrival(100, 3)}, 44100, -1, 10},
        {"z00_ends_before_the_module", 10, 1, {arrival(100, 3), arrival(4411, 0)}, 44100, 1, 2},
        {"a_repeated_z00_ends_nothing_more", 10, 1, {arrival(4411, 0), arrival(4411, 0), arrival(9000, 0)},
         44100, 1, 2},
        {"the_module_ends_before_the_last_scene", 10, 3, {arrival(4411, 0), arrival(9000, 0)}, 44100, -1, 10},
        {"z00_in_the_modules_last_frame", 10, 1, {arrival(44100, 0)}, 44100, 9, 10},
        {"module_ends_within_a_frame", 10, 2, {}, 44101, -1, 11},
        {"empty_order_ends_at_its_first_z00", 10, 0, {arrival(100, 1), arrival(9000, 0)}, 44100, 2, 3},
        {"empty_module", 10, 2, {}, 0, -1, 0},
        {"no_module", 10, 2, {}, -1, -1, -1},
        {"by_row_a_step_is_a_module_frame", ShowTimeline::byRow, 1, {arrival(1000, 0)}, 44100, 1000, 1001},
        {"by_row_without_an_end", ShowTimeline::byRow, 1, {arrival(1000, 7)}, 44100, -1, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowTimeline timeline;
        // A timeline that was never given a module differs from one with an empty module: the
        // first answers -1 frames, the second 0.
        if (c.moduleFrames >= 0)
            timeline.setSyncs(c.events, uint64_t(c.moduleFrames));
        timeline.plan(c.fps, c.scenes);
        EXPECT_EQ(timeline.endStep(), c.endStep);
        EXPECT_EQ(timeline.framesOfShow(), c.frames);
    }
}

// At 10 frames per second the Z00 at 1 s and 2 s move on at steps 9 and 19:
// the scenes start at 0, 0.9 and 1.9 s.
TEST(ShowTimeline, FindsTheStartOfTheSceneAtATimeAndOfItsNeighbours)
{
    // The offset counts scenes from the one running at `seconds`: 0 is that scene's own start, -1
    // the one before and 1 the one after.
    struct Case {
        int32_t scenes;
        double seconds;
        int32_t offset;
        double start;
    };
    // The answer stays within the show: before the first scene it is 0 and after the last it is
    // the last start. With two scenes the second move ends the show, so the last start is 0.9. A
    // time a hair below 0.9 still counts as 0.9, so that rounding does not drop it into the scene
    // before, while 0.899 does belong there. An empty order gives 0.
    const std::vector<Case> cases = {
        {3, -1.0, 0, 0.0},  {3, -1.0, 1, 0.9},  {3, 0.0, -1, 0.0}, {3, 0.3, 1, 0.9},
        {3, 0.9, 0, 0.9},   {3, 0.9, -1, 0.0},  {3, 0.9, 1, 1.9},  {3, 0.9 - 1e-10, 0, 0.9},
        {3, 0.899, 0, 0.0}, {3, 1.5, 0, 0.9},   {3, 1.5, -1, 0.0}, {3, 1.5, 1, 1.9},
        {3, 5.0, 0, 1.9},   {3, 5.0, 1, 1.9},   {3, 5.0, -1, 0.9}, {2, 5.0, 0, 0.9},
        {0, 1.5, 0, 0.0},   {0, 1.5, 1, 0.0},   {0, 1.5, -1, 0.0},
    };
    for (const Case& c : cases) {
        ShowTimeline timeline;
        timeline.setSyncs({arrival(100, 3), arrival(44100, 0), arrival(88200, 0)}, 44100 * 3);
        timeline.plan(10, c.scenes);
        EXPECT_DOUBLE_EQ(timeline.sceneStartFrom(c.seconds, c.offset), c.start)
            << c.scenes << " scenes, " << c.seconds << " s, offset " << c.offset;
    }
}

// Back from within an entry's first half second goes on to the entry before.
TEST(ShowTimeline, FindsThePatternStartBeforeOrAfterATime)
{
    struct Case {
        bool withStarts;
        double seconds;
        int direction;
        double start;
    };
    // Back from 1.3 is within half a second of 1.0 and goes to 0.0, while back from 1.51 stops at
    // 1.0. Forward from the last start gives the module's end, 4.0. Without starts the jump is one
    // second either way and is not held at zero: 0.2 becomes -0.8.
    const std::vector<Case> cases = {
        {true, -0.5, 1, 0.0},  {true, -0.5, -1, 0.0}, {true, 0.0, 1, 1.0},   {true, 1.0, 1, 2.5},
        {true, 1.7, 1, 2.5},   {true, 1.7, -1, 1.0},  {true, 1.0, -1, 0.0},  {true, 1.3, -1, 0.0},
        {true, 1.51, -1, 1.0}, {true, 2.7, -1, 1.0},  {true, 3.1, -1, 2.5},  {true, 2.5, 1, 4.0},
        {true, 3.0, 1, 4.0},   {false, 1.7, 1, 2.7},  {false, 1.7, -1, 0.7}, {false, 0.2, -1, -0.8},
    };
    for (const Case& c : cases) {
        ShowTimeline timeline;
        // The four seconds are the bound that leaves out the start at 9.0, and also the answer for
        // going forward past the last entry.
        timeline.setSyncs({}, 44100 * 4);
        if (c.withStarts) {
            // Entries the module never reaches are left out, the rest sorted.
            timeline.setOrderStarts({2.5, -1.0, 0.0, 9.0, 1.0});
            ASSERT_EQ(timeline.orderStarts(), (std::vector<double>{0.0, 1.0, 2.5}));
        }
        EXPECT_DOUBLE_EQ(timeline.patternStartFrom(c.seconds, c.direction), c.start)
            << (c.withStarts ? "" : "no starts, ") << c.seconds << " s, direction " << c.direction;
    }
}

TEST(ShowTimeline, CursorQueuesEachValueOnceUpToTheFrameAsked)
{
    ShowTimeline timeline;
    // The cursor works on the values as they were set, so no plan is needed here.
    timeline.setSyncs({arrival(10, 1), arrival(20, 2), arrival(20, 3), arrival(30, 4)}, 100);
    TimelineCursor cursor(timeline);
    MusicPlayer music;
    std::vector<uint8_t> values;
    // The first value arrives at 10, so nothing is queued yet.
    cursor.queueArrivedBy(9, music);
    cursor.queueArrivedBy(20, music);
    // Asking again for the same frame must not queue the values a second time.
    cursor.queueArrivedBy(20, music);
    music.takeSyncValues(values);
    EXPECT_EQ(values, (std::vector<uint8_t>{1, 2, 3}));
    // Sets the cursor back to just after frame 10, as a jump in time would: the value that arrived
    // at 10 stays out, and those at 20 and 30 are queued again.
    cursor.moveAfter(10);
    values.clear();
    cursor.queueArrivedBy(100, music);
    music.takeSyncValues(values);
    EXPECT_EQ(values, (std::vector<uint8_t>{2, 3, 4}));
}

// A value together with the order slot it ran in, the form in which the player's run and the
// timeline's plan are compared.
struct Handled {
    int value;
    int32_t slot;  // -1 once the show has ended

    bool operator==(const Handled& other) const
    {
        return value == other.value && slot == other.slot;
    }
};

// Shows the value and its slot when the two lists differ.
std::ostream& operator<<(std::ostream& out, const Handled& h)
{
    return out << "{value " << h.value << ", slot " << h.slot << "}";
}

// The player's own way with a module: played through the sound system with
// its Zxx callback in frame-sized pieces, and the values queued meanwhile
// handled before each frame step. Records the order slot each value met.
std::vector<Handled> playAndHandle(const std::string& modulePath, const std::string& globalsPath,
                                   int fps)
{
    // Reads the order alone, which is enough to follow the scene moves without loading the scenes
    // themselves.
    DemoSequence sequence;
    EXPECT_EQ(sequence.readGlobals(globalsPath, DemoSequence::GlobalsPass::OrderOnly),
              DemoSequence::GlobalsRead::Whole);
    sequence.startShow();
    MusicPlayer own;
    // The loop below pulls the audio itself with renderInto, so the pace is set by the frames
    // asked for and not by a sound device.
    own.sound.setCallerRendered(true);
    own.init(1);
    own.load(modulePath);
    own.play();

    std::vector<Handled> handled;
    // Two samples for each module frame. The extra frame covers rates that do not divide 44100: at
    // 47 a piece has 938 or 939 frames, and the division gives 938.
    std::vector<int16_t> audio(2 * (44100 / fps + 1));
    std::vector<uint8_t> values;
    FrameClock clock;
    bool ended = false;
    for (int64_t frame = 0;; ++frame) {
        // Taking the difference of two running totals keeps the rounding from adding up over many
        // frames.
        const size_t frames = size_t(moduleFramesBefore(frame + 1, fps) - moduleFramesBefore(frame, fps));
        const size_t played = own.sound.renderInto(audio.data(), frames);
        values.clear();
        own.takeSyncValues(values);
        for (uint8_t value : values) {
            // The slot is noted before the value is handled and before the frame step, so a 0 is
            // recorded with the scene it leaves, not the one it leads to.
            handled.push_back({value, ended ? -1 : sequence.orderIndex});
            sequence.handleSyncValue(value, clock);
        }
        // Once the show has ended, frameStep is not called again, but the module plays on so that
        // later values are still recorded, with slot -1.
        ended = ended || !sequence.frameStep(clock, DemoSequence::Drawing::Off);
        // A short piece means the module is over. The check comes last so that values from that
        // piece are handled too.
        if (played < frames)
            break;
    }
    return handled;
}

// An empty `globals` picks the bundled show, and `module` is then not looked at.
struct AgreementCase {
    const char* name;
    std::string module;   // a module of make_xm.py, or the bundled soundtrack
    std::string globals;  // the globals file's text; empty for the bundled show's
    int fps;
};

// Names the case in a failure message instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const AgreementCase& c)
{
    return out << c.name;
}

class ShowTimelineAgreement : public ::testing::TestWithParam<AgreementCase> {
protected:
    // Holds the generated module and its globals file for one test; the fixture is built anew for
    // each case.
    TempDir folder;
};

// The timeline says of every value the scene it runs in, as the player finds it.
TEST_P(ShowTimelineAgreement, TheTimelineTellsTheSceneThePlayerRunsEachValueIn)
{
    const AgreementCase& c = GetParam();
    std::string modulePath = SHOW_DIR "/data/soundtrack.xm";
    std::string globalsPath = SHOW_DIR "/data/globals.ksc";
    // Cases with their own globals text replace both paths, so the module and the order belong
    // together.
    if (!c.globals.empty()) {
        modulePath = generateModule(c.module, folder.path()).path;
        globalsPath = folder.write("globals.ksc", c.globals);
    }
    ShowTimeline timeline;
    // Without the module's values there is nothing to compare, so the test ends here if the read
    // fails.
    ASSERT_EQ(timeline.readModule(modulePath), ShowTimeline::ModuleRead::Read);
    DemoSequence order;
    order.readGlobals(globalsPath, DemoSequence::GlobalsPass::OrderOnly);
    // The length of the order tells the plan which move goes past the last scene.
    timeline.plan(c.fps, order.orderLength());
    std::vector<Handled> told;
    for (const ShowTimeline::Entry& entry : timeline.entries())
        told.push_back({entry.value, entry.slot});

    // One side was found by playing the module and the other worked out from its values alone;
    // count, order and slots must all agree.
    EXPECT_EQ(playAndHandle(modulePath, globalsPath, c.fps), told);
}

// At 30 and 60 frames per second a frame is a whole 1470 or 735 module frames. At 47 it is not, so
// the frames differ in length and both sides have to round the same way.
INSTANTIATE_TEST_SUITE_P(Shows, ShowTimelineAgreement, ::testing::Values(
    AgreementCase{"same_row_at_30", "samerow", "new scene a.ksc a\nnew scene b.ksc b\nscenes a b\n", 30},
    AgreementCase{"same_row_at_47", "samerow", "new scene a.ksc a\nnew scene b.ksc b\nscenes a b\n", 47},
    AgreementCase{"bundled_at_30", "", "", 30},
    AgreementCase{"bundled_at_60", "", "", 60}),
    [](const ::testing::TestParamInfo<AgreementCase>& tested) { return std::string(tested.param.name); });

}  // namespace
