#include "objects/Foreground.h"

#include <GL/gl.h>

void Foreground::setLayerState()
{
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void Foreground::finishLayerState()
{
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}
