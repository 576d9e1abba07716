#pragma once

#include <SDL.h>

// The program entry's pieces, split so tests can open the same display and
// run single frames.

extern SDL_Surface* screenSurface;  // the video mode, kept for the F1 toggle
extern bool quitRequested;          // ends the frame loop after the current pass

// Video-mode flags of the two programs.
constexpr Uint32 windowedVideoFlags = SDL_OPENGL;
constexpr Uint32 fullscreenVideoFlags = SDL_OPENGL | SDL_FULLSCREEN;

// SDL, caption and the 800 x 600 video mode. On failure prints the error to
// standard error, shuts SDL down and returns false.
bool openDisplay(Uint32 videoFlags);
// One black frame, the projection, the viewport, the fixed GL state and the
// frame clear colour.
void setUpGl();
// Texturing, depth test, culling, dithering, blending and the frame clear
// colour that every scene relies on.
void setFixedGlState();
// The player's window with its GL state, once per process, for programs that
// draw without the frame loop (tests, benchmarks, fuzzers). Aborts when no
// display can be opened.
void openWindowForDrawing();
// Ignores mouse motion, installs the keyboard filter, hides the cursor.
void setUpInput();
// The keyboard filter: acts on keys and the close request; keeps every event.
int eventFilter(const SDL_Event* event);
// What the player does for a key press: Return, Escape, 1 to 9, F1 and F2.
void handlePlayerKey(SDLKey key);
// Every start-up step after the display: overlay, materials, globals, clock.
void loadShow();
// loadShow's steps before the clock starts: overlay reset, fixed GL state,
// materials and globals (which start the music).
void loadShowFiles();
// loadShow's steps once the clock has started: the opening fade, and no quit
// requested.
void openShow();
// A frame without input and swap: clear, sync values, frame step, overlay,
// clock tick.
void drawFrame();
// drawFrame without the clock tick, for a caller that keeps time itself.
void drawFrameContents();
// The start of every frame: clear, identity model-view, white, texturing off.
void beginFrame();
// One pass of the frame loop: one event, drawFrame, flush and swap.
void runFrame();
// One black frame, music stopped, SDL shut down.
void shutDown();
// The end of the run, in the order the show's parts refer to each other: the
// music released and the sound system closed, then every scene destroyed,
// then the material library emptied.
void releaseShow();

// The whole program: start-up, frame loop until a quit, shutdown. Returns the
// exit status.
int runPlayer(Uint32 videoFlags);
