#include "shell/SetupScreen.h"

#include <GL/gl.h>
#include <X11/Xlib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "scene/ScreenSpace.h"

namespace {

// --- choices ----------------------------------------------------------------

std::string sizeText(DisplayMode size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::string modeText(const ModeChoice& choice)
{
    if (!choice.desktop)
        return sizeText(choice.size);
    return choice.size.width > 0 ? "desktop (" + sizeText(choice.size) + ")" : "desktop";
}

std::string onOff(bool on)
{
    return on ? "on" : "off";
}

std::string millisecondsText(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g ms", ms);
    return text;
}

long area(DisplayMode size)
{
    return long(size.width) * size.height;
}

// Adds a size to the choices in its place, largest first, unless it is there.
void addSize(std::vector<ModeChoice>& modes, DisplayMode size)
{
    const ModeChoice choice{false, size};
    if (size.width <= 0 || size.height <= 0 ||
        std::find(modes.begin(), modes.end(), choice) != modes.end())
        return;
    auto place = std::find_if(modes.begin(), modes.end(), [&](const ModeChoice& other) {
        return !other.desktop && area(other.size) < area(size);
    });
    modes.insert(place, choice);
}

// The desktop's own mode, then what the display offers; a display that
// names no modes takes any size, of which its own and the show's are offered.
std::vector<ModeChoice> modeChoices(const std::vector<DisplayMode>& offered, DisplayMode desktop)
{
    std::vector<ModeChoice> modes = {{true, desktop}};
    for (const DisplayMode& size : offered)
        addSize(modes, size);
    if (offered.empty()) {
        addSize(modes, desktop);
        addSize(modes, {800, 600});
    }
    return modes;
}

ModeChoice givenMode(const PlayerOptions& options)
{
    if (options.desktopMode)
        return {true, {}};
    return {false, {options.width, options.height}};
}

// Left or Right as -1 or 1; 0 for any other key.
int direction(SDLKey key)
{
    return key == SDLK_LEFT ? -1 : key == SDLK_RIGHT ? 1 : 0;
}

}  // namespace

SetupScreen::SetupScreen(const PlayerOptions& options, const std::vector<DisplayMode>& offered,
                         DisplayMode desktop)
    : given(options),
      modes(modeChoices(offered, desktop)),
      fullScreen(options.fullScreen),
      vsync(options.vsync),
      sound(options.sound),
      audioDelayMs(options.audioDelayMs)
{
    // The command line's size is offered even when the display names it not:
    // a window takes any size.
    const ModeChoice opening = givenMode(options);
    if (!opening.desktop)
        addSize(modes, opening.size);
    openingMode = size_t(std::find(modes.begin(), modes.end(), opening) - modes.begin());
    mode = openingMode;
}

SetupAnswer SetupScreen::pressKey(SDLKey key)
{
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return SetupAnswer::start;
    case SDLK_ESCAPE:
        return SetupAnswer::quit;
    case SDLK_UP:
        selected = (selected + rowCount - 1) % rowCount;
        break;
    case SDLK_DOWN:
        selected = (selected + 1) % rowCount;
        break;
    default:
        changeValue(direction(key));
        break;
    }
    return SetupAnswer::choosing;
}

void SetupScreen::changeValue(int step)
{
    if (step == 0)
        return;
    switch (selected) {
    case modeRow:
        mode = (step > 0 ? mode + 1 : mode + modes.size() - 1) % modes.size();
        break;
    case shownInRow:
        fullScreen = !fullScreen;
        break;
    case vsyncRow:
        vsync = !vsync;
        break;
    case soundRow:
        sound = !sound;
        break;
    case audioDelayRow:
        stepAudioDelay(step);
        break;
    }
}

