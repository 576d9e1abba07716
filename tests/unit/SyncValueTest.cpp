/*
 * Follows a sync value through the demo sequence: it may fire an overlay trigger, it runs the
 * current scene's list of that number, and 0 also asks for the next scene, which comes at the
 * frame step. Two recording scenes stand in the order, so the recorded numbers tell which lists
 * ran and in which scene. The sequence, overlay and frame clock are globals, set up before each
 * test and put back after it.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <memory>
#include <vector>

#include "OverlayState.h"
#include "base/FrameClock.h"
#include "script/Scene.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ScreenOverlay.h"

namespace {

// Records the numbers of the "sync" actions that reach it.
class Recorder : public SceneObject {
public:
    void sync(int32_t n) override { calls.push_back(n); }
    std::vector<int32_t> calls;
};

// A scene whose list N selects its recorder and syncs it with marker + N,
// so a recorded number tells which scene's which list ran.
struct RecordingScene {
    explicit RecordingScene(int marker)
    {
        recorder = new Recorder;
        scene.root.addObject(recorder);
        // Fills every list, so a value that runs the wrong one leaves a wrong number instead of
        // nothing.
        for (int n = 0; n < Scene::syncListCount; ++n) {
            // Select has to come before Sync in the list, because Sync goes to the object selected
            // last.
            SceneAction select;
            select.opcode = ActionOp::Select;
            select.target = recorder;
            SceneAction sync;
            sync.opcode = ActionOp::Sync;
            // Action values are floats, which hold numbers of this size exactly: marker 1000 and
            // list 7 give 1007.
            sync.values[0] = float(marker + n);
            scene.onSync[n].appendAction(std::move(select));
            scene.onSync[n].appendAction(std::move(sync));
        }
    }
    Scene scene;
    Recorder* recorder;  // owned by the scene's tree
};

// Values are bytes, 0 to 255, so markers 1000 apart keep the two scenes' numbers from overlapping.
constexpr int outgoingMarker = 0;
constexpr int incomingMarker = 1000;

class SyncValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's clock stands elsewhere: the overlay reads only the
        // clock the frame passes on.
        frameClock = FrameClock{};
        frameClock.now = 99.0;
        clock.now = 3.0;
        screenOverlay.tempoUnit = testTempoUnit;
        screenOverlay.init();
        // Clears all slots first, so the order holds just the two scenes of this test.
        demoSequence.order.fill(nullptr);
        demoSequence.order[0] = &outgoing.scene;
        demoSequence.order[1] = &incoming.scene;
        demoSequence.orderIndex = 0;
        demoSequence.current = &outgoing.scene;
        demoSequence.advanceRequested = false;
    }
    // The scenes die with the fixture but the globals live on, so each pointer to a scene or its
    // recorder has to be cleared here, or the next test would start with dangling ones.
    void TearDown() override
    {
        demoSequence.order.fill(nullptr);
        demoSequence.current = nullptr;
        demoSequence.advanceRequested = false;
        // Running a list leaves the recorder selected.
        actionTarget = nullptr;
        screenOverlay.tempoUnit = 0.0f;
        screenOverlay.init();
        frameClock = FrameClock{};
    }

    FrameClock clock;

    RecordingScene outgoing{outgoingMarker};
    RecordingScene incoming{incomingMarker};
};

TEST_F(SyncValues, ZeroRunsTheOutgoingScenesListZeroThenTheSwitchHappensAtTheFrameStep)
{
    demoSequence.handleSyncValue(0, clock);
    EXPECT_EQ(outgoing.recorder->calls, std::vector<int32_t>{outgoingMarker + 0});
    EXPECT_TRUE(demoSequence.advanceRequested);
    // With no trigger listed, 0 has to leave the overlay without an effect.
    EXPECT_TRUE(sameEffects(effectsOf(screenOverlay), effectsAfter(clock, {})));

    EXPECT_TRUE(demoSequence.frameStep(FrameClock{}));  // a switching frame draws nothing
    EXPECT_EQ(demoSequence.current, &incoming.scene);
    // Being switched to runs none of the new scene's lists.
    EXPECT_TRUE(incoming.recorder->calls.empty());
}

struct ValueCase {
    int value;
    int trigger;  // -1: none
};

std::ostream& operator<<(std::ostream& out, const ValueCase& c)
{
    return out << "value " << c.value << ", trigger " << c.trigger;
}

// The fixture is already a Test, so the parameter is added through the interface; TestWithParam
// would bring in a second Test base.
class ValueTable : public SyncValues, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ValueTable, FiresItsTriggerThenRunsTheCurrentScenesList)
{
    const int v = GetParam().value;
    demoSequence.handleSyncValue(uint8_t(v), clock);
    const OverlayEffects expected =
        GetParam().trigger < 0 ? effectsAfter(clock, {}) : effectsAfter(clock, {GetParam().trigger});
    EXPECT_TRUE(sameEffects(effectsOf(screenOverlay), expected));
    // The list holds one number, so it also shows that the value ran its list once.
    EXPECT_EQ(outgoing.recorder->calls, std::vector<int32_t>{outgoingMarker + v});
    EXPECT_FALSE(demoSequence.advanceRequested);
}

// Values 1 to 6 fire the trigger one below them, 27 fires the same one as 1, and 255 fires 6. The
// others lie next to these and must fire nothing.
INSTANTIATE_TEST_SUITE_P(Values, ValueTable, ::testing::Values(
    ValueCase{1, 0}, ValueCase{2, 1}, ValueCase{3, 2}, ValueCase{4, 3}, ValueCase{5, 4},
    ValueCase{6, 5}, ValueCase{27, 0}, ValueCase{255, 6},
    ValueCase{7, -1}, ValueCase{8, -1}, ValueCase{26, -1}, ValueCase{28, -1}, ValueCase{254, -1}),
    [](const ::testing::TestParamInfo<ValueCase>& tested) {
        return "value_" + std::to_string(tested.param.value);
    });

TEST_F(SyncValues, AValueWithAnEmptyListOnlyFiresItsTrigger)
{
    outgoing.scene.onSync[3].clearActions();
    demoSequence.handleSyncValue(3, clock);
    EXPECT_TRUE(sameEffects(effectsOf(screenOverlay), effectsAfter(clock, {2})));
    EXPECT_TRUE(outgoing.recorder->calls.empty());
    EXPECT_FALSE(demoSequence.advanceRequested);
}

TEST_F(SyncValues, QueuedValuesAreAllHandledInArrivalOrderBeforeTheFrameStep)
{
    // onZxx only queues a value; nothing runs until the sequence handles the queue.
    MusicPlayer music;
    MusicPlayer::onZxx(&music, nullptr, 5);
    MusicPlayer::onZxx(&music, nullptr, 0x100 + 9);  // only the low 8 bits count
    MusicPlayer::onZxx(&music, nullptr, 0);
    MusicPlayer::onZxx(&music, nullptr, 2);
    demoSequence.handleQueuedSyncValues(music, clock);
    // The 2 comes after the 0 and is still recorded as 2, not 1002: the scene does not change
    // while the queue is handled. Only 5 and 2 have triggers, 4 and 1.
    EXPECT_EQ(outgoing.recorder->calls, (std::vector<int32_t>{5, 9, 0, 2}));
    EXPECT_TRUE(demoSequence.advanceRequested);
    EXPECT_TRUE(sameEffects(effectsOf(screenOverlay), effectsAfter(clock, {4, 1})));

    demoSequence.handleQueuedSyncValues(music, clock);  // nothing left
    EXPECT_EQ(outgoing.recorder->calls.size(), 4u);
}

TEST_F(SyncValues, WithoutACurrentSceneOnlyTheTriggerAndTheAdvanceHappen)
{
    demoSequence.current = nullptr;
    demoSequence.handleSyncValue(255, clock);
    demoSequence.handleSyncValue(0, clock);
    EXPECT_TRUE(sameEffects(effectsOf(screenOverlay), effectsAfter(clock, {6})));
    EXPECT_TRUE(demoSequence.advanceRequested);
    EXPECT_TRUE(outgoing.recorder->calls.empty());
}

}  // namespace
