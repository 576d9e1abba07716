/*
 * Gives a capture something to draw into and reads the finished frame back. open either keeps the
 * window's back buffer or builds a framebuffer object from a colour and a depth renderbuffer and
 * leaves it bound, so that later GL drawing lands there. The framebuffer field tells which is in
 * use: zero means the window, and both readPixels and release branch on it. The window's GL
 * context must be current for these calls, and for the destructor too once a framebuffer was made.
 */
#include "capture/CaptureSurface.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>

namespace {

// Framebuffer objects are GL 3.0; SDL 1.2 hands out their entry points.
struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;

    // Stops at the first entry point that is missing, without looking up the rest, so the table is
    // usable only after this returns true.
    bool load()
    {
        return find(genFramebuffers, "glGenFramebuffers") &&
               find(deleteFramebuffers, "glDeleteFramebuffers") &&
               find(bindFramebuffer, "glBindFramebuffer") &&
               find(checkFramebufferStatus, "glCheckFramebufferStatus") &&
               find(genRenderbuffers, "glGenRenderbuffers") &&
               find(deleteRenderbuffers, "glDeleteRenderbuffers") &&
               find(bindRenderbuffer, "glBindRenderbuffer") &&
               find(renderbufferStorage, "glRenderbufferStorage") &&
               find(framebufferRenderbuffer, "glFramebufferRenderbuffer");
    }

    template <typename Call>
    static bool find(Call& call, const char* name)
    {
        call = reinterpret_cast<Call>(SDL_GL_GetProcAddress(name));
        return call != nullptr;
    }
};

FramebufferCalls gl;

// The largest frame this GL draws into: its renderbuffers' and viewports'
// limits, whichever is smaller.
void sizeLimit(GLint& width, GLint& height)
{
    // Zero to start with: should a query set nothing, the limit stays 0 and open refuses the size.
    GLint renderbuffer = 0;
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    width = std::min(renderbuffer, viewport[0]);
    height = std::min(renderbuffer, viewport[1]);
}

// Depth as precise as the window's, so that surfaces close together meet as
// they do when the show plays.
GLenum windowDepthFormat()
{
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    return bits > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16;
}

}  // namespace

CaptureSurface::~CaptureSurface()
{
    release();
}

bool CaptureSurface::open(int width, int height, std::string& error)
{
    frameWidth = width;
    frameHeight = height;
    if (width == showWidth && height == showHeight)
        return true;  // the window's own back buffer, as the player draws

    if (!gl.load()) {
        error = "this OpenGL has no framebuffer objects, so it draws only 800 x 600";
        return false;
    }
    GLint maxWidth = 0, maxHeight = 0;
    sizeLimit(maxWidth, maxHeight);
    if (width > maxWidth || height > maxHeight) {
        error = "it is over this OpenGL's limit of " + std::to_string(maxWidth) + " x " +
                std::to_string(maxHeight) + " pixels";
        return false;
    }

    // Asked before the new framebuffer is bound, because GL_DEPTH_BITS describes whichever
    // framebuffer is bound at the time.
    const GLenum depthFormat = windowDepthFormat();
    gl.genFramebuffers(1, &framebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.genRenderbuffers(1, &colourBuffer);
    gl.bindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
    gl.genRenderbuffers(1, &depthBuffer);
    gl.bindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    gl.renderbufferStorage(GL_RENDERBUFFER, depthFormat, width, height);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    // Read before the completeness check, so that a failed allocation gets its own message.
    const bool outOfMemory = glGetError() == GL_OUT_OF_MEMORY;
    if (outOfMemory || gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = outOfMemory ? "OpenGL has not the memory for a frame of that size"
                            : "OpenGL cannot draw into a frame of that size";
        release();
        return false;
    }

    // The choice of draw and read buffer belongs to the bound framebuffer, so this leaves the
    // window's own setting as it was.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    drawPictureInFrame(width, height);
    return true;
}

void CaptureSurface::readPixels(std::vector<uint8_t>& pixels) const
{
    pixels.resize(size_t(frameWidth) * frameHeight * 3);
    // GL pads rows to 4 bytes by default: a frame 801 wide has rows of 2403 bytes, which would
    // take 2404 each and run past the buffer sized above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(framebuffer ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    glReadPixels(0, 0, frameWidth, frameHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
}

void CaptureSurface::release()
{
    // Zero also means the entry points may never have been loaded, so none of them may be called.
    // A repeated release ends here too.
    if (!framebuffer)
        return;
    // Back to the window first: GL_BACK below is a valid choice only for the window's framebuffer.
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.deleteRenderbuffers(1, &depthBuffer);
    gl.deleteRenderbuffers(1, &colourBuffer);
    gl.deleteFramebuffers(1, &framebuffer);
    framebuffer = colourBuffer = depthBuffer = 0;
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
}
