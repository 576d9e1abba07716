#include "assets/HudFont.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr int firstCode = 32;  // space
constexpr int lastCode = 126;  // tilde
constexpr int glyphCount = lastCode - firstCode + 1;

// The glyphs of codes 32 to 126, a font of our own (lower case as in the
// show's glyph sheets, tools/make_fonts.py). Each is 9 rows of 5 dots packed
// top row first into the low 45 bits: row r is bits 40 - 5r to 44 - 5r, and
// within a row the highest bit is the leftmost dot.
constexpr uint64_t glyphDots[glyphCount] = {
    0x000000000000ULL, 0x042108401000ULL, 0x0a5280000000ULL, 0x0a57d5f52800ULL, 0x047d1c5f1000ULL,  // space ! " # $
    0x18c888898c00ULL, 0x0c9511593400ULL, 0x042200000000ULL, 0x022210820800ULL, 0x082084222000ULL,  // % & ' ( )
    0x00255d520000ULL, 0x00213e420000ULL, 0x000000031888ULL, 0x00003e000000ULL, 0x000000031800ULL,  // * + , - .
    0x000888880000ULL, 0x0e8ceb98b800ULL, 0x046108423800ULL, 0x0e8844447c00ULL, 0x1f110418b800ULL,  // / 0 1 2 3
    0x0232a5f10800ULL, 0x1f878218b800ULL, 0x06443d18b800ULL, 0x1f0888842000ULL, 0x0e8c5d18b800ULL,  // 4 5 6 7 8
    0x0e8c5e113000ULL, 0x006300c60000ULL, 0x006300c61100ULL, 0x022220820800ULL, 0x0007c1f00000ULL,  // 9 : ; < =
    0x082082222000ULL, 0x0e8844401000ULL, 0x0e885b5ab800ULL, 0x0e8c7f18c400ULL, 0x1e8c7d18f800ULL,  // > ? @ A B
    0x0e8c2108b800ULL, 0x1c9463197000ULL, 0x1f843d087c00ULL, 0x1f843d084000ULL, 0x0e8c2f18bc00ULL,  // C D E F G
    0x118c7f18c400ULL, 0x0e2108423800ULL, 0x071084293000ULL, 0x119531494400ULL, 0x108421087c00ULL,  // H I J K L
    0x11dd6b18c400ULL, 0x118e6b38c400ULL, 0x0e8c6318b800ULL, 0x1e8c7d084000ULL, 0x0e8c63593400ULL,  // M N O P Q
    0x1e8c7d494400ULL, 0x0f841c10f800ULL, 0x1f2108421000ULL, 0x118c6318b800ULL, 0x118c63151000ULL,  // R S T U V
    0x118c6b5aa800ULL, 0x118a88a8c400ULL, 0x118a88421000ULL, 0x1f0888887c00ULL, 0x0e4210843800ULL,  // W X Y Z [
    0x008208208000ULL, 0x0e1084213800ULL, 0x045440000000ULL, 0x0000000003e0ULL, 0x082080000000ULL,  // \ ] ^ _ `
    0x000382f8bc00ULL, 0x1087a318f800ULL, 0x0003e1083c00ULL, 0x010be318bc00ULL, 0x0003a3f83c00ULL,  // a b c d e
    0x064790842000ULL, 0x0003e318bc2eULL, 0x1087a318c400ULL, 0x040308423800ULL, 0x020184210a4cULL,  // f g h i j
    0x1084a98a4800ULL, 0x0c2108423800ULL, 0x0006ab5ad400ULL, 0x0007a318c400ULL, 0x0003a318b800ULL,  // k l m n o
    0x0007a318fa10ULL, 0x0003e318bc21ULL, 0x0005b3084000ULL, 0x0003e0e0f800ULL, 0x084790841800ULL,  // p q r s t
    0x00046318bc00ULL, 0x000463151000ULL, 0x00046b5aa800ULL, 0x000454454400ULL, 0x00046318bc2eULL,  // u v w x y
    0x0007c4447c00ULL, 0x032110420c00ULL, 0x042108421084ULL, 0x182104426000ULL, 0x000013600000ULL,  // z { | } ~
};

// The sheet: 16 columns of 6 rows of 8 x 16 texel cells, a glyph in the
// top-left corner of each. The empty texels around it keep the neighbours'
// dots out of a glyph's quad. Power-of-two sides suit every GL.
constexpr int sheetSide = 128;
constexpr int cellWidth = 8;
constexpr int cellHeight = 16;
constexpr int cellsPerRow = sheetSide / cellWidth;
static_assert(glyphCount <= cellsPerRow * (sheetSide / cellHeight), "every glyph has a cell");

