// Frames stepped through without being drawn (a seek's fast-forward) must
// leave every object where frames that are drawn leave it: the facing, the
// spin and the procedural meshes, whose rebuild such frames put off to the
// next draw.
#include <gtest/gtest.h>

#include <string>

#include "objects/Point.h"
#include "procedural/ChessFloor.h"
#include "procedural/TorusKnot.h"
#include "scene/Camera.h"
#include "support/SteppedFrames.h"

namespace {

constexpr int steppedFrames = 24;

void buildSpinningTree(SceneRoot& root)
{
    spin(*root.rootCamera, {7.5f, -33.0f, 95.0f}, {350, 5, 300});
    auto* hub = named("hub", new Point);
    spin(*hub, {0, 400, 0});
    root.addObject(hub);
    auto* moon = named("moon", new Point);
    spin(*moon, {-720, 0, 15.5f});
    moon->visible = false;  // hidden objects spin on
    hub->addChild(moon);
    auto* camera = new Camera;
    spin(*camera, {20, 20, 20});
    camera->enabled = false;  // and so do disabled ones
    moon->addChild(camera);
}

// The root camera faces a target flying round the loop, a watcher faces the
// camera, and a spinning marker faces a target on its own spot.
void buildLookingTree(SceneRoot& root)
{
    auto* target = named("target", new Point);
    target->curve = loopPath();
    target->curveSpeed = 0.7f;
    target->looping = true;
    root.addObject(target);
    root.rootCamera->position = {1, 0.5f, 2};
    root.rootCamera->lookAt = &target->position;
    auto* watcher = named("watcher", new Point);
    watcher->position = {3, 0, -4};
    watcher->lookAt = &root.rootCamera->position;
    spin(*watcher, {0, 0, 50});
    target->addChild(watcher);
    auto* marker = named("marker", new Point);
    marker->position = {2, 2, 2};
    marker->lookAt = &marker->position;
    spin(*marker, {30, 60, 90});
    root.addObject(marker);
}

void buildKnot(SceneRoot& root)
{
    root.addObject(named("knot", new TorusKnot));
}

// Windings change and the knot swells.
void syncKnot(SceneRoot& root, int frame)
{
    SceneObject* knot = root.findObject("knot");
    if (frame == 2 || frame == 9 || frame == 14)
        knot->sync(frame == 2 ? 1 : frame == 9 ? 2 : 3);
}

// A swell arrives while the knot is disabled, after the update its tube was
// last built from: the next draw may not show it yet.
void syncKnotThenDisable(SceneRoot& root, int frame)
{
    syncKnot(root, frame);
    if (frame == steppedFrames - 2) {
        SceneObject* knot = root.findObject("knot");
        knot->enabled = false;
        knot->sync(3);
    }
}

void buildFloor(SceneRoot& root)
{
    root.addObject(named("floor", new ChessFloor));
}

// Two drops and a change of scroll direction.
void syncFloor(SceneRoot& root, int frame)
{
    SceneObject* floor = root.findObject("floor");
    if (frame == 1 || frame == 12)
        floor->sync(frame == 1 ? 0 : 1);
    if (frame == 6)
        floor->sync(5);
}

void syncFloorThenDisable(SceneRoot& root, int frame)
{
    syncFloor(root, frame);
    if (frame == steppedFrames - 1)
        root.findObject("floor")->enabled = false;
}

class UnshownFrames : public ::testing::TestWithParam<SteppedScene> {};

TEST_P(UnshownFrames, LeaveTheStateAndMeshesThatShownFramesLeave)
{
    const std::string allShown = stateAfterFrames(GetParam(), steppedFrames, 0);
    EXPECT_TRUE(SameBytes(stateAfterFrames(GetParam(), steppedFrames, steppedFrames - 1), allShown))
        << "only the last frame shown";
    EXPECT_TRUE(SameBytes(stateAfterFrames(GetParam(), steppedFrames, steppedFrames), allShown))
        << "none shown, the meshes brought up to date as a draw does";
    EXPECT_NE(stateAfterFrames(GetParam(), steppedFrames / 2, 0), allShown) << "the frames change nothing";
}

INSTANTIATE_TEST_SUITE_P(Trees, UnshownFrames, ::testing::Values(
    SteppedScene{"spinning_camera_and_objects", buildSpinningTree, nullptr},
    SteppedScene{"look_at", buildLookingTree, nullptr},
    SteppedScene{"torus_knot", buildKnot, syncKnot},
    SteppedScene{"torus_knot_disabled_after_a_swell", buildKnot, syncKnotThenDisable},
    SteppedScene{"chess_floor", buildFloor, syncFloor},
    SteppedScene{"chess_floor_disabled", buildFloor, syncFloorThenDisable}),
    [](const auto& tested) { return std::string(tested.param.title); });

}  // namespace
