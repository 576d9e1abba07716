#include "shell/Player.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>

#include "base/FramePacer.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ShowRun.h"
#include "shell/FramePacing.h"
#include "shell/PlayerOptions.h"

SDL_Surface* screenSurface = nullptr;
bool quitRequested = false;

namespace {

void showBlackFrame()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
    SDL_GL_SwapBuffers();
}

// Scene under the keys 1 to 9 and F2; none while the order is empty.
Scene* currentScene()
{
    return demoSequence.current;
}

}  // namespace

void handlePlayerKey(SDLKey key)
{
    if (key == SDLK_RETURN) {
        demoSequence.requestAdvance();
    } else if (key == SDLK_ESCAPE) {
        quitRequested = true;
    } else if (key >= SDLK_1 && key <= SDLK_9) {
        if (Scene* scene = currentScene())
            scene->runSync(key - SDLK_1);
    } else if (key == SDLK_F1) {
        SDL_WM_ToggleFullScreen(screenSurface);
    } else if (key == SDLK_F2) {
        if (Scene* scene = currentScene())
            scene->loadScript("tmpscene.ksc");
    }
}

bool openDisplay(Uint32 videoFlags, int width, int height, bool vsync)
{
    // Without a video subsystem SDL's window and GL calls would act on
    // nothing (SDL_GL_SetAttribute writes through a null device).
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Couldn't set GL mode: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    SDL_WM_SetCaption("Kestova", nullptr);
    // Without --vsync the driver keeps its own default, as it always has.
    if (vsync)
        SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
    screenSurface = SDL_SetVideoMode(width, height, 32, videoFlags);
    if (!screenSurface) {
        std::fprintf(stderr, "Couldn't set GL mode: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    return true;
}

void setUpGl()
{
    showBlackFrame();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1.2, 1.2, -0.9, 0.9, 1.0, 500.0);
    glMatrixMode(GL_MODELVIEW);
    drawPictureInFrame(screenSurface->w, screenSurface->h);
}

void openWindowForDrawing()
{
    static const bool open = [] {
        if (!openDisplay(windowedVideoFlags))
            return false;
        setUpGl();
        setFixedGlState();
        return true;
    }();
    if (!open)
        std::abort();  // no display: nothing can be drawn
}

void setUpInput()
{
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    SDL_SetEventFilter(&eventFilter);
    SDL_ShowCursor(SDL_DISABLE);
}

int eventFilter(const SDL_Event* event)
{
    if (event->type == SDL_KEYDOWN)
        handlePlayerKey(event->key.keysym.sym);
    else if (event->type == SDL_QUIT)
        quitRequested = true;
    return 1;
}

bool runFrame()
{
    // One event per pass; the filter does all input handling inside the poll.
    SDL_Event event;
    SDL_PollEvent(&event);
    // From here to the swap is how long a value taken now waits for the
    // screen: the frame step takes the values heard by then.
    const double taking = heardClockSeconds();
    const bool goesOn = drawFrame();
    showFrame();
    musicPlayer.notePictureTime(heardClockSeconds() - taking);
    return goesOn;
}

void showFrame()
{
    glFlush();
    SDL_GL_SwapBuffers();
    // F1 keeps the surface's size (SDL 1.2 centres it on the full screen, or
    // makes it a window again), so the picture's box stays where it was.
    clearBarsOfFrame(screenSurface->w, screenSurface->h);
}

void shutDown()
{
    showBlackFrame();
    musicPlayer.stop();
    SDL_Quit();
}

bool openPlayerWindow(Uint32 videoFlags, const PlayerOptions& options)
{
    // The echo is how authors follow what their scripts load: pass each line
    // on at once, also when the output goes to a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!openDisplay(videoFlags, options.width, options.height, options.vsync))
        return false;
    setUpGl();
    setUpInput();
    return true;
}

void useSoundOptions(const PlayerOptions& options)
{
    musicPlayer.sound.setDeviceWanted(options.sound);
    musicPlayer.setAudioDelay(options.audioDelayMs);
}

int runPlayer(Uint32 videoFlags, const PlayerOptions& options)
{
    if (!openPlayerWindow(videoFlags, options))
        return 1;
    loadShow();
    FramePacer pacer(chosenFrameRate(options));
    do {
        pacer.waitForFrame();
    } while (!quitRequested && runFrame());
    shutDown();
    releaseShow();
    return 0;
}
