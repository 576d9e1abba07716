#include "objects/BoxFaces.h"

#include <GL/gl.h>

namespace {

struct Corner {
    float x, y, z;
};
using Face = Corner[4];

const float faceTexCoords[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};

// Wound counter-clockwise seen from outside the box.
const Face outwardFaces[6] = {
    {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}},      // +z
    {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}},      // +x
    {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},  // -z
    {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}},  // -x
    {{1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}},      // +y
    {{1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}},  // -y
};

// Wound counter-clockwise seen from inside the box; the top comes last so
// that the skybox can draw the walls and the top with different materials.
const Face inwardFaces[6] = {
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},  // -z
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},  // -x
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},      // +z
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},      // +x
    {{1, -1, -1}, {-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}},  // -y
    {{1, 1, 1}, {-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}},      // +y
};
constexpr int inwardWallCount = 4;
constexpr int inwardTop = 5;

void emitFace(const Face& face)
{
    for (int corner = 0; corner < 4; ++corner) {
        glTexCoord2f(faceTexCoords[corner][0], faceTexCoords[corner][1]);
        glVertex3f(face[corner].x, face[corner].y, face[corner].z);
    }
}

void drawQuads(const Face* faces, int first, int count)
{
    glBegin(GL_QUADS);
    for (int i = first; i < first + count; ++i)
        emitFace(faces[i]);
    glEnd();
}

}  // namespace

void drawBoxFaces()
{
    drawQuads(outwardFaces, 0, 6);
}

void drawBoxEdges()
{
    for (const Face& face : outwardFaces) {
        glBegin(GL_LINE_STRIP);
        emitFace(face);
        glEnd();
    }
}

void drawInvertedBoxFaces()
{
    drawQuads(inwardFaces, 0, 6);
}

void drawInvertedBoxWalls()
{
    drawQuads(inwardFaces, 0, inwardWallCount);
}

void drawInvertedBoxTop()
{
    drawQuads(inwardFaces, inwardTop, 1);
}
