/*
 * Draws the square untextured, its corners anticlockwise as seen from +z, OpenGL's default front
 * face.
 */
#include "support/TestObjects.h"

#include <GL/gl.h>

void ColourQuad::draw()
{
    ++draws;
    glDisable(GL_TEXTURE_2D);
    glColor4f(r, g, b, 1.0f);
    glBegin(GL_QUADS);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glVertex3f(-1.0f, 1.0f, 0.0f);
    glEnd();
}
