#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/FrameClock.h"
#include "scene/CurvePath.h"
#include "scene/SceneRoot.h"

// A tree built afresh for every run of its frames, and what happens to it
// before each frame's update (syncs, switches), so that runs which differ only
// in the frames they show can be compared.
struct SteppedScene {
    const char* title;
    void (*build)(SceneRoot& root);
    void (*beforeFrame)(SceneRoot& root, int frame);  // may be null
};

void PrintTo(const SteppedScene& scene, std::ostream* out);

// Pieces of the scenes: a closed loop of two segments around the origin,
// off every axis, to fly a target round; a spin of `degreesPerSecond` from
// `start`; a name for a new object, so that beforeFrame can find it.
CurvePath* loopPath();
void spin(SceneObject& object, Vector3 degreesPerSecond, Vector3 start = {});
template <typename T>
T* named(const char* name, T* object)
{
    object->setName(name);
    return object;
}

// Frame `frame` of a run at a fixed 30 frames per second, from time 1 s.
FrameClock steppedClock(int frame, bool shown);

// Calls the scene's beforeFrame for `frame` with the player's frame clock
// set to `clock`, as syncs find it in a show.
void prepareFrame(const SteppedScene& scene, SceneRoot& root, int frame, const FrameClock& clock);

// What the frames left in the tree, as bytes: every object's position and
// angles, and the procedural meshes' vertices as the next draw shows them.
std::string treeStateBytes(SceneRoot& root);

// Builds the scene and updates it `frames` frames, of which those from
// `firstShown` on are shown; draws none. The vector balls' shared clocks
// start at 0, and they and the player's frame clock are left as they were.
std::string stateAfterFrames(const SteppedScene& scene, int frames, int firstShown);

// The two byte strings are equal; else where they first differ (the whole
// strings are too long to print).
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);
