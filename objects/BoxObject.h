#pragma once

#include <cstdint>
#include <string>

#include "scene/SceneObject.h"

class Material;

// What the cube and the inverted cube share: a material that "load" names
// and sync 0 and 1 switch, and a default place three units in front of a
// default camera.
class BoxObject : public SceneObject {
public:
    // Material "clouds", position (0, 0, -3), spinning switched on (at speed 0).
    void init() override;
    // The whole argument is the material name, commas included.
    void load(const std::string& argument) override;
    // 0 switches to material "clouds", 1 to "blue"; other values do nothing.
    void sync(int32_t n) override;

    Material* material = nullptr;  // library material, not owned
};
