/*
 * Runs tables of inputs through the show time reader, the command line parser and the usage text.
 * Each table row holds the arguments, whether they should be accepted, and either the expected
 * option values or a piece of the refusal message. The loops build an argument list with a program
 * name in front, parse into a fresh options object, and compare. Messages are matched by
 * substring, so their wording can grow around the expected part. Option values are compared after
 * a refusal just for the show folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ShowTime.h"
#include "shell/PlayerOptions.h"

namespace {

// In refused rows the seconds are a filler 0 that is never compared.
struct TimeCase {
    const char* text;
    bool valid;
    double seconds;
};

TEST(PlayerOptions, ReadsShowTimesInSecondsOrMinutesAndSeconds)
{
    // With a colon the value is minutes times 60 plus seconds, so "1:35.5" gives 60 + 35.5 = 95.5.
    // The seconds part must then stay below 60 ("1:60" is refused) and neither side may be empty.
    // A trailing "s" goes with plain seconds, as in "95.5s", but not with the colon form. Signs
    // and exponents are refused.
    const std::vector<TimeCase> cases = {
        {"95", true, 95.0},      {"95.5", true, 95.5},   {"0", true, 0.0},
        {"1:35", true, 95.0},    {"1:35.5", true, 95.5}, {"0:05", true, 5.0},
        {"10:00", true, 600.0},  {"", false, 0},         {"1:", false, 0},
        {":5", false, 0},        {"1:60", false, 0},     {"1:123", false, 0},
        {"abc", false, 0},       {"-5", false, 0},       {"1.2.3", false, 0},
        {"1:5:6", false, 0},     {"1e3", false, 0},      {".", false, 0},
        {"knot", false, 0},      {"9999999999999", false, 0},
        {"95.5s", true, 95.5},   {"95s", true, 95.0},    {"s", false, 0},
        {"1:35s", false, 0},     {"95ss", false, 0},     {"1.5.s", false, 0},
    };
    for (const TimeCase& c : cases) {
        // No valid row expects a negative time, so a reader that returns true without storing a
        // result fails the comparison, also for "0".
        double seconds = -1.0;
        EXPECT_EQ(readShowTime(c.text, seconds), c.valid) << c.text;
        if (c.valid) {
            EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
        }
    }
}

struct ArgumentsCase {
    std::vector<const char*> arguments;  // after the program name
    bool valid;
    bool author;
    // The start stays text at this stage: "1:35" is expected unconverted and "knot" is accepted
    // without a check that such a scene exists.
    std::string start;
    std::string error;  // part of the message for invalid ones
};

TEST(PlayerOptions, ReadsTheCommandLine)
{
    // A missing start value and an empty one must give the same message. A bare "knot" is refused:
    // a scene name counts only after --start.
    const std::vector<ArgumentsCase> cases = {
        {{}, true, false, "", ""},
        {{"--author"}, true, true, "", ""},
        {{"--start", "knot"}, true, false, "knot", ""},
        {{"--author", "--start", "1:35"}, true, true, "1:35", ""},
        {{"--start"}, false, false, "", "--start needs a time"},
        {{"--start", ""}, false, false, "", "--start needs a time"},
        {{"--fast"}, false, false, "", "unknown argument \"--fast\""},
        {{"knot"}, false, false, "", "unknown argument \"knot\""},
    };
    for (const ArgumentsCase& c : cases) {
        // The parser must skip this first entry. No null pointer follows the last argument, so the
        // count passed along is what marks the end of the list.
        std::vector<const char*> argv = {"demo_windowed"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        PlayerOptions options;
        std::string error;
        const bool valid = parsePlayerArguments(int(argv.size()), argv.data(), options, error);
        const std::string line = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(valid, c.valid) << line;
        if (!c.valid) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            // What a refused line leaves in the options is not checked here.
            continue;
        }
        EXPECT_EQ(options.author, c.author) << line;
        EXPECT_EQ(options.start, c.start) << line;
        // Either option alone makes the player seek: "--author" does so with an empty start, and a
        // start does so without the author flag.
        EXPECT_EQ(options.seeking(), c.author || !c.start.empty()) << line;
    }
}

// What the display, pacing and sound options set, and which player takes them.
struct ShowingCase {
    PlayerKind kind;
    std::vector<const char*> arguments;
    std::string error;  // part of the message; empty when the line is valid
    // A valid line that names no size expects 800 by 600. The zeros in refused rows are not
    // compared.
    int width, height;
    bool desktop, vsync;
    // Stays 0 when no --max-fps is given; a 0 typed by the user is refused.
    int maxFps;
    bool capAtRefresh;
    double audioDelayMs;
    bool sound;
};

TEST(PlayerOptions, ReadsTheDisplayPacingAndSoundOptions)
{
    const PlayerKind windowed = PlayerKind::windowed, fullscreen = PlayerKind::fullscreen;
    // --party turns on desktop mode, vsync and the cap at the refresh rate, but gives way to
    // explicit choices. With "--mode 1024x768 --party --max-fps 50" the desktop flag and the
    // refresh cap are off, while vsync stays on. The mode stands before --party there, so the
    // preset must not overwrite an option read earlier.
    const std::vector<ShowingCase> cases = {
        {windowed, {}, "", 800, 600, false, false, 0, false, 0.0, true},
        {windowed, {"--size", "1280x720"}, "", 1280, 720, false, false, 0, false, 0.0, true},
        {fullscreen, {"--mode", "1920x1080"}, "", 1920, 1080, false, false, 0, false, 0.0, true},
        {fullscreen, {"--mode", "desktop"}, "", 800, 600, true, false, 0, false, 0.0, true},
        {windowed, {"--vsync", "--max-fps", "60"}, "", 800, 600, false, true, 60, false, 0.0, true},
        {windowed, {"--audio-delay", "-12.5", "--no-sound"}, "", 800, 600, false, false, 0, false,
         -12.5, false},
        {fullscreen, {"--party"}, "", 800, 600, true, true, 0, true, 0.0, true},
        {fullscreen, {"--mode", "1024x768", "--party", "--max-fps", "50"}, "", 1024, 768, false,
         true, 50, false, 0.0, true},
        {windowed, {"--mode", "1920x1080"}, "--mode is demo_fullscreen's", 0, 0, false, false, 0,
         false, 0.0, true},
        {fullscreen, {"--size", "640x480"}, "--size is demo_windowed's", 0, 0, false, false, 0,
         false, 0.0, true},
        {windowed, {"--size", "1280"}, "--size takes WIDTHxHEIGHT", 0, 0, false, false, 0, false,
         0.0, true},
        {windowed, {"--size", "0x600"}, "--size takes WIDTHxHEIGHT", 0, 0, false, false, 0, false,
         0.0, true},
        {fullscreen, {"--mode", "wide"}, "\"desktop\"", 0, 0, false, false, 0, false, 0.0, true},
        {windowed, {"--max-fps", "0"}, "--max-fps takes a whole number", 0, 0, false, false, 0,
         false, 0.0, true},
        {windowed, {"--max-fps"}, "--max-fps needs a value", 0, 0, false, false, 0, false, 0.0,
         true},
        {windowed, {"--audio-delay", "1e3"}, "--audio-delay takes milliseconds", 0, 0, false, false,
         0, false, 0.0, true},
        {windowed, {"--audio-delay", "2500"}, "--audio-delay takes milliseconds", 0, 0, false,
         false, 0, false, 0.0, true},
    };
    for (const ShowingCase& c : cases) {
        std::vector<const char*> argv = {"player"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const std::string line = c.arguments.empty() ? "(none)" : c.arguments[0];
        PlayerOptions options;
        std::string error;
        const bool valid =
            parsePlayerArguments(int(argv.size()), argv.data(), options, error, c.kind);
        // An empty message marks a valid row, so every refused row must name a part of its message
        // or it would be expected to pass.
        EXPECT_EQ(valid, c.error.empty()) << line;
        if (!valid) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(options.width, c.width) << line;
        EXPECT_EQ(options.height, c.height) << line;
        EXPECT_EQ(options.desktopMode, c.desktop) << line;
        EXPECT_EQ(options.vsync, c.vsync) << line;
        EXPECT_EQ(options.maxFps, c.maxFps) << line;
        EXPECT_EQ(options.capAtRefresh, c.capAtRefresh) << line;
        EXPECT_DOUBLE_EQ(options.audioDelayMs, c.audioDelayMs) << line;
        EXPECT_EQ(options.sound, c.sound) << line;
    }
}

struct ShowFolderCase {
    std::vector<const char*> arguments;
    std::string folder;  // the show folder read; "" when refused
    std::string error;   // part of the message; empty when the line is valid
};

// The last --show counts, in either player; an empty one is refused.
TEST(PlayerOptions, ReadsTheShowFolder)
{
    // The two refusals differ: an empty folder gets a message of its own, while a --show at the
    // end of the line gets the one for a missing value.
    const std::vector<ShowFolderCase> cases = {
        {{"--show", "a show"}, "a show", ""},
        {{"--show", "../first", "--author", "--show", "second"}, "second", ""},
        {{"--show", ""}, "", "--show takes the show's folder"},
        {{"--show"}, "", "--show needs a value"},
    };
    for (const PlayerKind kind : {PlayerKind::windowed, PlayerKind::fullscreen}) {
        for (const ShowFolderCase& c : cases) {
            std::vector<const char*> argv = {"player"};
            argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
            PlayerOptions options;
            std::string error;
            EXPECT_EQ(parsePlayerArguments(int(argv.size()), argv.data(), options, error, kind),
                      c.error.empty())
                << c.arguments.size() << " arguments: " << error;
            // For valid rows the expected part is empty, which find locates at position 0, so this
            // check needs no branch. The folder below is compared for refused rows too, and must
            // still be empty there.
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_EQ(options.showFolder, c.folder);
        }
    }
}

TEST(PlayerOptions, HelpNamesEveryOptionAndKey)
{
    // Searched piece by piece, so order and layout of the text are free, but a renamed option or
    // key has to be changed here as well.
    const std::string usage = playerUsage("demo_windowed");
    for (const char* part : {"Usage: demo_windowed", "--show DIR", "--author", "--start TIME|SCENE", "--help",
                             "--size WxH", "--vsync", "--max-fps N", "--audio-delay MS",
                             "--no-sound", "--setup", "--party",
                             "Space", "Page Up", "Home", "loop"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    // The mode option belongs to the fullscreen player, so it is looked up in that player's text.
    EXPECT_NE(playerUsage("demo_fullscreen", PlayerKind::fullscreen).find("--mode WxH|desktop"),
              std::string::npos);
}

}  // namespace
