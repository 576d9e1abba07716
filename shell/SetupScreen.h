#pragma once

#include <SDL.h>

#include <cstddef>
#include <string>
#include <vector>

#include "assets/HudFont.h"
#include "shell/DisplayModes.h"
#include "shell/PlayerOptions.h"

// What the set-up screen's keys come to: still choosing, start the show with
// the choices, or quit without playing.
enum class SetupAnswer { choosing, start, quit };

// A display mode to choose: the desktop's own (kept as it is), or a size.
struct ModeChoice {
    bool desktop = false;
    DisplayMode size;  // for the desktop its size, when the display told it

    bool operator==(const ModeChoice& other) const
    {
        return desktop == other.desktop && (desktop || size == other.size);
    }
};

// The set-up screen's choices and keys, without a display: a party organiser
// picks the display mode, window or full screen, vsync, sound and the audio
// delay for this run before the show starts. Up/Down pick a row (wrapping),
// Left/Right change its value (modes wrap, switches toggle, the delay stops
// at its ends), Return starts and Escape quits. Nothing is saved: the choices
// are this run's.
class SetupScreen {
public:
    enum Row { modeRow, shownInRow, vsyncRow, soundRow, audioDelayRow, rowCount };

    static constexpr int audioDelayStepMs = 5;
    static constexpr int lowestAudioDelayMs = -200;
    static constexpr int highestAudioDelayMs = 500;

    // Opens on `given`'s values. `offered` are the display's full-screen
    // modes, largest first (none when it names none: then the desktop's size
    // and 800 x 600 are offered); `desktop` is its own mode as it is.
    SetupScreen(const PlayerOptions& given, const std::vector<DisplayMode>& offered,
                DisplayMode desktop);

    SetupAnswer pressKey(SDLKey key);

    int selectedRow() const { return selected; }
    // "display mode", "show in", ...
    static std::string rowName(int row);
    // The row's value as the screen shows it: "1280x720", "full screen", "on", "-15 ms".
    std::string rowValue(int row) const;
    // `given` with the choices made: the video flags' full screen, vsync,
    // sound and audio delay always, the size or desktop mode only when the
    // mode row was moved off the one it opened on.
    PlayerOptions chosenOptions() const;
    // One line of the choices: "1280x720 full screen, vsync on, sound off, audio delay 40 ms".
    std::string summary() const;

private:
    void changeValue(int direction);
    void stepAudioDelay(int direction);

    PlayerOptions given;
    std::vector<ModeChoice> modes;  // the desktop's first, then sizes largest first
    size_t openingMode = 0;
    size_t mode = 0;
    bool fullScreen = false;
    bool vsync = false;
    bool sound = true;
    double audioDelayMs = 0.0;
    int selected = modeRow;
};

// Where the set-up screen draws in its window, in pixels from the top-left
// corner: one band per row, the chosen row's filled.
struct SetupRowBox {
    int left, top, right, bottom;
};
SetupRowBox setupRowBox(int row);

// Draws a SetupScreen over the whole current viewport (800 x 600 is what it
// is laid out for): a title, a band per row with its name and value, the
// chosen row's band lit, and the keys below.
class SetupScreenDrawing {
public:
    void draw(const SetupScreen& screen);
    // Frees the font's texture while the GL context is there.
    void release() { font.release(); }

private:
    void drawRow(const SetupScreen& screen, int row);

    HudFont font;
};

// Whether the set-up screen comes before the show: asked for with --setup, or
// --party given alone on a display that offers several modes to choose from.
bool setupScreenWanted(const PlayerOptions& options, int optionCount, size_t offeredModeCount);

// What came of the set-up screen for the program's entry.
enum class SetupOutcome { play, quit, noDisplay };

// Shows the set-up screen when it is wanted (`optionCount` options on the
// command line), in a plain window of a child process of its own, and fills
// `options` with the choices when Return starts the show; they are said in
// one line on standard error. The player then opens its display in a process
// where SDL never ran, as without the screen. Without --setup or --party
// nothing is started.
SetupOutcome offerSetupScreen(PlayerOptions& options, int optionCount);
