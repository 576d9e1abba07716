// A frame drawn after frames that were stepped through without being drawn
// (a seek's fast-forward) against the same frame drawn after drawn frames:
// the objects' state, the procedural meshes and the pixels are the same.
#include <GL/gl.h>

#include <string>
#include <vector>

#include "objects/Point.h"
#include "procedural/ChessFloor.h"
#include "procedural/TorusKnot.h"
#include "procedural/VectorBall.h"
#include "support/ObjectScene.h"
#include "support/SteppedFrames.h"
#include "support/TestFiles.h"
#include "support/TestObjects.h"

namespace {

constexpr int framesBeforeTheLast = 20;

// Quads, three times their size, turning round a hub and one riding a
// flying target that the camera keeps facing.
void buildSpinningAndFacing(SceneRoot& root)
{
    static Vector3 large{3, 3, 3};
    auto* target = named("target", new Point);
    target->curve = loopPath();
    target->curveSpeed = 0.5f;
    target->looping = true;
    root.addObject(target);
    auto* rider = new ColourQuad(1, 0.5f, 0);
    rider->scale = &large;
    spin(*rider, {0, 30, 45});
    target->addChild(rider);
    root.rootCamera->position = {0, 3, 20};
    root.rootCamera->lookAt = &target->position;
    auto* hub = new Point;
    spin(*hub, {0, 0, 200});
    root.addObject(hub);
    for (float x : {-4.0f, 4.0f}) {
        auto* quad = new ColourQuad(0, x > 0 ? 1.0f : 0.3f, 1);
        quad->position = {x, 0, 0};
        quad->scale = &large;
        spin(*quad, {0, 0, 150});
        hub->addChild(quad);
    }
}

// Two balls advance the shared wave clocks, each starting its waves at a
// frame of its own; the left one stops updating before the last frame, while
// the right one's update moves the clocks on.
void buildTwoBalls(SceneRoot& root)
{
    for (float x : {-90.0f, 90.0f}) {
        auto* ball = named(x < 0 ? "left" : "right", new VectorBall);
        ball->position = {x, 0, -320};
        root.addObject(ball);
    }
}

void syncTwoBalls(SceneRoot& root, int frame)
{
    if (frame == 2 || frame == 7)
        root.findObject(frame == 2 ? "left" : "right")->sync(1);
    if (frame == framesBeforeTheLast)
        root.findObject("left")->enabled = false;
}

// A swelling knot over a floor with a drop, beside a waving ball.
void buildMeshes(SceneRoot& root)
{
    auto* floor = named("floor", new ChessFloor);
    floor->position = {0, -60, -300};
    root.addObject(floor);
    auto* knot = named("knot", new TorusKnot);
    knot->position = {-40, 0, -260};
    root.addObject(knot);
    auto* ball = named("ball", new VectorBall);
    ball->position = {70, 20, -300};
    root.addObject(ball);
}

void syncMeshes(SceneRoot& root, int frame)
{
    if (frame == 1) {
        root.findObject("floor")->sync(0);
        root.findObject("ball")->sync(1);
    }
    if (frame == 4 || frame == 11)
        root.findObject("knot")->sync(frame == 4 ? 3 : 1);
}

// The meshes stop updating before the last frame, and the knot swells
// after its last update: that frame draws the meshes of their last update.
void syncMeshesThenDisable(SceneRoot& root, int frame)
{
    syncMeshes(root, frame);
    if (frame != framesBeforeTheLast - 1)
        return;
    for (const char* name : {"floor", "knot", "ball"})
        root.findObject(name)->enabled = false;
    root.findObject("knot")->sync(3);
}

class UnshownFramesDraw : public ObjectSceneTest, public ::testing::WithParamInterface<SteppedScene> {
protected:
    struct LastFrame {
        std::string state;
        std::vector<Pixel> pixels;
    };

    // Builds the scene afresh and steps it through `framesBeforeTheLast`
    // frames, drawn or only updated, then updates and draws one more.
    LastFrame drawAfter(bool drawEarlierFrames)
    {
        resetState();
        vectorBallClocks = VectorBallClocks{};
        SceneRoot scene;
        scene.activate();
        GetParam().build(scene);
        QuietStdout debugLines;
        for (int frame = 0; frame <= framesBeforeTheLast; ++frame) {
            const bool shown = drawEarlierFrames || frame == framesBeforeTheLast;
            const FrameClock frameTime = steppedClock(frame, shown);
            prepareFrame(GetParam(), scene, frame, frameTime);
            beginFrame();
            scene.update(frameTime);
            if (shown)
                scene.draw();
        }
        return {treeStateBytes(scene), readFrame()};
    }
};


int litPixels(const std::vector<Pixel>& frame)
{
    return static_cast<int>(std::count_if(frame.begin(), frame.end(),
                                           [](const Pixel& p) { return p.r + p.g + p.b > 30; }));
}

TEST_P(UnshownFramesDraw, DrawTheFrameThatDrawnFramesLeadTo)
{
    const LastFrame afterDrawn = drawAfter(true);
    const LastFrame afterSkipped = drawAfter(false);
    EXPECT_TRUE(SameBytes(afterSkipped.state, afterDrawn.state));
    EXPECT_TRUE(samePixels(afterSkipped.pixels, afterDrawn.pixels));
    EXPECT_GT(litPixels(afterDrawn.pixels), 2000) << "the scene is in view";
}

INSTANTIATE_TEST_SUITE_P(Scenes, UnshownFramesDraw, ::testing::Values(
    SteppedScene{"spinning_and_facing", buildSpinningAndFacing, nullptr},
    SteppedScene{"two_vector_balls", buildTwoBalls, syncTwoBalls},
    SteppedScene{"meshes_updated", buildMeshes, syncMeshes},
    SteppedScene{"meshes_disabled_before_the_frame", buildMeshes, syncMeshesThenDisable}),
    [](const auto& tested) { return std::string(tested.param.title); });

}  // namespace
