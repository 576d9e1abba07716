#include "objects/TextObject.h"

#include <GL/gl.h>

#include <cmath>

#include "assets/FontTextures.h"
#include "base/Angles.h"
#include "base/WordList.h"
#include "scene/Camera.h"
#include "scene/ScreenSpace.h"

namespace {

struct FadeStart {
    float phase;
    float speed;
};

// sync 0 to 3: where the fade starts on its curve and how fast it runs.
// Phase 0 rises from nothing, 0.3 starts near full and only falls.
constexpr FadeStart fadeStarts[] = {
    {0.0f, 0.1f},
    {0.3f, 0.1f},
    {0.0f, 0.2f},
    {0.3f, 0.3f},
};

constexpr float textUnit = 0.1f;  // the screen spans 20 text units

}  // namespace

void TextObject::init()
{
    fontTextures.loadFonts("data\\fontv3-1.png", "data\\fontv3-2.png");
    text.clear();
    fadePhase = 1.0f;
    fadeSpeed = 0.0f;
    red = green = blue = alpha = 1.0f;
}

void TextObject::update(const FrameClock& clock)
{
    if (activeCamera)
        rotation = activeCamera->rotation;
    advanceFade(clock.delta);
}

// The phase is tested before it moves, so it may pass 1 for one frame
// before it rests there.
void TextObject::advanceFade(double delta)
{
    if (fadePhase < 1.0f) {
        fadePhase = static_cast<float>(fadePhase + delta * fadeSpeed);
    } else {
        fadePhase = 1.0f;
        fadeSpeed = 0.0f;
    }
    alpha = std::sin(fadePhase * twoPi);
}

void TextObject::load(const std::string& argument)
{
    WordList fields;
    fields.splitFields(argument);
    float* const colour[] = {&red, &green, &blue, &alpha};
    if (fields.wordCount >= 1)
        text = fields.wordAt(0);
    for (int32_t i = 1; i < fields.wordCount && i <= 4; ++i)
        *colour[i - 1] = readNumber(fields.wordAt(i));
}

void TextObject::sync(int32_t n)
{
    if (n < 0 || n >= int32_t(sizeof fadeStarts / sizeof fadeStarts[0]))
        return;
    fadePhase = fadeStarts[n].phase;
    fadeSpeed = fadeStarts[n].speed;
}

void TextObject::draw()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(red, green, blue, alpha);
    pushScreenSpace();
    beginOverlayState();
    fontTextures.drawText(text, textUnit, position.x, position.y, position.z);
    endOverlayState();
    popScreenSpace();
}
