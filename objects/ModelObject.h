#pragma once

#include <string>

#include "assets/Md3Model.h"
#include "scene/SceneObject.h"

class Material;

// An animated MD3 model drawn with one material, either with the model's own
// texture coordinates or sphere-mapped. The file's z axis is the object's
// up axis (+y), and what faces +x in the file faces the object's -x.
class ModelObject : public SceneObject {
public:
    // Frame pair (0, 1) at fraction 0, 25 key frames per second.
    ModelObject();

    // Material "blue", no sphere mapping.
    void init() override;
    // Plays the key frames in a loop at the model's rate.
    void update(const FrameClock& clock) override;
    // Fields: model path, then optionally material name, frames per second
    // and the sphere-map flag (non-zero on).
    void load(const std::string& argument) override;
    void draw() override;

    bool envMap = false;           // sphere-map instead of the file's coordinates; read by load and update
    Md3Model model;
    Material* material = nullptr;  // library material, not owned

private:
    void followMapping();
    void setSphereMapping(bool on);
};
