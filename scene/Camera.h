#pragma once

#include "scene/SceneObject.h"

// A viewpoint. As the root of a scene tree its transform, the inverse of its
// own pose, becomes the view transform of everything below it.
class Camera : public SceneObject {
public:
    Camera() { setName("Camera"); }

    // Applies the inverse pose: roll, pitch, yaw reversed, then the
    // translation to the eye point.
    void applyTransform() override;
};

// Root camera of the scene activated last; the fallback of every name lookup.
extern Camera* activeCamera;
