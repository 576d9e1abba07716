#include <gtest/gtest.h>
#include <png.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/Polling.h"
#include "support/ShownPlayer.h"
#include "support/ScreenGrab.h"
#include "support/TestFiles.h"
#include "support/VirtualDisplay.h"

// The players at other sizes than the show's own, on virtual screens of
// 1920 x 1080: what they show is read back from the screen and set beside a
// capture of the same show at the same size.
namespace displaymode {

constexpr int screenWidth = 1920;
constexpr int screenHeight = 1080;

// One still scene: the clouds behind a turned square. Without music the
// opening fade takes no time, so every frame shows the same bright picture
// and the player's time does not matter.
void writeStillShow(const TempDir& show)
{
    show.write("data/globals.ksc", "new scene data\\still.ksc still\nscenes still\n");
    show.write("data/materials.ksc",
               "clouds,data\\clouds.bmp,GL_REPEAT,GL_REPEAT,GL_LINEAR,GL_LINEAR,1,1,1,1;\n"
               "blue,data\\blue.tga,GL_REPEAT,GL_REPEAT,GL_LINEAR,GL_LINEAR,1,1,1,1;\n");
    show.write("data/clouds.bmp", fileText(SHOW_DIR "/data/clouds.bmp"));
    show.write("data/blue.tga", fileText(SHOW_DIR "/data/blue.tga"));
    show.write("data/still.ksc", "on load\nnew background sky\nload clouds\nend new\n"
                                 "new square panel\nload blue\nposition 0 0 -5\nrotation 30 40 0\n"
                                 "end new\n");
}

// The player's window, found by its title; empty while there is none.
std::string playerWindow(const std::string& display)
{
    return commandOutput("DISPLAY=" + display +
                    " xdotool search --name '^Kestova( |$)' 2>/dev/null | tail -n 1");
}

// Presses and releases `key` in the window: without a window manager, keys
// typed into the display in general never reach it.
bool pressKey(const std::string& display, const std::string& window, const std::string& key)
{
    return std::system(("DISPLAY=" + display + " xdotool key --window " + window + " " + key +
                        " 2>/dev/null")
                           .c_str()) == 0;
}

// Frame 30 of a capture of the show in `show` at `size`, as the screen is
// read: RGB, the top row first. Empty when the capture failed.
Screenshot capturedFrame(const TempDir& show, const std::string& size)
{
    const std::string out = show.path() + "/capture-" + size;
    const CommandRun run =
        runCommand("cd '" + show.path() + "' && timeout 300 " DEMO_CAPTURE_PATH
                   " --from 30 --frames 1 --size " + size + " --out '" + out + "'",
                   show.path());
    Screenshot frame;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (run.status != 0 ||
        !png_image_begin_read_from_file(&image, (out + "/frame_000030.png").c_str()))
        return frame;
    image.format = PNG_FORMAT_RGB;
    frame.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, frame.rgb.data(), 0, nullptr)) {
        frame.rgb.clear();
        return frame;
    }
    frame.width = int(image.width);
    frame.height = int(image.height);
    return frame;
}

// The part of `shot` that `place` covers.
Screenshot cropped(const Screenshot& shot, const WindowPlace& place)
{
    Screenshot part;
    if (place.x < 0 || place.y < 0 || place.width <= 0 || place.height <= 0 ||
        place.x + place.width > shot.width || place.y + place.height > shot.height)
        return part;
    part.width = place.width;
    part.height = place.height;
    for (int y = 0; y < place.height; ++y)
        part.rgb.insert(part.rgb.end(), shot.at(place.x, place.y + y),
                        shot.at(place.x, place.y + y) + size_t(place.width) * 3);
    return part;
}

// How far two pictures of one size are apart: the largest difference of a
// colour value, and how many pixels differ at all. The software GL rounds a
// few values of the square's edges one step apart in the window and in the
// capture's off-screen frame (measured: 11 pixels, by 1).
struct Difference {
    int largest = 256;
    size_t pixels = size_t(-1);

