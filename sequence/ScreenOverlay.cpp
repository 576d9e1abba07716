#include "sequence/ScreenOverlay.h"

#include <GL/gl.h>

#include <cmath>
#include <iterator>

#include "scene/ScreenSpace.h"

namespace {

constexpr double flashSeconds = 0.2;
constexpr double pi = 3.1415927f;  // single precision on purpose: the curves use it

void start(ScreenOverlay::Fade& fade, double now, double seconds, bool reverse)
{
    fade.startTime = now;
    fade.endTime = now + seconds;
    fade.reverse = reverse;
}

void start(ScreenOverlay::Swell& swell, double now, double seconds)
{
    swell.startTime = now;
    swell.endTime = now + seconds;
}

// Remaining fraction of a running effect: 1 at its trigger, 0 at its end.
// False when the effect is not running. An effect of zero length (a tempo
// effect while no music has set the tempo) counts as over before it starts,
// so it shows nothing rather than dividing by zero.
bool remainingFraction(double now, double startTime, double endTime, double& p)
{
    if (now > endTime || endTime <= startTime)
        return false;
    p = (endTime - now) / (endTime - startTime);
    return true;
}

void drawFullScreenQuad(GLenum sourceFactor, GLenum destinationFactor, float grey, double alpha)
{
    glBlendFunc(sourceFactor, destinationFactor);
    glColor4f(grey, grey, grey, static_cast<float>(alpha));
    glBegin(GL_QUADS);
    glVertex3i(-1, -1, -1);
    glVertex3i(1, -1, -1);
    glVertex3i(1, 1, -1);
    glVertex3i(-1, 1, -1);
    glEnd();
}

// White adds alpha x white to the frame; black, with the source alpha as the
// destination factor, scales the frame by alpha.
void drawWhite(double alpha)
{
    drawFullScreenQuad(GL_SRC_ALPHA, GL_ONE, 1.0f, alpha);
}

void drawBlack(double alpha)
{
    drawFullScreenQuad(GL_SRC_ALPHA, GL_SRC_ALPHA, 0.0f, alpha);
}

double fadeAlpha(const ScreenOverlay::Fade& fade, double p)
{
    return fade.reverse ? 1.0 - p : p;
}

void beginOverlay()
{
    pushScreenSpace();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
}

void endOverlay()
{
    glDepthMask(GL_TRUE);
    popScreenSpace();
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace

void ScreenOverlay::init()
{
    whiteFade = Fade{};
    blackFade = Fade{};
    whitePulse = Swell{};
    blackDip = Swell{};
}

void ScreenOverlay::sync(int32_t n, const FrameClock& clock)
{
    const double unit = tempoUnit;
    const double now = clock.now;
    switch (n) {
    case 0: start(whiteFade, now, flashSeconds, false); break;
    case 1: start(whiteFade, now, 2.0 * unit, true); break;
    case 2: start(blackFade, now, 2.0 * unit, false); break;
    case 3: start(blackFade, now, 4.0 * unit, true); break;
    case 4: start(whitePulse, now, 2.0 * unit); break;
    case 5: start(blackDip, now, 2.0 * unit); break;
    case 6: start(whiteFade, now, 17.0 * unit, true); break;
    default: break;
    }
}

const char* ScreenOverlay::triggerName(int32_t n)
{
    // A reversed white fade rises from the picture to white; a reversed black
    // fade rises from black to the picture.
    static const char* const names[] = {
        "white flash",       "fade to white", "fade to black",     "fade in from black",
        "white pulse",       "black dip",     "slow fade to white",
    };
    return n >= 0 && n < int32_t(std::size(names)) ? names[n] : nullptr;
}

void ScreenOverlay::draw(const FrameClock& clock) const
{
    const double now = clock.now;
    beginOverlay();
    double p = 0.0;
    if (remainingFraction(now, whiteFade.startTime, whiteFade.endTime, p))
        drawWhite(fadeAlpha(whiteFade, p));
    if (remainingFraction(now, blackFade.startTime, blackFade.endTime, p))
        drawBlack(fadeAlpha(blackFade, p));
    if (remainingFraction(now, whitePulse.startTime, whitePulse.endTime, p))
        drawWhite(std::sin(pi * p));
    if (remainingFraction(now, blackDip.startTime, blackDip.endTime, p))
        drawBlack(1.0 - std::sin(pi * p));
    endOverlay();
}

ScreenOverlay screenOverlay;
