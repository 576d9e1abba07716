#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "shell/SetupScreen.h"
#include "support/Polling.h"
#include "support/ShownPlayer.h"
#include "support/TestFiles.h"
#include "support/VirtualDisplay.h"
#include "support/WindowClose.h"

// A namespace of its own: the folder's test files are compiled together, and
// the player process tests have helpers of the same kind.
namespace setup_screen_process {

// A window's pixel through a screenshot, as "r,g,b"; empty when unreadable.
std::string pixelText(const VirtualDisplay& display, const std::string& window, int x, int y)
{
    const std::string text =
        display.run("xwd -silent -id " + window + " | convert xwd:- -crop 1x1+" +
                    std::to_string(x) + "+" + std::to_string(y) + " -depth 8 txt:- | tail -n 1");
    const size_t open = text.find('(');
    const size_t close = text.find(')', open);
    return open == std::string::npos || close == std::string::npos
               ? std::string()
               : text.substr(open + 1, close - open - 1);
}

// The set-up screen's lit band is blue; the others are dark.
bool isLitBand(const std::string& rgb)
{
    int r = 0, g = 0, b = 0;
    return std::sscanf(rgb.c_str(), "%d,%d,%d", &r, &g, &b) == 3 && b > 150 && b > r + 60;
}

// The set-up window once the screen is drawn with `row` lit (SDL may replace
// the first window it makes, so it is looked up each time); empty if none.
std::string setupWindowLighting(const VirtualDisplay& display, int row)
{
    std::string window;
    const SetupRowBox box = setupRowBox(row);
    pollUntil([&] {
        window = display.run("xdotool search --name '^Kestova set-up$' | tail -n 1");
        return !window.empty() && isLitBand(pixelText(display, window, box.left + 4, box.top + 4));
    });
    return isLitBand(pixelText(display, window, box.left + 4, box.top + 4)) ? window : "";
}

// Sent to the window itself: without a window manager keys typed into the
// display in general reach no window.
bool sendKey(const VirtualDisplay& display, const std::string& window, const std::string& key)
{
    const std::string line =
        "DISPLAY=" + display.name + " xdotool key --window " + window + " " + key + " 2>/dev/null";
    return std::system(line.c_str()) == 0;
}

// SDL shows a full-screen mode in a window without decorations laid over the
// whole screen, which holds the player's drawing; in a window it has none.
bool showsFullScreen(const VirtualDisplay& display)
{
    std::istringstream tree(display.run("xwininfo -root -children"));
    std::string line;
    while (std::getline(tree, line)) {
        if (line.find("1024x768+0+0") == std::string::npos)
            continue;
        std::istringstream words(line);
        std::string id;
        words >> id;
        const std::string info = display.run("xwininfo -id " + id);
        if (info.find("IsViewable") != std::string::npos &&
            info.find("Override Redirect State: yes") != std::string::npos)
            return true;
    }
    return false;
}

// A show of one scene whose camera's load line is echoed.
void writeShow(const TempDir& dir)
{
    dir.write("data/globals.ksc", "new scene data\\one.ksc one\nscenes one\n");
    dir.write("data/one.ksc", "on load\nnew camera c\nload first-scene\nend new\n");
}

const char* const playedShowEcho = "\"new scene data\\one.ksc one\"\nfirst-scene\n\"scenes one\"\n";

class SetupScreenProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
        writeShow(dir);
    }

    TempDir dir;
    VirtualDisplay display;
};

// Down to "show in", Right to full screen, Return: the show plays full screen.
TEST_F(SetupScreenProcess, KeysChooseHowTheShowPlays)
{
    ShownPlayer player(DEMO_WINDOWED_PATH, dir.path(), display.name, {"--setup"});
    std::string window = setupWindowLighting(display, SetupScreen::modeRow);
    ASSERT_FALSE(window.empty()) << player.standardError();
    EXPECT_TRUE(sendKey(display, window, "Down"));
    window = setupWindowLighting(display, SetupScreen::shownInRow);
    ASSERT_FALSE(window.empty()) << "Down did not move the lit row";
    EXPECT_TRUE(sendKey(display, window, "Right"));
    sendKey(display, window, "Return");

    EXPECT_TRUE(pollUntil([&] { return showsFullScreen(display); }))
        << display.run("xwininfo -root -tree");
    EXPECT_TRUE(pollUntil([&] { return player.standardOutput() == playedShowEcho; }))
        << player.standardOutput();
    EXPECT_EQ(player.standardError(),
              "set-up: 800x600 full screen, vsync off, sound on, audio delay 0 ms\n");
    // Full screen too, SDL takes the keys in the window named by the caption.
    sendKey(display, display.run("xdotool search --name '^Kestova$' | tail -n 1"), "Escape");
    EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
}

// Escape, or the window closed, quits before anything is read or played.
TEST_F(SetupScreenProcess, EscapeOrClosingQuitsWithoutPlaying)
{
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closed" : "Escape");
        ShownPlayer player(DEMO_WINDOWED_PATH, dir.path(), display.name, {"--setup"});
        const std::string window = setupWindowLighting(display, SetupScreen::modeRow);
        ASSERT_FALSE(window.empty()) << player.standardError();
        if (closing)
            EXPECT_TRUE(askWindowToClose(display.name, window));
        else
            sendKey(display, window, "Escape");
        EXPECT_EQ(player.waitForExit(), 0);
        EXPECT_EQ(player.standardOutput(), "");
        EXPECT_EQ(player.standardError(), "");
    }
}

// Without a display the screen cannot open: the player says so, as it would
// for its own display, and plays nothing.
TEST_F(SetupScreenProcess, WithoutADisplayItSaysSoAndFails)
{
    ShownPlayer player(DEMO_WINDOWED_PATH, dir.path(), ":97531", {"--setup"});  // no server there
    EXPECT_EQ(player.waitForExit(), 1);
    EXPECT_EQ(player.standardError().rfind("Couldn't set GL mode: ", 0), 0u)
        << player.standardError();
    EXPECT_EQ(player.standardOutput(), "");
}

// An X server started for the show alone (xinit, a bare Xvfb) resets when its
// last client leaves. Under --party the set-up screen's process opens the
// display to count its modes (one here, so no screen shows) and leaves; were
// it the last client, the player would connect during the reset and find no
// display. X hands each client's resources the base of its slot, the first
// client's 0x200000: a player window above that range shows the server kept
// a client from before the set-up process to the play.
TEST(SetupScreenServer, APartyKeepsAServerOfItsOwnFromResetting)
{
    VirtualDisplay display(1024, 768, true);
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    TempDir dir;
    writeShow(dir);
    ShownPlayer player(DEMO_FULLSCREEN_PATH, dir.path(), display.name, {"--party"});
    // Nothing of the test's own connects before the player shows the show.
    ASSERT_TRUE(pollUntil([&] { return player.standardOutput() == playedShowEcho; }))
        << player.standardError();
    const std::string window = display.run("xdotool search --name '^Kestova$' | tail -n 1");
    ASSERT_FALSE(window.empty());
    EXPECT_GE(std::stoul(window), 0x400000ul);
    sendKey(display, window, "Escape");
    EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
}

}  // namespace setup_screen_process