    bool tiny() const { return largest <= 2; }
};

std::ostream& operator<<(std::ostream& out, const Difference& d)
{
    if (d.pixels == size_t(-1))
        return out << "the pictures differ in size";
    return out << d.pixels << " pixels differ, by up to " << d.largest;
}

Difference differenceOf(const Screenshot& a, const Screenshot& b)
{
    Difference difference;
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
        return difference;
    difference = {0, 0};
    for (size_t pixel = 0; pixel < a.rgb.size(); pixel += 3) {
        int largest = 0;
        for (size_t c = pixel; c < pixel + 3; ++c)
            largest = std::max(largest, std::abs(int(a.rgb[c]) - int(b.rgb[c])));
        difference.largest = std::max(difference.largest, largest);
        difference.pixels += largest > 0;
    }
    return difference;
}

// Whether every pixel of the columns from x0 up to x1 is black.
bool blackColumns(const Screenshot& shot, int x0, int x1)
{
    for (int y = 0; y < shot.height; ++y)
        for (int x = x0; x < x1; ++x)
            if (shot.at(x, y)[0] || shot.at(x, y)[1] || shot.at(x, y)[2])
                return false;
    return shot.height > 0;
}

// Whether column x has no black pixel: the picture reaches it.
bool pictureColumn(const Screenshot& shot, int x)
{
    for (int y = 0; y < shot.height; ++y)
        if (!shot.at(x, y)[0] && !shot.at(x, y)[1] && !shot.at(x, y)[2])
            return false;
    return shot.height > 0;
}

// Waits until the screen shows `expected` where `place` lies (the whole
// screen when that is empty); the screen as last read, or an empty one.
Screenshot waitForPicture(const std::string& display, const Screenshot& expected,
                          const WindowPlace& place, Difference& last)
{
    Screenshot shown;
    const bool seen = pollUntil([&] {
        shown = grabScreen(display);
        if (place.width > 0)
            shown = cropped(shown, place);
        last = differenceOf(shown, expected);
        return last.tiny();
    });
    return seen ? shown : Screenshot();
}

// The still show and the capture's frame of it at one size, made once for
// a suite's tests.
struct CapturedStill {
    explicit CapturedStill(const std::string& size)
    {
        writeStillShow(show);
        frame = capturedFrame(show, size);
    }
    TempDir show;
    Screenshot frame;
};

class DisplayModeFullScreen : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { still = std::make_unique<CapturedStill>("1920x1080"); }
    static void TearDownTestSuite() { still.reset(); }

    static std::unique_ptr<CapturedStill> still;  // at the screen's size
};

std::unique_ptr<CapturedStill> DisplayModeFullScreen::still;

