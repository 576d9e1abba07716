#pragma once

#include <SDL.h>

struct PlayerOptions;

// The program entry's pieces, split so tests can open the same display and
// run single frames.

extern SDL_Surface* screenSurface;  // the video mode, kept for the F1 toggle
// Set when the user quits (Escape, or the window closed): the frame loop ends
// after the current pass. The show's own end is the frame step's answer.
extern bool quitRequested;

// Video-mode flags of the two programs.
constexpr Uint32 windowedVideoFlags = SDL_OPENGL;
constexpr Uint32 fullscreenVideoFlags = SDL_OPENGL | SDL_FULLSCREEN;

// SDL, caption and the 800 x 600 video mode. On failure prints the error to
// standard error, shuts SDL down and returns false.
bool openDisplay(Uint32 videoFlags);
// One black frame, the projection, the viewport, the fixed GL state and the
// frame clear colour.
void setUpGl();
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
// One pass of the frame loop: one event, a frame of the show, flush and swap.
// False once the show has ended.
bool runFrame();
// One black frame, music stopped, SDL shut down.
void shutDown();
// The start of both players: standard output line by line, the display with
// its GL state, the input. False, with the cause on standard error, when no
// display opens.
bool openPlayerWindow(Uint32 videoFlags);

// The options that reach the music: --no-sound (no device; the silent
// renderer plays the module so its values still come) and --audio-delay.
// Before the show is read, which starts the sound system.
void useSoundOptions(const PlayerOptions& options);

// The whole program: start-up, frame loop until a quit or the show's end,
// shutdown. Returns the exit status.
int runPlayer(Uint32 videoFlags);
