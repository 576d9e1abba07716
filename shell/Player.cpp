#include "shell/Player.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>

#include "assets/FontTextures.h"
#include "assets/Material.h"
#include "base/FrameClock.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ScreenOverlay.h"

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

bool openDisplay(Uint32 videoFlags)
{
    SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
    SDL_WM_SetCaption("Kestova", nullptr);
    screenSurface = SDL_SetVideoMode(800, 600, 32, videoFlags);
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
    glViewport(0, 0, 800, 600);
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

void setFixedGlState()
{
    glEnable(GL_DITHER);
    glEnable(GL_TEXTURE_2D);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0.7f, 0.0f, 0.5f, 1.0f);
}

void loadShow()
{
    loadShowFiles();
    frameClock.start();
    frameClock.tick();
    openShow();
}

void loadShowFiles()
{
    screenOverlay.init();
    setFixedGlState();
    loadMaterials("data\\materials.ksc");
    demoSequence.loadGlobals("data\\globals.ksc");
}

void openShow()
{
    screenOverlay.sync(3, frameClock);
    quitRequested = false;
}

void drawFrame()
{
    drawFrameContents();
    frameClock.tick();
}

void beginFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_TEXTURE_2D);
}

void drawFrameContents()
{
    beginFrame();
    demoSequence.handleQueuedSyncValues(musicPlayer, frameClock);
    if (!demoSequence.frameStep(frameClock))
        quitRequested = true;
    screenOverlay.draw(frameClock);
}

void runFrame()
{
    // One event per pass; the filter does all input handling inside the poll.
    SDL_Event event;
    SDL_PollEvent(&event);
    drawFrame();
    glFlush();
    SDL_GL_SwapBuffers();
}

void shutDown()
{
    showBlackFrame();
    musicPlayer.stop();
    SDL_Quit();
}

void releaseShow()
{
    // Once the sound system is closed no sync value can arrive any more.
    musicPlayer.release();
    // Scene objects point into the material library and draw with the font
    // sheets: the scenes go first.
    demoSequence.clearScenes();
    materialLibrary.clear();
    fontTextures.release();
}

int runPlayer(Uint32 videoFlags)
{
    // The echo is how authors follow what their scripts load: pass each line
    // on at once, also when the output goes to a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!openDisplay(videoFlags))
        return 1;
    setUpGl();
    setUpInput();
    loadShow();
    while (!quitRequested)
        runFrame();
    shutDown();
    releaseShow();
    return 0;
}