// The mode of the screen's size, named or as the display's own: the whole
// 4:3 picture fills the middle 1440 x 1080 with black bars of 240 pixels
// left and right, pixel for pixel the capture's frame of that size.
TEST_P(DisplayModeFullScreen, ShowsThePictureBoxedAsTheCaptureDoes)
{
    ASSERT_EQ(still->frame.width, screenWidth) << "the capture failed";
    VirtualDisplay display(screenWidth, screenHeight);
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    ShownPlayer player(DEMO_FULLSCREEN_PATH, still->show.path(), display.name, {"--mode", GetParam()});
    Difference difference;
    const Screenshot shown = waitForPicture(display.name, still->frame, {}, difference);
    ASSERT_FALSE(shown.rgb.empty()) << difference << "\n" << player.standardError();
    EXPECT_TRUE(blackColumns(shown, 0, 240));
    EXPECT_TRUE(blackColumns(shown, 1680, screenWidth));
    EXPECT_TRUE(pictureColumn(shown, 240));
    EXPECT_TRUE(pictureColumn(shown, 1679));
    EXPECT_TRUE(pictureColumn(shown, 960));

    EXPECT_TRUE(pressKey(display.name, playerWindow(display.name), "Escape"));
    EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
    EXPECT_EQ(player.standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, DisplayModeFullScreen, ::testing::Values("1920x1080", "desktop"),
                         [](const ::testing::TestParamInfo<const char*>& mode) {
                             return std::string("mode_") + mode.param;
                         });

// A mode the display does not offer is refused before the show is read, with
// the modes it offers (Xvfb offers its screen's size alone).
TEST(DisplayModeRefused, SaysWhatTheDisplayOffers)
{
    TempDir show;
    writeStillShow(show);
    VirtualDisplay display(screenWidth, screenHeight);
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    ShownPlayer player(DEMO_FULLSCREEN_PATH, show.path(), display.name, {"--mode", "1234x567"});
    EXPECT_EQ(player.waitForExit(), 2);
    EXPECT_EQ(player.standardError(),
              "demo_fullscreen: the display offers no 1234x567 mode; it offers 1920x1080\n");
    EXPECT_EQ(player.standardOutput(), "");
}

class DisplayModeWindow : public ::testing::TestWithParam<std::vector<std::string>> {
protected:
    static void SetUpTestSuite() { still = std::make_unique<CapturedStill>("1280x720"); }
    static void TearDownTestSuite() { still.reset(); }

    static std::unique_ptr<CapturedStill> still;  // at the window's size
};

std::unique_ptr<CapturedStill> DisplayModeWindow::still;

// demo_windowed --size opens a window of that size with the picture boxed in
// it as in the capture's frame of that size, the seeking player's as well;
// F1 makes it full screen and back, and the picture keeps its box all the
// while: SDL keeps the surface's size and centres it on the black screen.
TEST_P(DisplayModeWindow, KeepsThePictureBoxedThroughFullScreenAndBack)
{
    ASSERT_EQ(still->frame.width, 1280) << "the capture failed";
    VirtualDisplay display(screenWidth, screenHeight);
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    ShownPlayer player(DEMO_WINDOWED_PATH, still->show.path(), display.name, GetParam());

    // SDL makes the window small and then gives it the video mode's size.
    std::string window;
    WindowPlace place;
    EXPECT_TRUE(pollUntil([&] {
        window = playerWindow(display.name);
        place = placeOfWindow(display.name, window);
        return place.width == 1280 && place.height == 720;
    })) << place.width << "x" << place.height << "\n" << player.standardError();
    Difference difference;
    EXPECT_FALSE(waitForPicture(display.name, still->frame, place, difference).rgb.empty())
        << "in the window: " << difference;

    const WindowPlace centred{(screenWidth - 1280) / 2, (screenHeight - 720) / 2, 1280, 720};
    ASSERT_TRUE(pressKey(display.name, window, "F1"));
    EXPECT_FALSE(waitForPicture(display.name, still->frame, centred, difference).rgb.empty())
        << "full screen: " << difference;
    const Screenshot full = grabScreen(display.name);
    EXPECT_TRUE(blackColumns(full, 0, centred.x + 160));
    EXPECT_TRUE(blackColumns(full, centred.x + 1280 - 160, screenWidth));

    ASSERT_TRUE(pressKey(display.name, window, "F1"));
    EXPECT_FALSE(waitForPicture(display.name, still->frame, place, difference).rgb.empty())
        << "a window again: " << difference;

    pressKey(display.name, window, "Escape");
    EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
}

INSTANTIATE_TEST_SUITE_P(
    Players, DisplayModeWindow,
    ::testing::Values(std::vector<std::string>{"--size", "1280x720"},
                      std::vector<std::string>{"--size", "1280x720", "--start", "1"}),
    [](const ::testing::TestParamInfo<std::vector<std::string>>& options) {
        return options.param.size() > 2 ? "seeking" : "playing";
    });

}  // namespace displaymode
