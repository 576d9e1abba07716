#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ShowTime.h"
#include "shell/PlayerOptions.h"

namespace {

struct TimeCase {
    const char* text;
    bool valid;
    double seconds;
};

TEST(PlayerOptions, ReadsShowTimesInSecondsOrMinutesAndSeconds)
{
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
    std::string start;
    std::string error;  // part of the message for invalid ones
};

TEST(PlayerOptions, ReadsTheCommandLine)
{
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
        std::vector<const char*> argv = {"demo_windowed"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        PlayerOptions options;
        std::string error;
        const bool valid = parsePlayerArguments(int(argv.size()), argv.data(), options, error);
        const std::string line = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(valid, c.valid) << line;
        if (!c.valid) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(options.author, c.author) << line;
        EXPECT_EQ(options.start, c.start) << line;
        EXPECT_EQ(options.seeking(), c.author || !c.start.empty()) << line;
    }
}

TEST(PlayerOptions, HelpNamesEveryOptionAndKey)
{
    const std::string usage = playerUsage("demo_windowed");
    for (const char* part : {"Usage: demo_windowed", "--author", "--start TIME|SCENE", "--help",
                             "Space", "Page Up", "Home", "loop"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
}

}  // namespace
