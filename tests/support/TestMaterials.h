#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "assets/Material.h"

using Texel = std::array<uint8_t, 4>;

// A material whose picture is the given texels (rows top first), sampled
// without smoothing, tinted white with the given alpha. Needs a GL context.
std::unique_ptr<Material> pictureMaterial(int32_t width, int32_t height,
                                          const std::vector<Texel>& texels, float alpha = 1.0f);
// A plain colour: a white picture tinted with (r, g, b, a).
std::unique_ptr<Material> colourMaterial(float r, float g, float b, float a = 1.0f);
// Empties the material library and refills it with untextured materials of
// these names, the first in the library's head. Needs no GL context.
void nameLibrary(std::initializer_list<const char*> names);
