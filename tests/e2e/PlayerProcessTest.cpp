#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Polling.h"
#include "support/ShownPlayer.h"
#include "support/TestFiles.h"
#include "support/VirtualDisplay.h"
#include "support/WindowClose.h"

namespace {

// The player's X window, found by its title (in authoring mode followed by
// the show's time); empty if there is none.
std::string findWindow(const VirtualDisplay& display)
{
    return commandOutput(
        display.command("xdotool search --name '^Kestova( |$)' 2>/dev/null | tail -n 1"));
}

// Presses and releases a key in the window. Sent to the window itself:
// without a window manager, keys typed into the display in general never
// reach it. A key that ends the player makes the release fail, as its
// window is gone by then: only other keys report failure.
bool sendKey(const VirtualDisplay& display, const std::string& window, const std::string& key)
{
    const std::string command =
        display.command("xdotool key --window " + window + " " + key + " 2>/dev/null");
    return std::system(command.c_str()) == 0;
}

// Runs `xdotool COMMAND --window WINDOW KEYS` (keydown, keyup or key);
// true when it succeeded. A key command types its keys a millisecond apart.
bool xdotool(const VirtualDisplay& display, const std::string& command, const std::string& window,
             const std::string& keys)
{
    const std::string delay = command == "key" ? " --delay 1" : "";
    const std::string line = display.command("xdotool " + command + delay + " --window " + window +
                                              " " + keys + " 2>/dev/null");
    return std::system(line.c_str()) == 0;
}

// The window's title: in authoring mode "Kestova - frame N, S s, STATE".
std::string windowTitle(const VirtualDisplay& display, const std::string& window)
{
    return commandOutput(display.command("xdotool getwindowname " + window + " 2>/dev/null"));
}

// The frame an authoring player's title shows; -1 when it shows none.
long long titleFrame(const std::string& title)
{
    long long frame = -1;
    const size_t at = title.find("frame ");
    if (at != std::string::npos)
        std::sscanf(title.c_str() + at, "frame %lld", &frame);
    return frame;
}

// One pixel of the window, read through a screenshot; -1s when unreadable.
struct WindowPixel {
    int r = -1, g = -1, b = -1;
    bool near(int er, int eg, int eb) const
    {
        return std::abs(r - er) <= 2 && std::abs(g - eg) <= 2 && std::abs(b - eb) <= 2;
    }
};

WindowPixel windowPixel(const VirtualDisplay& display, const std::string& window, int x, int y)
{
    const std::string text = commandOutput(
        display.command("xwd -silent -id " + window) + " 2>/dev/null | convert xwd:- -crop 1x1+" +
        std::to_string(x) + "+" + std::to_string(y) + " -depth 8 txt:- 2>/dev/null | tail -n 1");
    WindowPixel pixel;
    const size_t open = text.find('(');
    if (open != std::string::npos)
        std::sscanf(text.c_str() + open, "(%d,%d,%d", &pixel.r, &pixel.g, &pixel.b);
    return pixel;
}

// Waits until the player's window shows the frame clear colour (0.7, 0,
// 0.5): the frame loop runs and the opening fade is over. Returns the
// window, or an empty text. The window is looked up again each time, since
// SDL replaces the first one it makes while it sets the video mode.
std::string waitForRunningShow(const VirtualDisplay& display)
{
    std::string window;
    const bool running = pollUntil([&] {
        window = findWindow(display);
        return !window.empty() && windowPixel(display, window, 400, 300).near(178, 0, 128);
    });
    return running ? window : std::string();
}

class PlayerProcessTest : public ::testing::Test {
protected:
    // Two scenes; the first has a hidden cube in front of the camera that
    // sync list 0 and 8 show and list 1 hides. F2's scratch script has none.
    void writeShow()
    {
        dir.write("data/globals.ksc",
                  "new scene data\\one.ksc one\n"
                  "new scene data\\two.ksc two\n"
                  "scenes one two\n");
        dir.write("data/materials.ksc",
                  "white,data\\blue.tga,GL_REPEAT,GL_REPEAT,GL_LINEAR,GL_LINEAR,1,1,1,1;");
        dir.write("data/blue.tga", fileText(SHOW_DIR "/data/blue.tga"));
        dir.write("data/one.ksc", "on load\nnew cube box\nload first-scene\nvisable f\nend new\n"
                                  "on sync 0\nselect box\nvisable t\n"
                                  "on sync 1\nselect box\nvisable f\n"
                                  "on sync 8\nselect box\nvisable t\n");
        dir.write("data/two.ksc", "on load\nnew camera c2\nload second-scene\nend new\n");
        dir.write("tmpscene.ksc", "on load\nnew camera scratch\nload reloaded\nend new\n");
    }
    // Whether the middle of the window shows the frame clear colour, once
    // that has become true or false.
    bool centreBecomes(const std::string& window, bool clear)
    {
        return pollUntil([&] { return windowPixel(display, window, 400, 300).near(178, 0, 128) == clear; });
    }

