#pragma once

#include <string>

#include "assets/Texture.h"

// Where a character's glyph lies: sheet 0 is `first`, 1 is `second`; row
// and column of its cell on that sheet. Codes outside a to 128 give cells
// outside the 4 x 4 grid.
struct GlyphCell {
    int sheet;
    int row;
    int column;
};
GlyphCell glyphCell(unsigned char code);

// The two glyph sheets that every text object draws from, loaded once per
// run. Each sheet is a 4 x 4 grid of cells, top row first; with g = code - 97
// (the letter a) a glyph sits in row g / 8 and column g % 8 of the combined
// alphabet, columns 0 to 3 in `first` and 4 to 7 in `second`.
class FontTextures {
public:
    // Loads both sheets, sampled without smoothing, the first time only;
    // later calls do nothing, also when that first attempt failed (the
    // sheets then draw untextured).
    void loadFonts(const std::string& firstPath, const std::string& secondPath);
    // Draws `text` as glyph quads one text unit high and wide on the plane
    // one unit behind `origin` (in text units): the pen advances 0.6 per glyph
    // or space, and a line feed or "." goes back to the line start one unit
    // down. The corners are worked out here, in screen coordinates (`unit`
    // screen units to a text unit), for identity matrices: then a run of
    // glyphs from one sheet is one bind and one primitive.
    void drawText(const std::string& text, float unit, float originX, float originY,
                  float originZ) const;
    // Shutdown: frees both sheets and their GL textures while the program
    // still releases its other GL resources, and marks them to be loaded
    // again.
    void release();

    Texture first;
    Texture second;
    bool pending = true;  // still to be loaded

private:
    const Texture& sheetOf(const GlyphCell& cell) const;
};

// The program's font sheets, shared by all text objects; released by the
// shutdown with the material library.
extern FontTextures fontTextures;
