#pragma once

#include <string>

#include "scene/SceneObject.h"

class Material;

// A picture that covers the whole viewport whatever the camera and the
// object's own placement: both matrices are identity while its quad is drawn.
// Subclasses choose the depth, blend and texture state around the quad.
//
// A layer whose "load" has not run yet has no material and draws nothing at
// all, touching no GL state: there is no picture to show, and painting the
// library's first material over the whole screen would hide the scene.
class ScreenLayer : public SceneObject {
public:
    // The first comma-separated field is the material name.
    void load(const std::string& argument) override;
    void draw() override;

    Material* material = nullptr;  // library material, not owned

protected:
    // State in force while the quad is drawn.
    virtual void setLayerState() = 0;
    // State changed once the quad is drawn.
    virtual void finishLayerState() = 0;

private:
    static void drawViewportQuad();
};