// To the next whole step in that direction, within the range; a delay the
// command line gave beyond an end comes back to that end on the way in.
void SetupScreen::stepAudioDelay(int step)
{
    if ((step > 0 && audioDelayMs >= highestAudioDelayMs) ||
        (step < 0 && audioDelayMs <= lowestAudioDelayMs))
        return;
    const double steps = audioDelayMs / audioDelayStepMs;
    const double nextStep = step > 0 ? std::floor(steps) + 1 : std::ceil(steps) - 1;
    const double next = nextStep * audioDelayStepMs;
    audioDelayMs = std::clamp(next, double(lowestAudioDelayMs), double(highestAudioDelayMs));
}

std::string SetupScreen::rowName(int row)
{
    static const char* const names[rowCount] = {"display mode", "show in", "vsync", "sound",
                                                "audio delay"};
    return row >= 0 && row < rowCount ? names[row] : "";
}

std::string SetupScreen::rowValue(int row) const
{
    switch (row) {
    case modeRow:
        return modeText(modes[mode]);
    case shownInRow:
        return fullScreen ? "full screen" : "a window";
    case vsyncRow:
        return onOff(vsync);
    case soundRow:
        return onOff(sound);
    case audioDelayRow:
        return millisecondsText(audioDelayMs);
    }
    return "";
}

PlayerOptions SetupScreen::chosenOptions() const
{
    PlayerOptions chosen = given;
    chosen.fullScreen = fullScreen;
    chosen.vsync = vsync;
    chosen.sound = sound;
    chosen.audioDelayMs = audioDelayMs;
    if (mode != openingMode) {
        chosen.desktopMode = modes[mode].desktop;
        if (!chosen.desktopMode) {
            chosen.width = modes[mode].size.width;
            chosen.height = modes[mode].size.height;
        }
        chosen.sizeChosen = true;
    }
    return chosen;
}

std::string SetupScreen::summary() const
{
    return rowValue(modeRow) + (fullScreen ? " full screen" : " window") + ", vsync " +
           onOff(vsync) + ", sound " + onOff(sound) + ", audio delay " +
           millisecondsText(audioDelayMs);
}

// --- drawing ----------------------------------------------------------------

