#pragma once

#include <SDL.h>

#include "scene/PictureBox.h"
#include "shell/PlayerOptions.h"

// The program entry's pieces, split so tests can open the same display and
// run single frames.

extern SDL_Surface* screenSurface;  // the video mode: its size, and the surface F1 toggles
// Set when the user quits (Escape, or the window closed): the frame loop ends
// after the current pass. The show's own end is the frame step's answer.
extern bool quitRequested;

// Video-mode flags of the two programs.
constexpr Uint32 windowedVideoFlags = SDL_OPENGL;
constexpr Uint32 fullscreenVideoFlags = SDL_OPENGL | SDL_FULLSCREEN;

// SDL, caption and the video mode: the show's own 800 x 600 unless the
// player's options chose another size; with `vsync` the driver is asked to
// wait for the display's refresh at each swap. On failure prints the error
// to standard error, shuts SDL down and returns false.
bool openDisplay(Uint32 videoFlags, int width = showWidth, int height = showHeight,
                 bool vsync = false);
// One black frame, the projection, and the viewport on the show's picture,
// boxed in the video mode's frame when that has another size than 800 x 600.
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
// One pass of the frame loop: one event, a frame of the show, shown.
// False once the show has ended.
bool runFrame();
// Puts the frame drawn on screen (flush and swap) and readies the back
// buffer for the next: the bars beside a boxed picture cleared black again.
void showFrame();
// One black frame, music stopped, SDL shut down.
void shutDown();
// The start of both players: standard output line by line, the display of
// the options' size with its GL state, the input. False, with the cause on
// standard error, when no display opens.
bool openPlayerWindow(Uint32 videoFlags, const PlayerOptions& options);

// The options that reach the music: --no-sound (no device; the silent
// renderer plays the module so its values still come) and --audio-delay.
// Before the show is read, which starts the sound system.
void useSoundOptions(const PlayerOptions& options);

// The whole program: start-up, frame loop until a quit or the show's end
// (paced to the frame cap the options ask for), shutdown. Returns the exit
// status.
int runPlayer(Uint32 videoFlags, const PlayerOptions& options);