int glyphIndex(unsigned char code)
{
    return code >= firstCode && code <= lastCode ? code - firstCode : '?' - firstCode;
}

bool dotIsSet(uint64_t dots, int row, int column)
{
    const int bit = (HudFont::glyphHeight - 1 - row) * HudFont::glyphWidth +
                    (HudFont::glyphWidth - 1 - column);
    return (dots >> bit) & 1u;
}

void writeGlyph(Texture& sheet, int index)
{
    const int left = (index % cellsPerRow) * cellWidth;
    const int top = (index / cellsPerRow) * cellHeight;
    for (int row = 0; row < HudFont::glyphHeight; ++row) {
        uint8_t* texel = sheet.pixels.get() + (size_t(top + row) * sheetSide + size_t(left)) * 4;
        for (int column = 0; column < HudFont::glyphWidth; ++column, texel += 4)
            texel[3] = dotIsSet(glyphDots[index], row, column) ? 255 : 0;
    }
}

// One glyph's quad, its texels mapped dot for dot onto `scale`-unit squares.
void emitGlyphQuad(int index, float x, float y, float scale)
{
    const float s0 = float((index % cellsPerRow) * cellWidth) / sheetSide;
    const float t0 = float((index / cellsPerRow) * cellHeight) / sheetSide;
    const float s1 = s0 + float(HudFont::glyphWidth) / sheetSide;
    const float t1 = t0 + float(HudFont::glyphHeight) / sheetSide;
    const float right = x + HudFont::glyphWidth * scale;
    const float bottom = y + HudFont::glyphHeight * scale;
    glTexCoord2f(s0, t0);
    glVertex2f(x, y);
    glTexCoord2f(s0, t1);
    glVertex2f(x, bottom);
    glTexCoord2f(s1, t1);
    glVertex2f(right, bottom);
    glTexCoord2f(s1, t0);
    glVertex2f(right, y);
}

// Everything the glyphs need, whatever the scene left: the caller's state
// comes back with the pop, and its colour by hand (the software GL driver's
// attribute stack was seen to keep a colour given between glBegin and glEnd).
void beginGlyphState(const Texture& sheet, HudColour colour, GLfloat savedColour[4])
{
    glGetFloatv(GL_CURRENT_COLOR, savedColour);
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);  // y grows downwards, which turns the quads' winding
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_2D);
    sheet.bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(colour.red, colour.green, colour.blue, colour.alpha);
}

}  // namespace

int HudFont::textWidth(const std::string& text, int scale)
{
    if (text.empty())
        return 0;
    return int((text.size() - 1) * advance + glyphWidth) * scale;
}

void HudFont::drawText(int x, int y, const std::string& text, int scale, HudColour colour)
{
    if (text.empty())
        return;
    if (sheet.textureName == 0)
        makeSheet();
    if (sheet.textureName == 0)
        return;  // no memory for the sheet: better no text than another texture's texels
    GLfloat savedColour[4];
    beginGlyphState(sheet, colour, savedColour);
    glBegin(GL_QUADS);
    float penX = float(x);
    for (const char c : text) {
        if (c != ' ')
            emitGlyphQuad(glyphIndex(static_cast<unsigned char>(c)), penX, float(y), float(scale));
        penX += float(advance * scale);
    }
    glEnd();
    glPopAttrib();
    glColor4fv(savedColour);
}

void HudFont::release()
{
    sheet.release();
}

// White texels everywhere, so the colour comes from glColor alone; only the
// alpha holds the dots.
void HudFont::makeSheet()
{
    sheet.width = sheetSide;
    sheet.height = sheetSide;
    if (!sheet.allocatePixels())
        return;
    std::memset(sheet.pixels.get(), 255, sheet.pixelBytes());
    sheet.fillAlpha(0);
    for (int index = 0; index < glyphCount; ++index)
        writeGlyph(sheet, index);
    sheet.setFilters(GL_NEAREST, GL_NEAREST);
    sheet.setWrap(GL_CLAMP, GL_CLAMP);
    glPushAttrib(GL_TEXTURE_BIT);  // the upload binds the new texture
    sheet.upload();
    glPopAttrib();
    sheet.pixels.reset();  // GL holds the glyphs now
}

void emitHudRect(int x0, int y0, int x1, int y1, HudColour colour)
{
    glColor4f(colour.red, colour.green, colour.blue, colour.alpha);
    glVertex2i(x0, y0);
    glVertex2i(x0, y1);
    glVertex2i(x1, y1);
    glVertex2i(x1, y0);
}

void fillHudRect(int x0, int y0, int x1, int y1, HudColour colour)
{
    glBegin(GL_QUADS);
    emitHudRect(x0, y0, x1, y1, colour);
    glEnd();
}
