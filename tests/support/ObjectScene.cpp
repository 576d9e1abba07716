/*
 * Draws objects under an activated root and checks which GL capabilities they leave on.
 * resetState() runs before and after each test, because GL state belongs to the context and would
 * outlast the objects that changed it.
 */
#include "support/ObjectScene.h"

#include "sequence/ShowRun.h"
#include "shell/Player.h"
#include "support/TestFiles.h"

void ObjectSceneTest::SetUp()
{
    GlTest::SetUp();
    resetState();
    root.activate();
}

void ObjectSceneTest::resetState()
{
    setFixedGlState();
    for (GLenum capability : {GL_FOG, GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_COLOR_MATERIAL,
                              GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T})
        glDisable(capability);
    // These are OpenGL's initial material colours. Disabling GL_COLOR_MATERIAL keeps the last
    // colour it tracked, so they have to be set again.
    const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
    const GLfloat diffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glLineWidth(1.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void ObjectSceneTest::drawFrame()
{
    beginFrame();
    // Lives until the function returns, so it covers both traversals.
    StdoutCapture debugLines;
    root.update(clock);
    root.draw();
}

::testing::AssertionResult CapabilitiesAre(std::initializer_list<Capability> expected)
{
    for (const Capability& capability : expected) {
        if (static_cast<bool>(glIsEnabled(capability.name)) != capability.enabled)
            return ::testing::AssertionFailure() << "capability 0x" << std::hex << capability.name
                                                 << " is " << (capability.enabled ? "off" : "on");
    }
    return ::testing::AssertionSuccess();
}
