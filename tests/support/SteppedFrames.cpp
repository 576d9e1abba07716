/*
 * Plays a scene through a fixed, made-up clock and turns the tree it leaves into a string of
 * bytes, so that two runs can be compared exactly. stateAfterFrames builds the scene in a new
 * root, hands one clock per frame first to prepareFrame and then to the root's update, and reads
 * the result with treeStateBytes while the root still lives. The global frameClock and
 * vectorBallClocks are shared with the code being run, so they are saved first and put back
 * afterwards.
 */
#include "support/SteppedFrames.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "procedural/ChessFloor.h"
#include "procedural/TorusKnot.h"
#include "procedural/VectorBall.h"
#include "support/TestFiles.h"

namespace {

constexpr double frameSeconds = 1.0 / 30.0;

// Copies the value as it lies in memory, so a later comparison is bit for bit: 0.0 and -0.0 count
// as different.
template <typename T>
void appendBytes(std::string& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void appendVertices(std::string& out, const std::vector<MeshVertex>& vertices)
{
    out.append(reinterpret_cast<const char*>(vertices.data()), vertices.size() * sizeof(MeshVertex));
}

// The mesh a procedural object would draw, brought up to date as its draw
// does first; nothing for other types.
void appendMesh(std::string& out, SceneObject& object)
{
    if (auto* knot = dynamic_cast<TorusKnot*>(&object)) {
        knot->refreshMesh();
        appendVertices(out, knot->renderBuffer);
    } else if (auto* ball = dynamic_cast<VectorBall*>(&object)) {
        ball->refreshMesh();
        appendVertices(out, ball->renderBuffer);
    } else if (auto* floor = dynamic_cast<ChessFloor*>(&object)) {
        floor->refreshMesh();
        appendVertices(out, floor->renderBuffer);
    }
}

}  // namespace

void PrintTo(const SteppedScene& scene, std::ostream* out)
{
    *out << scene.title;
}

CurvePath* loopPath()
{
    // Built on the first call and shared by all later ones, so a change made through the pointer
    // would show in other scenes too.
    static CurvePath path = [] {
        CurvePath loop;
        loop.segmentCount = 2;
        loop.keys[0].point = {-6, -2, 8};
        loop.keys[1].point = {10, 4, -3};
        loop.keys[1].outHandle = {0, 3, 3};
        // The same point as key 0, which closes the loop: two segments take three keys.
        loop.keys[2].point = {-6, -2, 8};
        return loop;
    }();
    return &path;
}

void spin(SceneObject& object, Vector3 degreesPerSecond, Vector3 start)
{
    object.rotating = true;
    object.rotateSpeed = degreesPerSecond;
    object.rotation = start;
}

FrameClock steppedClock(int frame, bool shown)
{
    FrameClock clock;
    clock.delta = frameSeconds;
    // Worked out from the frame number, not summed up, so rounding does not build up: frame 0 is
    // at 1.0 s, frame 30 at 2.0 s.
    clock.previous = 1.0 + frame * frameSeconds;
    clock.now = clock.previous;
    clock.shown = shown;
    return clock;
}

void prepareFrame(const SteppedScene& scene, SceneRoot& root, int frame, const FrameClock& clock)
{
    frameClock = clock;
    if (scene.beforeFrame)
        scene.beforeFrame(root, frame);
}

std::string treeStateBytes(SceneRoot& root)
{
    std::string bytes;
    root.forEachObject([&](SceneObject* object) {
        appendBytes(bytes, object->position);
        appendBytes(bytes, object->rotation);
        appendMesh(bytes, *object);
    });
    return bytes;
}

std::string stateAfterFrames(const SteppedScene& scene, int frames, int firstShown)
{
    const FrameClock savedClock = frameClock;
    const VectorBallClocks savedBallClocks = vectorBallClocks;
    vectorBallClocks = VectorBallClocks{};
    std::string bytes;
    {
        // The inner scope destroys the root before the clocks are put back.
        SceneRoot root;
        root.activate();
        scene.build(root);
        QuietStdout debugLines;
        for (int frame = 0; frame < frames; ++frame) {
            // With 10 frames and firstShown 9 only the last is shown; 0 shows them all, 10 none.
            const FrameClock clock = steppedClock(frame, frame >= firstShown);
            prepareFrame(scene, root, frame, clock);
            root.update(clock);
        }
        bytes = treeStateBytes(root);
    }
    frameClock = savedClock;
    vectorBallClocks = savedBallClocks;
    return bytes;
}

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // Given both ends, the search stops where the shorter string does: "abc" against "abcd"
    // differs first at byte 3.
    const auto firstDifference = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure() << actual.size() << " bytes against " << expected.size()
                                         << ", first different at byte "
                                         << (firstDifference.first - actual.begin());
}
