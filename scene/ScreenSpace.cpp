/*
 * Switches fixed-function GL state for flat drawing, in push and pop or begin and end pairs that
 * must nest. The window-pixel pair builds on the matrix pair, and both line-width functions share
 * one picture scale.
 */
#include "scene/ScreenSpace.h"

#include <GL/gl.h>

namespace {

float pictureScale = 1.0f;

}  // namespace

void pushScreenSpace()
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
}

void popScreenSpace()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void beginOverlayState()
{
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void endOverlayState()
{
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

void setPictureScale(float pixelsPerShowPixel)
{
    pictureScale = pixelsPerShowPixel;
    setLineWidth(1.0f);
}

void setLineWidth(float showPixels)
{
    glLineWidth(showPixels * pictureScale);
}

void beginWindowPixels(int width, int height, float savedColour[4])
{
    glGetFloatv(GL_CURRENT_COLOR, savedColour);
    // Saves the enable flags changed below and the blend function, so blending the caller sets up
    // afterwards is undone too.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    pushScreenSpace();
    // Multiplies onto the identity projection that pushScreenSpace leaves selected; y = 0 is the
    // top edge.
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);  // y grows downwards, which turns the quads' winding
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
}

void endWindowPixels(const float savedColour[4])
{
    popScreenSpace();
    glPopAttrib();
    glColor4fv(savedColour);
}