    TempDir dir;
    VirtualDisplay display;
};

TEST_F(PlayerProcessTest, PlaysTheShowAndAnswersEveryKey)
{
    writeShow();
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    ShownPlayer player(DEMO_WINDOWED_PATH, dir.path(), display.name);
    const std::string window = waitForRunningShow(display);
    ASSERT_FALSE(window.empty()) << player.standardError();

    // Keys 1 to 9 run sync lists 0 to 8 of the scene on screen.
    EXPECT_TRUE(sendKey(display, window, "1"));
    EXPECT_TRUE(centreBecomes(window, false));
    EXPECT_TRUE(sendKey(display, window, "2"));
    EXPECT_TRUE(centreBecomes(window, true));
    for (const char* key : {"3", "4", "5", "6", "7", "8", "9"})
        EXPECT_TRUE(sendKey(display, window, key)) << key;
    EXPECT_TRUE(centreBecomes(window, false));

    // F2 reads the scratch script into that scene: the cube is gone.
    EXPECT_TRUE(sendKey(display, window, "F2"));
    EXPECT_TRUE(pollUntil([&] {
        return player.standardOutput().find("reloaded\n") != std::string::npos;
    }));
    EXPECT_TRUE(centreBecomes(window, true));

    EXPECT_TRUE(sendKey(display, window, "Return"));
    sendKey(display, window, "Escape");

    EXPECT_EQ(player.waitForExit(), 0);
    EXPECT_EQ(player.standardOutput(),
              "\"new scene data\\one.ksc one\"\nfirst-scene\n"
              "\"new scene data\\two.ksc two\"\nsecond-scene\n"
              "\"scenes one two\"\n"
              "reloaded\n");
    EXPECT_EQ(player.standardError(), "");
}

TEST_F(PlayerProcessTest, ReturnOnTheLastSceneEndsTheShow)
{
    dir.write("data/globals.ksc", "new scene data\\only.ksc only\nscenes only\n");
    dir.write("data/only.ksc", "on load\nnew camera c\nend new\n");
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    ShownPlayer player(DEMO_WINDOWED_PATH, dir.path(), display.name);
    const std::string window = waitForRunningShow(display);
    ASSERT_FALSE(window.empty()) << player.standardError();
    sendKey(display, window, "Return");
    EXPECT_EQ(player.waitForExit(), 0);
    EXPECT_EQ(player.standardOutput(), "\"new scene data\\only.ksc only\"\n\"scenes only\"\n");
}

TEST_F(PlayerProcessTest, WithoutADisplayItReportsTheVideoModeAndFails)
{
    writeShow();
    // --vsync is set on the video subsystem, which SDL never started here.
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--vsync"}}) {
        SCOPED_TRACE(options.empty() ? "no options" : options[0]);
        ShownPlayer player(DEMO_WINDOWED_PATH, dir.path(), ":97531", options);  // no server there
        EXPECT_EQ(player.waitForExit(), 1);
        EXPECT_EQ(player.standardError().rfind("Couldn't set GL mode: ", 0), 0u)
            << player.standardError();
        EXPECT_EQ(player.standardOutput(), "");
    }
}

// --- seeking and authoring mode -----------------------------------------------

// The bundled soundtrack with the order "two one": scene two shows nothing
// but the clear colour, scene one (after the first Z00, at 15.36 s) shows
// `firstScript`; the second Z00, at 30.72 s, ends the show.
void writeSeekingShow(const TempDir& dir, const std::string& firstScript)
{
    dir.write("data/globals.ksc", "music on\nmusic file data\\soundtrack.xm\n"
                                  "new scene data\\one.ksc one\nnew scene data\\two.ksc two\n"
                                  "scenes two one\n");
    dir.write("data/materials.ksc",
              "white,data\\blue.tga,GL_REPEAT,GL_REPEAT,GL_LINEAR,GL_LINEAR,1,1,1,1;");
    dir.write("data/blue.tga", fileText(SHOW_DIR "/data/blue.tga"));
    dir.write("data/soundtrack.xm", fileText(SHOW_DIR "/data/soundtrack.xm"));
    dir.write("data/one.ksc", firstScript);
    dir.write("data/two.ksc", "on load\nnew camera c2\nend new\n");
}

