#pragma once

#include <string>

#include "assets/Texture.h"

// A colour with alpha, each part 0 to 1.
struct HudColour {
    float red, green, blue, alpha;
};

// A rectangle from (x0, y0) to (x1, y1) in the units of the current matrices
// (window pixels, as for the text), untextured, in one colour. emitHudRect
// goes inside an open glBegin(GL_QUADS), so that many make one primitive.
void emitHudRect(int x0, int y0, int x1, int y1, HudColour colour);
void fillHudRect(int x0, int y0, int x1, int y1, HudColour colour);

// A small fixed-width bitmap font built into the program, for text laid over
// the finished picture in window pixels (the authoring display). It needs no
// file, so it shows even when the show's own font sheets are missing. It
// holds printable ASCII, 32 to 126; any other byte draws as '?'.
//
// A glyph is 5 x 9 dots: rows 0 to 6 hold capitals and digits (row 6 is the
// baseline row) and rows 7 and 8 the descenders of g, j, p, q, y and comma.
class HudFont {
public:
    static constexpr int glyphWidth = 5;    // dots
    static constexpr int glyphHeight = 9;   // dots
    static constexpr int advance = 6;       // dots from one glyph to the next
    static constexpr int lineSpacing = 11;  // dots from one line's top to the next's

    // Pixels that `text` spans from its left edge to the right edge of its
    // last glyph cell, at `scale` pixels per dot.
    static int textWidth(const std::string& text, int scale);
    // Pixels from one line's top to the next's, at `scale` pixels per dot.
    static int lineHeight(int scale) { return lineSpacing * scale; }

    // Draws one line of `text` with the top-left corner of its first glyph at
    // (x, y), in units of the current matrices, which the caller sets to
    // window pixels with y growing downwards; a dot is `scale` units square.
    // Sets every GL state the glyphs need (texturing, alpha blending, no depth
    // test, culling, lighting or fog) and restores all of it after. Makes the
    // glyph texture on the first draw.
    void drawText(int x, int y, const std::string& text, int scale, HudColour colour);
    // Frees the glyph texture while the GL context is still there; the next
    // draw makes it again.
    void release();

private:
    void makeSheet();

    Texture sheet;  // every glyph in one 128 x 128 picture, white with alpha
};
