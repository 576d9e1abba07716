/*
 * Keeps fog settings parsed from an argument string and sends them to GL on each draw, so a load
 * shows from the next draw.
 */
#include "objects/Fog.h"

#include <GL/gl.h>

#include "base/WordList.h"

namespace {

constexpr int32_t settingFieldCount = 8;

}  // namespace

void Fog::init()
{
    fogOn = 1;
    for (float& component : fogColor)
        component = 1.0f;
    fogDensity = 0.0f;
    fogStart = 0.0f;
    fogEnd = 0.0f;
}

void Fog::load(const std::string& argument)
{
    WordList fields;
    fields.splitFields(argument);
    // An "end" line with all eight fields switches fog off yet still stores its settings.
    if (fields.wordCount >= 1 && fields.wordAt(0) == "end")
        fogOn = 0;
    // Seven numbers must follow the word: a shorter line changes no setting, and a lone "start"
    // does not switch fog back on.
    if (fields.wordCount < settingFieldCount)
        return;
    if (fields.wordAt(0) == "start")
        fogOn = 1;
    for (int i = 0; i < 4; ++i)
        fogColor[i] = readNumber(fields.wordAt(1 + i));
    fogDensity = readNumber(fields.wordAt(5));
    fogStart = readNumber(fields.wordAt(6));
    fogEnd = readNumber(fields.wordAt(7));
}

void Fog::draw()
{
    if (fogOn)
        enableFog();
    else
        glDisable(GL_FOG);
}

void Fog::enableFog() const
{
    glClearColor(fogColor[0], fogColor[1], fogColor[2], fogColor[3]);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // GL_EXP2 computes fog from density alone; start and end only affect GL_LINEAR.
    glFogi(GL_FOG_MODE, GL_EXP2);
    glFogfv(GL_FOG_COLOR, fogColor);
    glFogf(GL_FOG_DENSITY, fogDensity);
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogf(GL_FOG_START, fogStart);
    glFogf(GL_FOG_END, fogEnd);
    glEnable(GL_FOG);
}
