#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "assets/Material.h"
#include "scene/SceneRoot.h"
#include "support/GlWindow.h"

using Texel = std::array<uint8_t, 4>;

// A material whose picture is the given texels (rows in `pixels` order),
// sampled without smoothing, tinted white with the given alpha.
std::unique_ptr<Material> pictureMaterial(int32_t width, int32_t height,
                                          const std::vector<Texel>& texels,
                                          float alpha = 1.0f);

// A plain colour: a white picture tinted with (r, g, b, a).
std::unique_ptr<Material> colourMaterial(float r, float g, float b, float a = 1.0f);

// Each test builds its objects under its own root camera, with the player's
// fixed state, black clear colour, no fog and no lighting.
class ObjectDraw : public GlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The player's fixed state without fog or lighting, cleared to black.
    static void resetState();

    template <typename T>
    T* add(T* object)
    {
        root.addObject(object);
        return object;
    }

    // One frame's update and draw traversals over a freshly cleared screen.
    void drawFrame();

    SceneRoot root;
};