namespace {

// Laid out in the pixels of an 800 x 600 window, stretched to any other.
constexpr int layoutWidth = 800;
constexpr int layoutHeight = 600;
constexpr int titleTop = 56;
constexpr int titleScale = 4;
constexpr int rowLeft = 40;
constexpr int rowRight = 760;
constexpr int firstRowTop = 150;
constexpr int rowHeight = 56;
constexpr int rowGap = 8;
constexpr int namePadding = 20;
constexpr int valueLeft = 320;
constexpr int textScale = 3;
constexpr int smallScale = 2;
constexpr int capitalsHigh = 7;  // dots from a capital's top to the baseline

constexpr HudColour backgroundColour{0.05f, 0.06f, 0.09f, 1.0f};
constexpr HudColour bandColour{0.12f, 0.14f, 0.20f, 1.0f};
constexpr HudColour chosenBandColour{0.22f, 0.38f, 0.72f, 1.0f};
constexpr HudColour nameColour{1.0f, 1.0f, 1.0f, 1.0f};
constexpr HudColour valueColour{0.8f, 0.8f, 0.8f, 1.0f};
constexpr HudColour chosenValueColour{1.0f, 0.85f, 0.2f, 1.0f};
constexpr HudColour keysColour{0.6f, 0.65f, 0.75f, 1.0f};

// The whole viewport cleared, layout pixels with y down, plain untextured
// quads; endWindowPixels puts the caller's state back.
void beginScreenState(GLfloat savedColour[4])
{
    beginWindowPixels(layoutWidth, layoutHeight, savedColour);
    glDisable(GL_BLEND);
    glClearColor(backgroundColour.red, backgroundColour.green, backgroundColour.blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The larger size when the text fits in `room` pixels, else the smaller.
int scaleToFit(const std::string& text, int room)
{
    return HudFont::textWidth(text, textScale) <= room ? textScale : smallScale;
}

}  // namespace

SetupRowBox setupRowBox(int row)
{
    const int top = firstRowTop + row * (rowHeight + rowGap);
    return {rowLeft, top, rowRight, top + rowHeight};
}

void SetupScreenDrawing::draw(const SetupScreen& screen)
{
    GLfloat savedColour[4];
    beginScreenState(savedColour);
    font.drawText(rowLeft, titleTop, "Kestova - set-up", titleScale, nameColour);
    for (int row = 0; row < SetupScreen::rowCount; ++row)
        drawRow(screen, row);
    const int keysTop = setupRowBox(SetupScreen::rowCount).top + rowGap;
    font.drawText(rowLeft, keysTop, "Up/Down choose a row, Left/Right change it", smallScale,
                  keysColour);
    font.drawText(rowLeft, keysTop + HudFont::lineHeight(smallScale) + rowGap,
                  "Return starts the show, Escape quits", smallScale, keysColour);
    endWindowPixels(savedColour);
}

void SetupScreenDrawing::drawRow(const SetupScreen& screen, int row)
{
    const SetupRowBox box = setupRowBox(row);
    const bool chosen = row == screen.selectedRow();
    fillHudRect(box.left, box.top, box.right, box.bottom, chosen ? chosenBandColour : bandColour);
    const std::string value = chosen ? "< " + screen.rowValue(row) + " >" : screen.rowValue(row);
    const int valueScale = scaleToFit(value, box.right - namePadding - (box.left + valueLeft));
    font.drawText(box.left + namePadding, box.top + (rowHeight - capitalsHigh * textScale) / 2,
                  SetupScreen::rowName(row), textScale, nameColour);
    font.drawText(box.left + valueLeft, box.top + (rowHeight - capitalsHigh * valueScale) / 2,
                  value, valueScale, chosen ? chosenValueColour : valueColour);
}

// --- the screen before the show ----------------------------------------------

bool setupScreenWanted(const PlayerOptions& options, int optionCount, size_t offeredModeCount)
{
    return options.setup || (options.party && optionCount == 1 && offeredModeCount > 1);
}

namespace {

// Keys until Return or Escape; closing the window quits as Escape does.
SetupAnswer askUntilAnswered(SetupScreen& screen)
{
    SetupScreenDrawing drawing;
    SetupAnswer answer = SetupAnswer::choosing;
    bool redraw = true;
    while (answer == SetupAnswer::choosing) {
        if (redraw) {
            drawing.draw(screen);
            glFlush();
            SDL_GL_SwapBuffers();
        }
        SDL_Event event{};
        if (!SDL_WaitEvent(&event))
            answer = SetupAnswer::quit;
        else if (event.type == SDL_KEYDOWN)
            answer = screen.pressKey(event.key.keysym.sym);
        else if (event.type == SDL_QUIT)
            answer = SetupAnswer::quit;
        redraw = event.type == SDL_KEYDOWN || event.type == SDL_VIDEOEXPOSE;
    }
    drawing.release();
    return answer;
}

// A plain window, whatever the program's own video flags: the display's mode
// is not changed before the organiser has picked one, so the player finds
// the desktop as it would without the set-up screen.
bool openSetupWindow()
{
    SDL_WM_SetCaption("Kestova set-up", nullptr);
    return SDL_SetVideoMode(layoutWidth, layoutHeight, 32, SDL_OPENGL) != nullptr;
}

// What the set-up screen's process hands back: how it ended and, when the
// show is to play after it, the choices. Plain values, written whole through
// a pipe between two copies of the same program.
struct SetupReply {
    SetupOutcome outcome = SetupOutcome::noDisplay;
    bool shown = false;  // false: the screen was not wanted
    int width = 0;
    int height = 0;
    bool desktopMode = false;
    bool sizeChosen = false;
    bool fullScreen = false;
    bool vsync = false;
    bool sound = true;
    double audioDelayMs = 0.0;
};

// The fields the screen chooses, from the player's options into the reply
// that crosses the pipe, and from the reply back into the options.
template <typename From, typename To>
void copyChoices(const From& from, To& to)
{
    to.width = from.width;
    to.height = from.height;
    to.desktopMode = from.desktopMode;
    to.sizeChosen = from.sizeChosen;
    to.fullScreen = from.fullScreen;
    to.vsync = from.vsync;
    to.sound = from.sound;
    to.audioDelayMs = from.audioDelayMs;
}

SetupReply replyOf(SetupOutcome outcome, const PlayerOptions& chosen)
{
    SetupReply reply;
    reply.outcome = outcome;
    reply.shown = true;
    copyChoices(chosen, reply);
    return reply;
}

// The screen, when it is wanted, from SDL's start to its end.
SetupReply setUpInThisProcess(const PlayerOptions& options, int optionCount)
{
    // The modes are listed before any is set, while the desktop is as it is;
    // without a display there are none.
    const bool videoUp = SDL_Init(SDL_INIT_VIDEO) == 0;
    const std::vector<DisplayMode> offered = videoUp ? offeredModes() : std::vector<DisplayMode>();
    SetupReply reply;
    if (!setupScreenWanted(options, optionCount, offered.size())) {
        reply.outcome = SetupOutcome::play;
    } else if (!videoUp || !openSetupWindow()) {
        std::fprintf(stderr, "Couldn't set GL mode: %s\n", SDL_GetError());
    } else {
        SetupScreen screen(options, offered, desktopMode());
        const bool starts = askUntilAnswered(screen) == SetupAnswer::start;
        reply = replyOf(starts ? SetupOutcome::play : SetupOutcome::quit, screen.chosenOptions());
        if (starts)
            std::fprintf(stderr, "set-up: %s\n", screen.summary().c_str());
    }
    SDL_Quit();
    return reply;
}

bool writeWhole(int fd, const SetupReply& reply)
{
    return write(fd, &reply, sizeof reply) == ssize_t(sizeof reply);
}

bool readWhole(int fd, SetupReply& reply)
{
    char* into = reinterpret_cast<char*>(&reply);
    size_t got = 0;
    while (got < sizeof reply) {
        const ssize_t n = read(fd, into + got, sizeof reply - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

pid_t forkForSetup()
{
    // What is buffered would otherwise be written twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    return fork();
}

// The set-up screen's process may be the X server's only client. A server
// started for the show alone (xinit, a bare Xvfb) resets when its last
// client leaves, and a player that connects during the reset finds no
// display. So the player holds a connection of its own from before that
// process starts to its end.
void holdDisplayServer()
{
    static Display* const held = XOpenDisplay(nullptr);
    (void)held;
}

}  // namespace

// The screen runs in a child process: the player then starts SDL and the GL
// driver in a process that never had them, exactly as without the screen. A
// second start of the software GL driver in one process, after SDL_Quit, was
// seen to hang the player's first buffer swap in one run of three under Xvfb.
SetupOutcome offerSetupScreen(PlayerOptions& options, int optionCount)
{
    if (!options.setup && !options.party)
        return SetupOutcome::play;
    holdDisplayServer();
    int ends[2];
    const pid_t child = pipe(ends) == 0 ? forkForSetup() : -1;
    if (child < 0) {
        std::fprintf(stderr, "Couldn't start the set-up screen: %s\n", std::strerror(errno));
        return SetupOutcome::noDisplay;
    }
    if (child == 0) {
        close(ends[0]);
        _exit(writeWhole(ends[1], setUpInThisProcess(options, optionCount)) ? 0 : 1);
    }
    close(ends[1]);
    SetupReply reply;
    const bool answered = readWhole(ends[0], reply);
    close(ends[0]);
    waitpid(child, nullptr, 0);
    if (!answered)
        return SetupOutcome::noDisplay;  // the screen's process said why, or was killed
    if (reply.shown && reply.outcome == SetupOutcome::play)
        copyChoices(reply, options);
    return reply.outcome;
}
