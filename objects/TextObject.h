#pragma once

#include <cstdint>
#include <string>

#include "scene/SceneObject.h"

// Lines of lower-case text drawn over the scene from the font sheets
// (FontTextures), in a screen frame of its own that spans -10 to 10 units
// across and up, without depth testing. It is invisible until a sync starts
// a fade, which brings it in and out along one sine arch.
class TextObject : public SceneObject {
public:
    // Loads the font sheets if no text object has yet; empty white text at
    // the end of its fade.
    void init() override;
    // Takes the active camera's angles (for children) and advances the fade.
    void update(const FrameClock& clock) override;
    // Fields: the text ("." ends a line), then optionally red, green, blue
    // and alpha.
    void load(const std::string& argument) override;
    // 0 to 3 start fades of different lengths; other values do nothing.
    void sync(int32_t n) override;
    void draw() override;

    std::string text;
    float fadePhase = 1.0f;  // 0 to 1 along the fade curve
    float fadeSpeed = 0.0f;  // phase per second
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;      // sin(2π fadePhase), recomputed every update

private:
    void advanceFade(double delta);
};
