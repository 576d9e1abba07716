#include "assets/FontTextures.h"

#include <GL/gl.h>

FontTextures fontTextures;

namespace {

constexpr float glyphAdvance = 0.6f;
// Glyphs lie one text unit behind the text's place.
constexpr float glyphDepth = -1.0f;
constexpr float cellSize = 0.25f;  // a quarter of a sheet in s and t
constexpr int glyphsPerRow = 8;    // four on each sheet
constexpr int columnsPerSheet = 4;

void loadSheet(Texture& sheet, const std::string& path)
{
    sheet.loadImage(path);
    sheet.setFilters(GL_NEAREST, GL_NEAREST);
    sheet.upload();
}

// The pen in screen units. Every move is rounded to single precision in the
// steps the matrix translations of glyph-by-glyph drawing took (the step in
// text units times the unit, added to the place; a corner is the unit or
// nothing added to the place), so each corner is the float GL had computed
// for it then, and the pixels are the same.
struct TextPen {
    float unit;
    float x, y, z;             // the next glyph's lower left corner, before its depth
    float lineAdvance = 0.0f;  // text units since the line start

    void advance()
    {
        x = unit * glyphAdvance + x;
        lineAdvance += glyphAdvance;
    }

    void startNewLine()
    {
        x = unit * -lineAdvance + x;
        y = unit * -1.0f + y;
        lineAdvance = 0.0f;
    }
};

// Glyph quads of the same sheet in a row go into one primitive; the sheet is
// bound again only where the text changes sheet, so the drawing order, and
// with it the blending of overlapping glyphs, stays the text's order.
class SheetRun {
public:
    void drawGlyph(const Texture& sheet, const GlyphCell& cell, const TextPen& pen)
    {
        if (&sheet != current) {
            finish();
            sheet.bind();
            glBegin(GL_QUADS);
            current = &sheet;
        }
        emitQuad(cell, pen);
    }

    void finish()
    {
        if (current)
            glEnd();
        current = nullptr;
    }

private:
    // Codes outside a to 128 land outside the sheets' unit square, where the
    // clamped textures repeat their edge texels.
    static void emitQuad(const GlyphCell& cell, const TextPen& pen)
    {
        const float s0 = cell.column * cellSize;
        const float s1 = (cell.column + 1) * cellSize;
        const float t0 = cell.row * cellSize;
        const float t1 = (cell.row + 1) * cellSize;
        const float left = pen.x;
        const float right = pen.unit + pen.x;
        const float bottom = pen.y;
        const float top = pen.unit + pen.y;
        const float depth = pen.unit * glyphDepth + pen.z;
        glTexCoord2f(s1, t0);
        glVertex3f(right, top, depth);
        glTexCoord2f(s0, t0);
        glVertex3f(left, top, depth);
        glTexCoord2f(s0, t1);
        glVertex3f(left, bottom, depth);
        glTexCoord2f(s1, t1);
        glVertex3f(right, bottom, depth);
    }

    const Texture* current = nullptr;
};

}  // namespace

GlyphCell glyphCell(unsigned char code)
{
    const int glyph = static_cast<int8_t>(static_cast<uint8_t>(code - 'a'));
    const int row = glyph / glyphsPerRow;
    const int column = glyph - glyphsPerRow * row;
    if (column < columnsPerSheet)
        return {0, row, column};
    return {1, row, column - columnsPerSheet};
}

void FontTextures::loadFonts(const std::string& firstPath, const std::string& secondPath)
{
    if (!pending)
        return;
    loadSheet(first, firstPath);
    loadSheet(second, secondPath);
    pending = false;
}

void FontTextures::release()
{
    first.release();
    second.release();
    pending = true;
}

const Texture& FontTextures::sheetOf(const GlyphCell& cell) const
{
    return cell.sheet == 0 ? first : second;
}

void FontTextures::drawText(const std::string& text, float unit, float originX, float originY,
                            float originZ) const
{
    glEnable(GL_TEXTURE_2D);
    TextPen pen{unit, unit * originX, unit * originY, unit * originZ};
    SheetRun run;
    for (const char c : text) {
        if (c == '\n' || c == '.') {
            pen.startNewLine();
            continue;
        }
        if (c != ' ') {
            const GlyphCell cell = glyphCell(static_cast<unsigned char>(c));
            run.drawGlyph(sheetOf(cell), cell, pen);
        }
        pen.advance();
    }
    run.finish();
}
