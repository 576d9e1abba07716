/*
 * Masks depth writes around the layer's quad and restores them afterwards, since glClear also
 * obeys the mask.
 */
#include "objects/Background.h"

#include <GL/gl.h>

void Background::setLayerState()
{
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
}

void Background::finishLayerState()
{
    glDepthMask(GL_TRUE);
}
