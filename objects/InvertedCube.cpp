/*
 * Draws the inward faces unlit; without a material the current texture state applies.
 */
#include "objects/InvertedCube.h"

#include <GL/gl.h>

#include "assets/Material.h"
#include "objects/BoxFaces.h"

void InvertedCube::draw()
{
    glDisable(GL_LIGHTING);
    if (material)
        material->apply();
    drawInvertedBoxFaces();
}