const char* const hiddenCube =
    "on load\nnew cube box\nload white\nposition 0 0 -4\nvisable f\nend new\n";
const char* const shownCube = "on load\nnew cube box\nload white\nposition 0 0 -4\nend new\n";

struct StartCase {
    std::vector<std::string> options;
    int status;           // -1: still running, stopped with Escape
    std::string message;  // part of standard error
};

TEST_F(PlayerProcessTest, StartsWhereItIsToldOrSaysWhyNot)
{
    writeSeekingShow(dir, shownCube);
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const std::vector<StartCase> cases = {
        {{"--start", "nosuch"}, 2, "--start nosuch: no such time"},
        {{"--start", "1:7x"}, 2, "--start 1:7x: no such time"},
        {{"--start"}, 2, "--start needs a time"},
        {{"--speed", "2"}, 2, "unknown argument \"--speed\""},
        // Past the end: the show is stepped to its end, which ends it.
        {{"--start", "999"}, 0, "--start 999: the show ends at 30.7"},
        {{"--start", "one"}, -1, "starting at 15.3"},
        {{"--start", "0:20.5"}, -1, "starting at 20.50 s (frame 615) in scene \"one\""},
    };
    for (const StartCase& c : cases) {
        ShownPlayer player(DEMO_WINDOWED_PATH, dir.path(), display.name, c.options);
        if (c.status < 0) {
            EXPECT_TRUE(pollUntil([&] {
                return player.standardError().find(c.message) != std::string::npos;
            })) << player.standardError();
            std::string window;
            EXPECT_TRUE(pollUntil([&] { return !(window = findWindow(display)).empty(); }));
            sendKey(display, window, "Escape");
            EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
            continue;
        }
        EXPECT_EQ(player.waitForExit(), c.status) << c.options[0];
        EXPECT_NE(player.standardError().find(c.message), std::string::npos)
            << player.standardError();
    }
}

// A saved change is read and shown in place; a file that stops reading
// leaves the last good show on; the mode's keys all answer.
TEST_F(PlayerProcessTest, AuthoringModeShowsSavedChangesInPlace)
{
    writeSeekingShow(dir, hiddenCube);
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    ShownPlayer player(DEMO_WINDOWED_PATH, dir.path(), display.name, {"--author"});
    const std::string window = waitForRunningShow(display);
    ASSERT_FALSE(window.empty()) << player.standardError();

    dir.write("data/one.ksc", shownCube);
    EXPECT_TRUE(pollUntil([&] {
        return player.standardError().find("the change is on screen") != std::string::npos;
    })) << player.standardError();
    EXPECT_NE(player.standardError().find("reading the show again: data/one.ksc changed"),
              std::string::npos)
        << player.standardError();
    // On to scene one, which now shows the cube.
    EXPECT_TRUE(sendKey(display, window, "Next"));
    EXPECT_TRUE(centreBecomes(window, false));

    std::remove((dir.path() + "/data/blue.tga").c_str());
    EXPECT_TRUE(pollUntil([&] {
        return player.standardError().find("data/blue.tga cannot be opened: the last good show "
                                           "plays on") != std::string::npos;
    })) << player.standardError();

    for (const char* key : {"space", "period", "Right", "Left", "Up", "Down", "Next", "Prior",
                            "BackSpace", "bracketleft", "bracketright", "l", "h", "Home"})
        EXPECT_TRUE(sendKey(display, window, key)) << key;
    sendKey(display, window, "Escape");
    EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
}

TEST_F(PlayerProcessTest, AuthoringModeWaitsForAShowThatDoesNotRead)
{
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    ShownPlayer player(DEMO_WINDOWED_PATH, dir.path(), display.name, {"--author"});
    EXPECT_TRUE(pollUntil([&] {
        return player.standardError().find("cannot be read: waiting for it") != std::string::npos;
    })) << player.standardError();
    writeSeekingShow(dir, shownCube);
    EXPECT_TRUE(pollUntil([&] {
        return player.standardError().find("the change is on screen") != std::string::npos;
    })) << player.standardError();
    const std::string window = findWindow(display);
    EXPECT_TRUE(sendKey(display, window, "Next"));
    EXPECT_TRUE(centreBecomes(window, false));
    sendKey(display, window, "Escape");
    EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
}

