#pragma once

#include <string>

#include "scene/SceneObject.h"

class Material;

// One textured 2 x 2 quad in the object's x-y plane, facing +z. It sets no
// state of its own: lighting, blending, depth and culling are whatever the
// object drawn before it left.
class Square : public SceneObject {
public:
    // Material "clouds".
    void init() override;
    // The whole argument is the material name, commas included.
    void load(const std::string& argument) override;
    void draw() override;

    Material* material = nullptr;  // library material, not owned
};
