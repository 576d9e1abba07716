#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/PictureBox.h"

// Where a capture draws its frames: the window's back buffer at the show's
// own 800 x 600, or an off-screen framebuffer of any other size, where the
// picture is boxed as in a player's window of that size (scene/PictureBox).
class CaptureSurface {
public:
    CaptureSurface() = default;
    ~CaptureSurface();
    CaptureSurface(const CaptureSurface&) = delete;
    CaptureSurface& operator=(const CaptureSurface&) = delete;

    // Sets the show up to draw into frames of `width` x `height`, on the
    // window's GL context: false, with the cause in `error`, when GL cannot
    // make such a framebuffer (over its size limit, or out of memory).
    bool open(int width, int height, std::string& error);

    int width() const { return frameWidth; }
    int height() const { return frameHeight; }

    // The frame just drawn, RGB, bottom row first.
    void readPixels(std::vector<uint8_t>& pixels) const;

private:
    void release();

    int frameWidth = showWidth;
    int frameHeight = showHeight;
    unsigned framebuffer = 0;
    unsigned colourBuffer = 0;
    unsigned depthBuffer = 0;
};
