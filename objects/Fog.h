#pragma once

#include <cstdint>
#include <string>

#include "scene/SceneObject.h"

// Switches GL fog on with its settings, or off, when the draw traversal
// reaches it, so that everything drawn after it is fogged; it also makes the
// fog colour the clear colour from the next frame on. Has no geometry.
class Fog : public SceneObject {
public:
    // Fog on, white, density, start and end 0.
    void init() override;
    // "end", or "start" (or any word) followed by seven numbers: colour r, g,
    // b, a, density, start, end.
    void load(const std::string& argument) override;
    void draw() override;

    uint8_t fogOn = 1;
    float fogColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float fogDensity = 0.0f;
    float fogStart = 0.0f;
    float fogEnd = 0.0f;

private:
    void enableFog() const;
};
