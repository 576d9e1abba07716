#include <GL/gl.h>

#include "base/FrameClock.h"
#include "scene/SceneRoot.h"
#include "support/GlWindow.h"
#include "support/TestObjects.h"

namespace {

class SceneDrawingTest : public GlTest {
protected:
    ColourQuad* addQuad(float r, float g, float b, Vector3 at, SceneObject* parent = nullptr)
    {
        auto* quad = new ColourQuad(r, g, b);
        quad->position = at;
        if (parent)
            parent->addChild(quad);
        else
            root.addObject(quad);
        return quad;
    }
    void drawScene()
    {
        beginFrame();
        root.update(clock);
        root.draw();
    }
    GLint modelviewDepth()
    {
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        return depth;
    }

    SceneRoot root;
};

TEST_F(SceneDrawingTest, AFreshSceneShowsOnlyTheClearColour)
{
    drawScene();
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 179, 0, 128));
    EXPECT_TRUE(ColourNear(pixelAt(0, 0), 179, 0, 128));
}

TEST_F(SceneDrawingTest, TheCameraPoseIsTheViewTransform)
{
    addQuad(0, 1, 0, {0, 0, 0});
    addQuad(0, 0, 1, {-10, 0, -10});

    // Camera at the eye point of the origin's quad: the quad is out of view.
    drawScene();
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 179, 0, 128));

    // Ten units back, the origin's quad fills the centre.
    root.rootCamera->position = {0, 0, 10};
    drawScene();
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 0, 255, 0));

    // From (0, 0, 0) turned 45 degrees about y the view runs along (-1, 0, -1).
    root.rootCamera->position = {0, 0, 0};
    root.rootCamera->rotation = {0, 45, 0};
    drawScene();
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 0, 0, 255));
}

TEST_F(SceneDrawingTest, ChildrenInheritTheParentsTransformEvenWhenItIsHidden)
{
    root.rootCamera->position = {0, 0, 10};
    ColourQuad* parent = addQuad(1, 0, 0, {0, 0, -10});
    parent->rotation = {0, 0, 90};
    parent->visible = false;
    // Two units along the parent's x, which its rotation turns to +y: above the centre.
    addQuad(0, 1, 0, {2, 0, 0}, parent);
    drawScene();
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 179, 0, 128));
    EXPECT_TRUE(ColourNear(pixelAt(400, 300 - 25), 0, 255, 0));
    EXPECT_EQ(parent->draws, 0);
}

TEST_F(SceneDrawingTest, SquaresAreSeenFromTheFrontOnly)
{
    root.rootCamera->position = {0, 0, 10};
    ColourQuad* quad = addQuad(1, 1, 0, {0, 0, 0});
    quad->rotation = {0, 180, 0};
    drawScene();
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 179, 0, 128));
}

TEST_F(SceneDrawingTest, RotatingObjectsAdvanceOncePerDrawnFrame)
{
    ColourQuad* quad = addQuad(1, 1, 1, {0, 0, -5});
    quad->rotating = true;
    quad->rotateSpeed = {0, 20, 0};
    quad->rotation = {0, 350, 0};
    quad->visible = false;  // spinning continues while hidden
    clock.delta = 1.0;
    drawScene();
    EXPECT_FLOAT_EQ(quad->rotation.y, 10.0f);
}

TEST_F(SceneDrawingTest, TheMatrixStackIsBalancedAfterAnyTree)
{
    const GLint before = modelviewDepth();
    SceneObject* parent = nullptr;
    for (int i = 0; i < 100; ++i)  // deeper than GL's matrix stack
        parent = addQuad(1, 1, 1, {0, 0, -0.01f}, parent);
    for (int i = 0; i < 10; ++i)
        addQuad(1, 1, 1, {0, 0, 0});
    drawScene();
    EXPECT_EQ(modelviewDepth(), before);
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(SceneDrawingTest, ObjectsDeeperThanGlsMatrixStackKeepTheCameraTransform)
{
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLint before = modelviewDepth();
    root.rootCamera->position = {0, 0, 10};
    // Forty levels below the camera, each 0.05 further left: the red leaf
    // sits at x = -2, the green top-level quad after the chain at x = 2.
    SceneObject* parent = nullptr;
    for (int level = 1; level < 40; ++level) {
        parent = addQuad(1, 1, 1, {-0.05f, 0, 0}, parent);
        parent->visible = false;
    }
    addQuad(1, 0, 0, {-0.05f, 0, 0}, parent);
    addQuad(0, 1, 0, {2, 0, 0});
    drawScene();
    EXPECT_TRUE(ColourNear(pixelAt(400 - 50, 300), 255, 0, 0));
    EXPECT_TRUE(ColourNear(pixelAt(400 + 50, 300), 0, 255, 0));
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 179, 0, 128));
    EXPECT_EQ(modelviewDepth(), before);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneDrawingTest, LookAtAimsTheCameraAtItsTarget)
{
    ColourQuad* target = addQuad(1, 0, 1, {-10, 0, -10});
    target->rotation = {0, 45, 0};  // face the camera at the origin
    root.rootCamera->lookAt = &target->position;
    drawScene();
    EXPECT_NEAR(root.rootCamera->rotation.y, 45.0f, 0.01f);
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 255, 0, 255));
}

TEST_F(SceneDrawingTest, ACameraAimedAtItselfKeepsItsViewAndPlace)
{
    // What "select Camera" and "lookat" of a name that no object bears make.
    addQuad(0, 1, 0, {0, 0, 0});
    Camera* camera = root.rootCamera;
    camera->position = {0, 0, 10};
    camera->lookAt = &camera->position;
    for (int frame = 0; frame < 3; ++frame)
        drawScene();
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 0, 255, 0));
    EXPECT_EQ(camera->rotation.x, 0.0f);
    EXPECT_EQ(camera->rotation.y, 0.0f);
    EXPECT_EQ(camera->position.x, 0.0f);
    EXPECT_EQ(camera->position.z, 10.0f);
}

}  // namespace
