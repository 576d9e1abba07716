/*
 * Turns a frame size into a centred box and that box into GL viewport and scissor state. Both GL
 * functions work the box out afresh, so they agree on the bars only when given the same size.
 */
#include "scene/PictureBox.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "scene/ScreenSpace.h"

namespace {

bool fillsFrame(const PictureBox& box, int frameWidth, int frameHeight)
{
    return box.width == frameWidth && box.height == frameHeight;
}

void clearBlack(GLbitfield buffers)
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(buffers);
}

}  // namespace

PictureBox pictureBox(int frameWidth, int frameHeight)
{
    // Cross-multiplying in 64 bits compares the ratios exactly without overflow: 1920 x 1080 gives
    // 1152000 > 864000, so the box is 1440 wide at x = 240.
    if (int64_t(frameWidth) * showHeight > int64_t(frameHeight) * showWidth) {
        const int width = int(std::lround(double(frameHeight) * showWidth / showHeight));
        return {(frameWidth - width) / 2, 0, width, frameHeight};
    }
    const int height = int(std::lround(double(frameWidth) * showHeight / showWidth));
    return {0, (frameHeight - height) / 2, frameWidth, height};
}

void drawPictureInFrame(int frameWidth, int frameHeight)
{
    const PictureBox box = pictureBox(frameWidth, frameHeight);
    if (!fillsFrame(box, frameWidth, frameHeight)) {
        glPushAttrib(GL_COLOR_BUFFER_BIT);
        // A clear obeys the scissor, so a box left on by an earlier call would keep the bars
        // unpainted.
        glDisable(GL_SCISSOR_TEST);
        clearBlack(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glPopAttrib();
        glScissor(box.x, box.y, box.width, box.height);
        glEnable(GL_SCISSOR_TEST);
    }
    glViewport(box.x, box.y, box.width, box.height);
    if (box.height != showHeight)
        setPictureScale(float(box.height) / showHeight);
}

void clearBarsOfFrame(int frameWidth, int frameHeight)
{
    const PictureBox box = pictureBox(frameWidth, frameHeight);
    if (fillsFrame(box, frameWidth, frameHeight))
        return;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glEnable(GL_SCISSOR_TEST);
    if (box.width < frameWidth) {
        glScissor(0, 0, box.x, frameHeight);
        clearBlack(GL_COLOR_BUFFER_BIT);
        // The second bar takes all that remains, so an odd spare pixel is covered too.
        glScissor(box.x + box.width, 0, frameWidth - box.x - box.width, frameHeight);
    } else {
        glScissor(0, 0, frameWidth, box.y);
        clearBlack(GL_COLOR_BUFFER_BIT);
        glScissor(0, box.y + box.height, frameWidth, frameHeight - box.y - box.height);
    }
    // Clears the second bar, whose scissor either branch has just set; the clear colour is still
    // black.
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
}
