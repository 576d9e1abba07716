#pragma once

// Full-screen drawing (screen layers, the overlay): both matrices at identity,
// so the square from (-1, -1) to (1, 1) covers the whole viewport.

// Pushes and clears the model-view and then the projection matrix; leaves the
// projection matrix selected.
void pushScreenSpace();
// Pops the projection and then the model-view matrix; leaves the model-view
// matrix selected.
void popScreenSpace();

// State for pictures laid over everything drawn before them: depth test off,
// texturing on, lighting and fog off, alpha blending on.
void beginOverlayState();
// Depth writes and the depth test back on; the rest stays as it was set.
void endOverlayState();

// Line widths are given in pixels of the show's 800 x 600 picture, so lines
// keep their weight in a picture drawn larger (a capture at 1920 x 1080 draws
// it 1080 / 600 times as large). Sets the scale, and width 1 for lines drawn
// at the default width.
void setPictureScale(float pixelsPerShowPixel);
// glLineWidth in the show's pixels.
void setLineWidth(float showPixels);
