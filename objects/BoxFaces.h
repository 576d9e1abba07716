#pragma once

// The fixed faces of the box from -1 to 1 on every axis. Each call emits
// vertices and texture coordinates only, inside its own glBegin/glEnd, and
// changes no other state. Every face carries the texture coordinates
// (1, 0), (0, 0), (0, 1), (1, 1) in vertex order, so that seen from its front
// s runs left to right and t top to bottom.

// Six outward-facing quads: +z, +x, -z, -x, +y, -y.
void drawBoxFaces();
// The same faces, each as a three-line strip of its four vertices.
void drawBoxEdges();
// Six inward-facing quads: -z, -x, +z, +x, -y, +y.
void drawInvertedBoxFaces();
// The four inward walls of drawInvertedBoxFaces (-z, -x, +z, +x) as one batch.
void drawInvertedBoxWalls();
// The inward +y face of drawInvertedBoxFaces as one batch.
void drawInvertedBoxTop();