// --- seek keys and quits under load ------------------------------------------

// A scene of `cubes` spinning cubes behind the camera: a thousand take the
// stepping about as long as the frames it steps play (longer under the
// sanitizers), and leave the picture the frame clear colour.
std::string spinningCubes(int cubes)
{
    std::string script = "on load\nnew camera c\nend new\n";
    for (int cube = 0; cube < cubes; ++cube)
        script += "new cube c" + std::to_string(cube) + "\nposition " +
                  std::to_string(cube % 40 - 20) + " 0 30\nrotating t\nrotate 10 20 30\nend new\n";
    return script;
}

// A show without music, of one scene of `cubes` spinning cubes.
void writeShowWithoutMusic(const TempDir& dir, int cubes)
{
    dir.write("data/globals.ksc", "new scene data\\cubes.ksc cubes\nscenes cubes\n");
    dir.write("data/materials.ksc", "");
    dir.write("data/cubes.ksc", spinningCubes(cubes));
}

class SeekingPlayerProcess : public PlayerProcessTest {
protected:
    // Waits until the window's title says `state` ("paused", "seeking",
    // "playing") at `frame` (any frame when -1); returns the frame, or -1
    // when it does not come to that.
    long long titleBecomes(const std::string& window, const std::string& state,
                           long long frame = -1)
    {
        long long shown = -1;
        const bool came = pollUntil([&] {
            const std::string title = windowTitle(display, window);
            shown = titleFrame(title);
            return title.find(", " + state) != std::string::npos && (frame < 0 || shown == frame);
        });
        return came ? shown : -1;
    }
    // The player's window once it is mapped: the window SDL makes first and
    // replaces while it sets the video mode never is.
    std::string shownWindow()
    {
        std::string window;
        pollUntil([&] {
            window = commandOutput(display.command(
                "xdotool search --onlyvisible --name '^Kestova( |$)' 2>/dev/null | tail -n 1"));
            return !window.empty();
        });
        return window;
    }
};

// A held Right scrubs on with frames drawn while its repeats come, also in
// a scene whose seeks take longer than the repeats' interval (the title
// moves on while the key is still down); keys that queue up move one
// target, two Rights from where the first went and 50 Page Downs to the
// last scene.
TEST_F(SeekingPlayerProcess, HeldAndQueuedKeysDrawAsTheyGoAndLandWhereTheLastKeySaid)
{
    writeSeekingShow(dir, spinningCubes(1000));
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    ShownPlayer player(DEMO_WINDOWED_PATH, dir.path(), display.name,
                       {"--author", "--start", "one"});
    const std::string window = waitForRunningShow(display);
    ASSERT_FALSE(window.empty()) << player.standardError();
    EXPECT_TRUE(sendKey(display, window, "space"));
    const long long pausedAt = titleBecomes(window, "paused");
    ASSERT_GE(pausedAt, 0) << windowTitle(display, window);

    EXPECT_TRUE(xdotool(display, "keydown", window, "Right"));
    std::set<long long> framesWhileHeld;
    EXPECT_TRUE(pollUntil([&] {
        const long long frame = titleFrame(windowTitle(display, window));
        if (frame > pausedAt)
            framesWhileHeld.insert(frame);
        return framesWhileHeld.size() >= 3;
    })) << windowTitle(display, window);
    EXPECT_TRUE(xdotool(display, "keyup", window, "Right"));

    EXPECT_TRUE(sendKey(display, window, "Home"));
    EXPECT_EQ(titleBecomes(window, "paused", 0), 0);
    // H (the display off and on) between them: SDL takes a press that
    // follows the release of the same key at the same time, as sent events
    // are, for the keyboard's own repeat and drops it.
    EXPECT_TRUE(xdotool(display, "key", window, "Right h Right h"));
    EXPECT_EQ(titleBecomes(window, "paused", 60), 60) << windowTitle(display, window);

    EXPECT_TRUE(sendKey(display, window, "Home"));
    EXPECT_EQ(titleBecomes(window, "paused", 0), 0);
    EXPECT_TRUE(sendKey(display, window, "Next"));
    long long sceneOne = -1;
    EXPECT_TRUE(pollUntil([&] { return (sceneOne = titleBecomes(window, "paused")) > 0; }));
    EXPECT_TRUE(sendKey(display, window, "Home"));
    EXPECT_EQ(titleBecomes(window, "paused", 0), 0);
    std::string pageDowns;
    for (int press = 0; press < 50; ++press)
        pageDowns += " Next";
    EXPECT_TRUE(xdotool(display, "key", window, pageDowns));
    EXPECT_EQ(titleBecomes(window, "paused", sceneOne), sceneOne);

    sendKey(display, window, "Escape");
    EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
}

