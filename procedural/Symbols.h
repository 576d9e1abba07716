#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "scene/SceneObject.h"

class Material;

// A column of up to ten textured squares near the left edge of the screen,
// each with a material of its own, sliding down and jumping back above the
// top once below the bottom edge. Drawn in screen space over whatever the
// scene drew before: the camera and the object's own transform do not count.
class Symbols : public SceneObject {
public:
    static constexpr int32_t maxSymbols = 10;

    // Empty column, starting heights, speed -1.
    void init() override;
    // Falls and wraps each symbol.
    void update(const FrameClock& clock) override;
    void draw() override;
    // Comma-separated material names, lowest symbol first. Only the first
    // ten fields count: a longer list still gives ten symbols.
    void load(const std::string& argument) override;

    std::array<Material*, maxSymbols> symbolMaterials{};  // library materials, not owned
    int32_t symbolCount = 0;                               // symbols drawn and moved, 0 to maxSymbols
    std::array<float, maxSymbols> symbolHeights{};         // device coordinates, -1 bottom to 1 top
    float scrollSpeed = -1.0f;                             // change of every height per second

private:
    static void setOverlayState();
    static void drawSymbolQuad(float y);
};
