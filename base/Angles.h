#pragma once

// A full turn in radians, in single precision: the meshes and the text fades
// step their angles in float, and a copy with another rounding would move
// their vertices and colours.
constexpr float twoPi = 6.2831855f;
static_assert(twoPi == 6.28318548f, "the float nearest to 2 pi");
