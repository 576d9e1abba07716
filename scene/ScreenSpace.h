#pragma once

// Full-screen drawing (screen layers, the overlay): both matrices at identity,
// so the square from (-1, -1) to (1, 1) covers the whole viewport.

// Pushes and clears the model-view and then the projection matrix; leaves the
// projection matrix selected.
void pushScreenSpace();
// Pops the projection and then the model-view matrix; leaves the model-view
// matrix selected.
void popScreenSpace();

// Flat drawing in window pixels with y growing downwards (the authoring
// display, the set-up screen): both matrices pushed, an orthographic
// projection of `width` x `height`, depth test, texturing, culling,
// lighting, fog and alpha test off; blending is the caller's to set. The
// current colour is kept by hand in `savedColour`: the software GL driver's
// attribute stack was seen to leave the last colour given between glBegin
// and glEnd in place of the saved one. endWindowPixels puts it all back.
void beginWindowPixels(int width, int height, float savedColour[4]);
void endWindowPixels(const float savedColour[4]);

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
