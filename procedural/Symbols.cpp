#include "procedural/Symbols.h"

#include <GL/gl.h>
#include <algorithm>

#include "assets/Material.h"
#include "base/WordList.h"
#include "scene/ScreenSpace.h"

namespace {

constexpr float startingHeights[Symbols::maxSymbols] = {-0.6f, -0.2f, 0.2f, 0.6f, 1.0f,
                                                        1.4f,  1.8f,  2.2f, 2.6f, 3.0f};
constexpr float wrapBelow = -1.25f;  // a symbol this far down is off the screen
constexpr double wrapSpacing = 0.3;  // wrapped symbols come back (count - 1) x this high

}  // namespace

void Symbols::init()
{
    symbolCount = 0;
    std::copy(std::begin(startingHeights), std::end(startingHeights), symbolHeights.begin());
    scrollSpeed = -1.0f;
}

// A shorter list leaves the higher slots' materials in place, undrawn.
void Symbols::load(const std::string& argument)
{
    WordList fields;
    fields.splitFields(argument);
    symbolCount = std::min(fields.wordCount, maxSymbols);
    for (int32_t k = 0; k < symbolCount; ++k)
        symbolMaterials[k] = findMaterial(fields.wordAt(k));
}

void Symbols::update(const FrameClock& clock)
{
    for (int32_t k = 0; k < symbolCount; ++k) {
        float& height = symbolHeights[k];
        height = static_cast<float>(height + scrollSpeed * clock.delta);
        if (height < wrapBelow)
            height = static_cast<float>((symbolCount - 1) * wrapSpacing);
    }
}

void Symbols::draw()
{
    pushScreenSpace();
    setOverlayState();
    for (int32_t k = 0; k < symbolCount; ++k) {
        if (const Material* material = symbolMaterials[k])
            material->apply();
        drawSymbolQuad(symbolHeights[k]);
    }
    // Face culling stays off; blending and 2D texturing stay on.
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    popScreenSpace();
}

void Symbols::setOverlayState()
{
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// 0.3 x 0.3 in device coordinates (120 x 90 pixels in the 800 x 600 window)
// from y - 0.2 to y + 0.1; t = 0 along the top edge.
void Symbols::drawSymbolQuad(float y)
{
    glBegin(GL_QUADS);
    glTexCoord2i(0, 1);
    glVertex3f(-0.8f, y - 0.2f, -1.0f);
    glTexCoord2i(1, 1);
    glVertex3f(-0.5f, y - 0.2f, -1.0f);
    glTexCoord2i(1, 0);
    glVertex3f(-0.5f, y + 0.1f, -1.0f);
    glTexCoord2i(0, 0);
    glVertex3f(-0.8f, y + 0.1f, -1.0f);
    glEnd();
}
