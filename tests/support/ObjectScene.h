#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <initializer_list>

#include "scene/SceneRoot.h"
#include "support/GlWindow.h"

// Objects drawn under a root camera of the test's own, on black, from the
// player's fixed state. The state object types leave behind for good (fog,
// lighting and lights, colour material with the material it last set,
// texture generation, line width) is reset before and after each test.
class ObjectSceneTest : public GlTest {
protected:
    void SetUp() override;
    void TearDown() override { resetState(); }

    static void resetState();

    template <typename T>
    T* add(T* object)
    {
        root.addObject(object);
        return object;
    }

    // One frame's update and draw traversals over a freshly cleared screen.
    // What they write to standard output (the torus knot's debugging lines)
    // stays out of the test log.
    void drawFrame();

    SceneRoot root;
};

// A GL capability and whether it should be enabled.
struct Capability {
    GLenum name;
    bool enabled;
};

// Every listed capability is in its expected state.
::testing::AssertionResult CapabilitiesAre(std::initializer_list<Capability> expected);
