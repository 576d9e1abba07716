#pragma once

#include <string>

#include "scene/SceneObject.h"

class Material;

// An open-bottomed box seen from inside that moves with the active camera but
// keeps its world orientation, so its walls and top look infinitely far away.
class Skybox : public SceneObject {
public:
    // Both materials "clouds".
    void init() override;
    // Follows the active camera's position.
    void update(const FrameClock& clock) override;
    // Fields: wall material, then optionally the top material.
    void load(const std::string& argument) override;
    // Walls with `material`, then the top with `topMaterial`; no floor.
    void draw() override;

    Material* material = nullptr;     // walls; library material, not owned
    Material* topMaterial = nullptr;  // top face; library material, not owned
};
