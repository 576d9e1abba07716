#include "assets/FontTextures.h"

#include <GL/gl.h>

FontTextures fontTextures;

namespace {

constexpr float glyphAdvance = 0.6f;
constexpr float cellSize = 0.25f;  // a quarter of a sheet in s and t
constexpr int glyphsPerRow = 8;    // four on each sheet
constexpr int columnsPerSheet = 4;

void loadSheet(Texture& sheet, const std::string& path)
{
    sheet.loadImage(path);
    sheet.setFilters(GL_NEAREST, GL_NEAREST);
    sheet.upload();
}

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

void FontTextures::drawText(const std::string& text) const
{
    glEnable(GL_TEXTURE_2D);
    float penX = 0.0f;
    for (const char c : text) {
        if (c == '\n' || c == '.') {
            glTranslatef(-penX, -1.0f, 0.0f);
            penX = 0.0f;
            continue;
        }
        if (c != ' ')
            drawGlyph(static_cast<unsigned char>(c));
        glTranslatef(glyphAdvance, 0.0f, 0.0f);
        penX += glyphAdvance;
    }
}

// Codes outside a to 128 land outside the sheets' unit square, where the
// clamped textures repeat their edge texels.
void FontTextures::drawGlyph(unsigned char code) const
{
    const GlyphCell cell = glyphCell(code);
    (cell.sheet == 0 ? first : second).bind();
    const float s0 = cell.column * cellSize;
    const float s1 = (cell.column + 1) * cellSize;
    const float t0 = cell.row * cellSize;
    const float t1 = (cell.row + 1) * cellSize;
    glBegin(GL_QUADS);
    glTexCoord2f(s1, t0);
    glVertex3f(1.0f, 1.0f, -1.0f);
    glTexCoord2f(s0, t0);
    glVertex3f(0.0f, 1.0f, -1.0f);
    glTexCoord2f(s0, t1);
    glVertex3f(0.0f, 0.0f, -1.0f);
    glTexCoord2f(s1, t1);
    glVertex3f(1.0f, 0.0f, -1.0f);
    glEnd();
}