// Escape straight before a seek key ends the player: the seek it asks for
// never takes the quit back. The player is stopped while the keys are sent,
// so that it takes both in the same look at its events.
TEST_F(SeekingPlayerProcess, EscapeBeforeASeekKeyEndsThePlayer)
{
    writeSeekingShow(dir, hiddenCube);
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    for (const char* keys : {"Escape Right", "Escape Next", "Escape Home"}) {
        ShownPlayer player(DEMO_WINDOWED_PATH, dir.path(), display.name,
                           {"--author", "--start", "5"});
        const std::string window = waitForRunningShow(display);
        ASSERT_FALSE(window.empty()) << player.standardError();
        kill(player.pid, SIGSTOP);
        xdotool(display, "key", window, keys);
        kill(player.pid, SIGCONT);
        EXPECT_EQ(player.waitForExit(), 0) << keys << "\n" << player.standardError();
    }
}

enum class Quit { Escape, Close };

struct LongSeekCase {
    const char* title;
    std::vector<std::string> options;
    int rights;  // Right presses after the window shows
    Quit quit;
};

// A quit ends a seek that has a long way to go: --start's (which then says
// where it stopped) and the seek keys'.
TEST_F(SeekingPlayerProcess, AQuitEndsALongSeek)
{
    writeShowWithoutMusic(dir, 1000);
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const std::vector<LongSeekCase> cases = {
        {"start_escape", {"--start", "590"}, 0, Quit::Escape},
        {"start_close", {"--start", "590"}, 0, Quit::Close},
        {"author_start_close", {"--author", "--start", "590"}, 0, Quit::Close},
        {"rights_escape", {"--author"}, 100, Quit::Escape},
        {"rights_close", {"--author"}, 100, Quit::Close},
    };
    for (const LongSeekCase& c : cases) {
        SCOPED_TRACE(c.title);
        ShownPlayer player(DEMO_WINDOWED_PATH, dir.path(), display.name, c.options);
        std::string window = shownWindow();
        ASSERT_FALSE(window.empty()) << player.standardError();
        if (c.rights > 0) {
            std::string rights;
            for (int press = 0; press < c.rights; ++press)
                rights += " Right";
            EXPECT_GE(titleBecomes(window, "playing"), 0) << windowTitle(display, window);
            EXPECT_TRUE(xdotool(display, "key", window, rights));
            EXPECT_GE(titleBecomes(window, "seeking"), 0) << windowTitle(display, window);
        }
        if (c.quit == Quit::Escape)
            sendKey(display, window, "Escape");
        else
            EXPECT_TRUE(askWindowToClose(display.name, window));
        EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
        if (c.rights == 0) {
            EXPECT_NE(player.standardError().find("--start 590: stopped at "), std::string::npos)
                << player.standardError();
            EXPECT_EQ(player.standardError().find("starting at"), std::string::npos)
                << player.standardError();
        }
    }
}

// A show without music has no end: --start goes at most ten minutes in, and
// says so.
TEST_F(SeekingPlayerProcess, StartWithoutMusicGoesAtMostTenMinutesIn)
{
    writeShowWithoutMusic(dir, 0);
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    for (const char* start : {"999999999999", "99999"}) {
        ShownPlayer player(DEMO_WINDOWED_PATH, dir.path(), display.name, {"--start", start});
        EXPECT_TRUE(pollUntil([&] {
            return player.standardError().find("starting at 600.00 s (frame 18000) in scene "
                                               "\"cubes\"") != std::string::npos;
        })) << player.standardError();
        EXPECT_NE(player.standardError().find(std::string("--start ") + start +
                                              ": the show has no music and no end: a start goes "
                                              "at most 10 minutes in\n"),
                  std::string::npos)
            << player.standardError();
        sendKey(display, shownWindow(), "Escape");
        EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
    }
}

}  // namespace
