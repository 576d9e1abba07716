/*
 * Drives the setup screen with key presses passed straight to it, so no window or event queue is
 * needed. Each case turns a command line into PlayerOptions, opens a SetupScreen on them with a
 * list of modes and a desktop size, presses its keys, and then compares the rows, the summary or
 * the options handed back. The screen keeps its selected row and values between presses, so the
 * order of the keys matters and each case gets a screen of its own. The last test asks separately
 * when the screen should come up at all.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "shell/DisplayModes.h"
#include "shell/PlayerOptions.h"
#include "shell/SetupScreen.h"

namespace {

// Listed from large to small. The mode row runs through the desktop entry, then these, then back
// to the desktop, so from 800x600 Left gives 1280x720 and Right gives the desktop.
const std::vector<DisplayMode> threeModes = {{1920, 1080}, {1280, 720}, {800, 600}};
const DisplayMode wideDesktop{1920, 1080};

// Parses the arguments as the player would get them. The list is taken by value, so putting the
// program's name in front leaves the caller's case unchanged. A parse error is reported as a
// failure, but the options are still returned.
PlayerOptions optionsOf(std::vector<const char*> arguments, PlayerKind kind = PlayerKind::windowed)
{
    arguments.insert(arguments.begin(), "demo_windowed");
    PlayerOptions options;
    // Set before parsing, so the kind gives the starting value and the arguments are read on top
    // of it.
    options.fullScreen = kind == PlayerKind::fullscreen;
    std::string error;
    EXPECT_TRUE(parsePlayerArguments(int(arguments.size()), arguments.data(), options, error, kind))
        << error;
    return options;
}

// The last answer after pressing `keys` in turn.
SetupAnswer pressAll(SetupScreen& screen, const std::vector<SDLKey>& keys)
{
    // With no keys this is the answer, as the "nothing" case expects. Otherwise the answer of the
    // last key counts, and an earlier start or quit does not stop the pressing.
    SetupAnswer answer = SetupAnswer::choosing;
    for (SDLKey key : keys)
        answer = screen.pressKey(key);
    return answer;
}

// The keys in `before` come first: Left three times after {SDLK_UP} gives Up, Left, Left, Left,
// which picks the delay row and then lowers it.
std::vector<SDLKey> pressedTimes(SDLKey key, int times, std::vector<SDLKey> before = {})
{
    before.insert(before.end(), size_t(times), key);
    return before;
}

struct KeysCase {
    const char* what;
    std::vector<SDLKey> keys;
    SetupAnswer answer;
    std::string summary;  // the choices after the keys
};

// The screen opens on demo_windowed's defaults, on a display of three modes.
TEST(SetupScreen, KeysPickRowsAndChangeTheirValues)
{
    // The five rows are mode, window or full screen, vsync, sound and delay, and the selection
    // wraps at both ends, so two Ups from the top reach sound. Five Lefts on the four modes go
    // once around and one further: 1280, 1920, desktop, 800, 1280. The delay moves by 5 ms: 150
    // presses would make 750 but stop at 500, and 60 the other way would make -300 but stop at
    // -200.
    const std::vector<KeysCase> cases = {
        {"nothing", {}, SetupAnswer::choosing,
         "800x600 window, vsync off, sound on, audio delay 0 ms"},
        {"Return starts", {SDLK_RETURN}, SetupAnswer::start,
         "800x600 window, vsync off, sound on, audio delay 0 ms"},
        {"keypad Enter starts", {SDLK_KP_ENTER}, SetupAnswer::start,
         "800x600 window, vsync off, sound on, audio delay 0 ms"},
        {"Escape quits", {SDLK_DOWN, SDLK_RIGHT, SDLK_ESCAPE}, SetupAnswer::quit,
         "800x600 full screen, vsync off, sound on, audio delay 0 ms"},
        {"a larger mode", {SDLK_LEFT}, SetupAnswer::choosing,
         "1280x720 window, vsync off, sound on, audio delay 0 ms"},
        {"past the smallest mode to the desktop", {SDLK_RIGHT}, SetupAnswer::choosing,
         "desktop (1920x1080) window, vsync off, sound on, audio delay 0 ms"},
        {"Left past the desktop to the smallest", pressedTimes(SDLK_LEFT, 5), SetupAnswer::choosing,
         "1280x720 window, vsync off, sound on, audio delay 0 ms"},
        {"full screen", {SDLK_DOWN, SDLK_RIGHT}, SetupAnswer::choosing,
         "800x600 full screen, vsync off, sound on, audio delay 0 ms"},
        {"full screen and back", {SDLK_DOWN, SDLK_RIGHT, SDLK_LEFT}, SetupAnswer::choosing,
         "800x600 window, vsync off, sound on, audio delay 0 ms"},
        {"vsync", {SDLK_DOWN, SDLK_DOWN, SDLK_LEFT}, SetupAnswer::choosing,
         "800x600 window, vsync on, sound on, audio delay 0 ms"},
        {"sound", {SDLK_UP, SDLK_UP, SDLK_RIGHT}, SetupAnswer::choosing,
         "800x600 window, vsync off, sound off, audio delay 0 ms"},
        {"Up from the first row to the delay", {SDLK_UP, SDLK_RIGHT}, SetupAnswer::choosing,
         "800x600 window, vsync off, sound on, audio delay 5 ms"},
        {"a delay below zero", pressedTimes(SDLK_LEFT, 3, {SDLK_UP}), SetupAnswer::choosing,
         "800x600 window, vsync off, sound on, audio delay -15 ms"},
        {"the delay stops at its top", pressedTimes(SDLK_RIGHT, 150, {SDLK_UP}),
         SetupAnswer::choosing, "800x600 window, vsync off, sound on, audio delay 500 ms"},
        {"the delay stops at its bottom", pressedTimes(SDLK_LEFT, 60, {SDLK_UP}),
         SetupAnswer::choosing, "800x600 window, vsync off, sound on, audio delay -200 ms"},
        {"Down from the last row to the first", pressedTimes(SDLK_DOWN, 5),
         SetupAnswer::choosing, "800x600 window, vsync off, sound on, audio delay 0 ms"},
        {"other keys do nothing", {SDLK_SPACE, SDLK_a, SDLK_F1, SDLK_1}, SetupAnswer::choosing,
         "800x600 window, vsync off, sound on, audio delay 0 ms"},
    };
    for (const KeysCase& c : cases) {
        SetupScreen screen(optionsOf({}), threeModes, wideDesktop);
        EXPECT_EQ(pressAll(screen, c.keys), c.answer) << c.what;
        EXPECT_EQ(screen.summary(), c.summary) << c.what;
    }
    // The summary does not tell which row is selected, so the wrapping is also checked directly:
    // six Downs over five rows end on row 1.
    SetupScreen screen(optionsOf({}), threeModes, wideDesktop);
    EXPECT_EQ(pressAll(screen, pressedTimes(SDLK_DOWN, 6)), SetupAnswer::choosing);
    EXPECT_EQ(screen.selectedRow(), SetupScreen::shownInRow);
    // Goes on with the same screen: from row 1 up to row 0, then around to the last row.
    EXPECT_EQ(pressAll(screen, {SDLK_UP, SDLK_UP}), SetupAnswer::choosing);
    EXPECT_EQ(screen.selectedRow(), SetupScreen::audioDelayRow);
}

// The values stand in row order and are indexed by row number, so each case needs as many as the
// screen has rows.
struct OpeningCase {
    std::vector<const char*> arguments;
    PlayerKind kind;
    std::vector<std::string> values;  // each row's value as the screen opens
};

TEST(SetupScreen, OpensOnTheCommandLinesValues)
{
    // --party alone brings the desktop mode and vsync, but a mode named on the command line wins
    // over the desktop even when it comes before --party. A size that the display does not list
    // and a delay between two steps are shown as given, not moved to the nearest choice.
    const std::vector<OpeningCase> cases = {
        {{}, PlayerKind::windowed, {"800x600", "a window", "off", "on", "0 ms"}},
        {{}, PlayerKind::fullscreen, {"800x600", "full screen", "off", "on", "0 ms"}},
        {{"--party"}, PlayerKind::fullscreen,
         {"desktop (1920x1080)", "full screen", "on", "on", "0 ms"}},
        {{"--mode", "1280x720", "--party"}, PlayerKind::fullscreen,
         {"1280x720", "full screen", "on", "on", "0 ms"}},
        {{"--size", "1000x700", "--no-sound", "--vsync", "--audio-delay", "-42.5"},
         PlayerKind::windowed, {"1000x700", "a window", "on", "off", "-42.5 ms"}},
    };
    for (const OpeningCase& c : cases) {
        SetupScreen screen(optionsOf(c.arguments, c.kind), threeModes, wideDesktop);
        for (int row = 0; row < SetupScreen::rowCount; ++row)
            EXPECT_EQ(screen.rowValue(row), c.values[size_t(row)])
                << (c.arguments.empty() ? "(none)" : c.arguments[0]) << " "
                << SetupScreen::rowName(row);
        // Whatever the command line set, the screen opens on the first row.
        EXPECT_EQ(screen.selectedRow(), SetupScreen::modeRow);
    }
}

struct ModeListCase {
    const char* what;
    std::vector<DisplayMode> offered;
    DisplayMode desktop;
    std::vector<const char*> arguments;
    std::vector<std::string> modes;  // the mode row's values, from where it opens on
};

TEST(SetupScreen, OffersTheDisplaysModesAndItsDesktop)
{
    // 800x600 is offered even where the display does not list it, and it is not listed twice when
    // the desktop has that size. A size from the command line takes its place by size: 1000x700
    // comes after 1280x720 and before 800x600. A desktop of 0x0 is shown without a size.
    const std::vector<ModeListCase> cases = {
        {"the display's modes", threeModes, wideDesktop, {},
         {"800x600", "desktop (1920x1080)", "1920x1080", "1280x720"}},
        {"none listed: the desktop's size and the show's", {}, {1024, 768}, {},
         {"800x600", "desktop (1024x768)", "1024x768"}},
        {"none listed, a desktop of the show's size", {}, {800, 600}, {},
         {"800x600", "desktop (800x600)"}},
        {"the command line's size among them", threeModes, wideDesktop, {"--size", "1000x700"},
         {"1000x700", "800x600", "desktop (1920x1080)", "1920x1080", "1280x720"}},
        {"no 800x600 offered", {{1920, 1080}, {1024, 768}}, wideDesktop, {},
         {"800x600", "desktop (1920x1080)", "1920x1080", "1024x768"}},
        {"no size known", {}, {0, 0}, {}, {"800x600", "desktop"}},
    };
    for (const ModeListCase& c : cases) {
        SetupScreen screen(optionsOf(c.arguments), c.offered, c.desktop);
        std::vector<std::string> modes;
        // One Right for each expected mode makes exactly one full turn.
        for (size_t i = 0; i < c.modes.size(); ++i) {
            modes.push_back(screen.rowValue(SetupScreen::modeRow));
            screen.pressKey(SDLK_RIGHT);
        }
        EXPECT_EQ(modes, c.modes) << c.what;
        // If the screen offered one mode more than expected, the values read so far could still
        // match, but the row would not be back at its start.
        EXPECT_EQ(screen.rowValue(SetupScreen::modeRow), c.modes[0]) << c.what << ": wraps";
    }
}

// The last fields are what the chosen options should hold after the keys.
struct ChosenCase {
    const char* what;
    std::vector<const char*> arguments;
    std::vector<SDLKey> keys;
    int width, height;
    bool desktopMode, sizeChosen, fullScreen, vsync, sound;
    double audioDelayMs;
};

TEST(SetupScreen, HandsTheChoicesToThePlayer)
{
    using K = std::vector<SDLKey>;
    // Choosing the desktop sets its flag and leaves width and height at 800x600. Delay steps go to
    // multiples of 5, so 12.5 becomes 15 or 10. A delay of 1000 is still above the top after
    // Right, and the Left then brings it to 500; had Right already done so, Left would have given
    // 495.
    const std::vector<ChosenCase> cases = {
        {"nothing changed", {}, {}, 800, 600, false, false, false, false, true, 0.0},
        {"a mode", {}, {SDLK_LEFT}, 1280, 720, false, true, false, false, true, 0.0},
        {"the desktop", {}, {SDLK_RIGHT}, 800, 600, true, true, false, false, true, 0.0},
        {"away from the desktop", {"--party"}, {SDLK_LEFT}, 800, 600, false, true, false, true,
         true, 0.0},
        {"a mode and back", {"--size", "1000x700"}, {SDLK_LEFT, SDLK_RIGHT}, 1000, 700, false, true,
         false, false, true, 0.0},
        {"full screen, no vsync, no sound", {"--vsync"},
         K{SDLK_DOWN, SDLK_RIGHT, SDLK_DOWN, SDLK_RIGHT, SDLK_DOWN, SDLK_RIGHT}, 800, 600, false,
         false, true, false, false, 0.0},
        {"a delay beyond the top comes to the top", {"--audio-delay", "1000"},
         {SDLK_UP, SDLK_RIGHT, SDLK_LEFT}, 800, 600, false, false, false, false, true, 500.0},
        {"a delay between steps goes to the next", {"--audio-delay", "12.5"},
         {SDLK_UP, SDLK_RIGHT}, 800, 600, false, false, false, false, true, 15.0},
        {"and back to the one before", {"--audio-delay", "12.5"}, {SDLK_UP, SDLK_LEFT}, 800, 600,
         false, false, false, false, true, 10.0},
    };
    for (const ChosenCase& c : cases) {
        // Kept beside the screen to compare with the options that have no row.
        const PlayerOptions given = optionsOf(c.arguments);
        SetupScreen screen(given, threeModes, wideDesktop);
        pressAll(screen, c.keys);
        const PlayerOptions chosen = screen.chosenOptions();
        EXPECT_EQ(chosen.width, c.width) << c.what;
        EXPECT_EQ(chosen.height, c.height) << c.what;
        EXPECT_EQ(chosen.desktopMode, c.desktopMode) << c.what;
        // A size that the command line chose stays chosen whatever the keys do, so its flag is
        // joined with the one the case expects.
        EXPECT_EQ(chosen.sizeChosen, c.sizeChosen || given.sizeChosen) << c.what;
        EXPECT_EQ(chosen.fullScreen, c.fullScreen) << c.what;
        EXPECT_EQ(chosen.vsync, c.vsync) << c.what;
        EXPECT_EQ(chosen.sound, c.sound) << c.what;
        EXPECT_DOUBLE_EQ(chosen.audioDelayMs, c.audioDelayMs) << c.what;
        // What the screen does not show stays as the command line gave it.
        EXPECT_EQ(chosen.capAtRefresh, given.capAtRefresh) << c.what;
        EXPECT_EQ(chosen.party, given.party) << c.what;
        EXPECT_EQ(chosen.setup, given.setup) << c.what;
    }
}

// offeredModes is how many modes the display has to choose from, and wanted is whether the screen
// should come up.
struct WantedCase {
    std::vector<const char*> arguments;
    size_t offeredModes;
    bool wanted;
};

TEST(SetupScreen, ComesForSetupOrAPartyOnADisplayOfSeveralModes)
{
    // --setup brings the screen up even with no mode or a single one. --party does so only with
    // more than one mode to choose from, and not when an option such as --vsync already says how
    // to play.
    const std::vector<WantedCase> cases = {
        {{}, 5, false},
        {{"--setup"}, 0, true},
        {{"--setup", "--party"}, 1, true},
        {{"--party"}, 5, true},
        {{"--party"}, 1, false},
        {{"--party"}, 0, false},
        {{"--party", "--vsync"}, 5, false},
        // --show says where the show is, not how it plays: --party is still alone.
        {{"--show", "show", "--party"}, 5, true},
        {{"--party", "--show", "show", "--show", "other"}, 5, true},
        {{"--author"}, 5, false},
    };
    for (const WantedCase& c : cases)
        EXPECT_EQ(setupScreenWanted(optionsOf(c.arguments), optionsOf(c.arguments).optionsGiven,
                                    c.offeredModes),
                  c.wanted)
            << (c.arguments.empty() ? "(none)" : c.arguments[0]) << " " << c.arguments.size()
            << " options, " << c.offeredModes << " modes";
}

}  // namespace
