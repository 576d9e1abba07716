/*
 * Looks up a material by name and draws it on one quad, with the subclass's state hooks called
 * inside the screen-space push and pop.
 */
#include "objects/ScreenLayer.h"

#include <GL/gl.h>

#include "assets/Material.h"
#include "base/WordList.h"
#include "scene/ScreenSpace.h"

void ScreenLayer::load(const std::string& argument)
{
    WordList fields;
    fields.splitFields(argument);
    material = findMaterial(fields.wordAt(0));
}

void ScreenLayer::draw()
{
    if (!material)
        return;
    pushScreenSpace();
    setLayerState();
    // The current colour would otherwise carry over from the object drawn before.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    material->apply();
    drawViewportQuad();
    finishLayerState();
    popScreenSpace();
}

// On the near plane, counter-clockwise on screen; t = 0 along the top edge.
void ScreenLayer::drawViewportQuad()
{
    // With identity matrices, z = -1 becomes depth 0 under the default depth range.
    glBegin(GL_QUADS);
    glTexCoord2i(0, 1);
    glVertex3i(-1, -1, -1);
    glTexCoord2i(1, 1);
    glVertex3i(1, -1, -1);
    glTexCoord2i(1, 0);
    glVertex3i(1, 1, -1);
    glTexCoord2i(0, 0);
    glVertex3i(-1, 1, -1);
    glEnd();
}
