/*
 * Adds alpha-weighted colour for the faces, then the edges; a null material leaves the previous
 * texture state in force.
 */
#include "objects/Cube.h"

#include <GL/gl.h>

#include "assets/Material.h"
#include "objects/BoxFaces.h"

void Cube::draw()
{
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    if (material)
        material->apply();
    drawBoxFaces();
    drawBoxEdges();
}
