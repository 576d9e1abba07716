#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where a capture draws its frames: the window's back buffer at the show's
// own 800 x 600, or an off-screen framebuffer of any other size. The show is
// made for a 4:3 picture, so in another shape the whole picture is drawn as
// large as fits, centred, with black bars at the sides (pillarbox, wider
// frames) or above and below (letterbox, taller frames); the projection is
// the show's own, so nothing of the picture is cut off or stretched.
class CaptureSurface {
public:
    static constexpr int showWidth = 800;
    static constexpr int showHeight = 600;

    // Where the 4:3 picture lies in a frame of `width` x `height` pixels.
    struct Box {
        int x, y, width, height;
    };
    static Box pictureBox(int width, int height);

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
