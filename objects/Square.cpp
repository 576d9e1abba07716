/*
 * Looks up a material by name and draws it on a single flat quad.
 */
#include "objects/Square.h"

#include <GL/gl.h>

#include "assets/Material.h"

void Square::init()
{
    material = findMaterial("clouds");
}

void Square::load(const std::string& argument)
{
    material = findMaterial(argument);
}

// Counter-clockwise seen from +z; t = 0 along the top edge (y = 1).
void Square::draw()
{
    if (material)
        material->apply();
    glBegin(GL_QUADS);
    // GL keeps the current normal until it changes, so one call serves all four vertices if
    // lighting was left on.
    glNormal3i(0, 0, 1);
    glTexCoord2i(0, 1);
    glVertex3i(-1, -1, 0);
    glTexCoord2i(1, 1);
    glVertex3i(1, -1, 0);
    glTexCoord2i(1, 0);
    glVertex3i(1, 1, 0);
    glTexCoord2i(0, 0);
    glVertex3i(-1, 1, 0);
    glEnd();
}
