// Where the authoring keys take the seeking player, checked against the
// show's timeline: the scene and pattern starts it lists, the show's end, a
// frame on, the loop; keys that queue up, and what L says of marks that make
// no loop.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "sequence/MusicPlayer.h"
#include "sequence/ShowRun.h"
#include "sequence/ShowTimeline.h"
#include "shell/SeekingPlayer.h"
#include "support/GlWindow.h"
#include "support/TestFiles.h"

namespace {

constexpr int keysFps = seekFramesPerSecond;

// Three scenes to the bundled soundtrack: its Z00 commands at about 15.3,
// 30.7 and 46.1 s change to the second and third scene and end the show.
void writeThreeSceneShow(const TempDir& show)
{
    show.write("data/globals.ksc", "music on\nmusic file data\\soundtrack.xm\n"
                                   "new scene data\\one.ksc one\nnew scene data\\two.ksc two\n"
                                   "new scene data\\three.ksc three\nscenes one two three\n");
    show.write("data/materials.ksc", "");
    show.write("data/soundtrack.xm", fileText(SHOW_DIR "/data/soundtrack.xm"));
    for (const char* scene : {"data/one.ksc", "data/two.ksc", "data/three.ksc"})
        show.write(scene, "on load\n");
}

// The time of the frame nearest to `seconds`, where a seek lands.
double frameTime(double seconds)
{
    return double(std::llround(seconds * keysFps)) / keysFps;
}

// One pass of the frame loop, and more while the seek its keys started is
// under way: the seek keys only move the seek's target.
void runUntilLanded(SeekingPlayer& player)
{
    do
        player.runFrame();
    while (player.isSeeking());
}

// A key as the frame loop takes it from SDL's queue.
void queueKey(SDLKey key)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

// How many times the show was read: each read echoes its "scenes" line.
size_t showReads(const std::string& output)
{
    size_t reads = 0;
    for (size_t at = output.find("\"scenes one two three\""); at != std::string::npos;
         at = output.find("\"scenes one two three\"", at + 1))
        ++reads;
    return reads;
}

enum class Landing { Seconds, PatternStart, SceneStart, ShowEnd };

struct KeyCase {
    const char* title;
    SDLKey key;
    double from;      // seconds
    Landing landing;
    double value;     // seconds, or the index of the pattern or scene
};

std::ostream& operator<<(std::ostream& out, const KeyCase& c)
{
    return out << c.title;
}

class AuthorKeys : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        writeThreeSceneShow(show);
        ASSERT_EQ(timeline.readModule(show.path() + "/data/soundtrack.xm"),
                  ShowTimeline::ModuleRead::Read);
        timeline.plan(keysFps, 3);
        ASSERT_EQ(timeline.sceneBands().size(), 3u);
        ASSERT_GE(timeline.orderStarts().size(), 5u);
        options.author = true;
    }
    void TearDown() override
    {
        releaseShow();
        musicPlayer.sound.setHeld(false);
    }

    // Where `c` says its key lands, read off the timeline.
    double expected(const KeyCase& c) const
    {
        switch (c.landing) {
        case Landing::Seconds: return frameTime(c.value);
        case Landing::PatternStart: return frameTime(timeline.orderStarts()[size_t(c.value)]);
        case Landing::SceneStart:
            return timeline.secondsOfStep(timeline.sceneBands()[size_t(c.value)].firstStep);
        case Landing::ShowEnd: return double(timeline.framesOfShow()) / keysFps;
        }
        return -1.0;
    }

    TempDir show;
    ShowTimeline timeline;
    PlayerOptions options;
};

TEST_F(AuthorKeys, LandWhereTheTimelineSays)
{
    const std::vector<KeyCase> cases = {
        {"right", SDLK_RIGHT, 20.0, Landing::Seconds, 21.0},
        {"left", SDLK_LEFT, 20.0, Landing::Seconds, 19.0},
        {"left_before_the_start", SDLK_LEFT, 0.5, Landing::Seconds, 0.0},
        {"home", SDLK_HOME, 20.0, Landing::Seconds, 0.0},
        {"up", SDLK_UP, 20.0, Landing::PatternStart, 3},
        {"up_from_a_pattern_start", SDLK_UP, 7.7, Landing::PatternStart, 2},
        {"down_into_a_pattern", SDLK_DOWN, 20.0, Landing::PatternStart, 2},
        {"down_within_its_first_half_second", SDLK_DOWN, 15.6, Landing::PatternStart, 1},
        {"page_down", SDLK_PAGEDOWN, 5.0, Landing::SceneStart, 1},
        {"page_down_from_the_middle", SDLK_PAGEDOWN, 20.0, Landing::SceneStart, 2},
        {"page_down_in_the_last_scene", SDLK_PAGEDOWN, 35.0, Landing::SceneStart, 2},
        {"page_up", SDLK_PAGEUP, 35.0, Landing::SceneStart, 1},
        {"page_up_in_the_first_scene", SDLK_PAGEUP, 5.0, Landing::SceneStart, 0},
        {"backspace", SDLK_BACKSPACE, 20.0, Landing::SceneStart, 1},
        {"right_past_the_end", SDLK_RIGHT, 45.9, Landing::ShowEnd, 0},
    };
    WorkingDirectory inShow(show.path());
    QuietStdout quiet;
    SeekingPlayer player(options);
    player.open();
    player.handleKey(SDLK_SPACE);
    ASSERT_TRUE(player.isPaused());
    for (const KeyCase& c : cases) {
        player.goTo(c.from);
        player.handleKey(c.key);
        runUntilLanded(player);
        EXPECT_DOUBLE_EQ(player.showTime(), expected(c)) << c;
        // Past the end the show pauses on its last frame; elsewhere it plays on.
        EXPECT_EQ(player.hasEnded(), c.landing == Landing::ShowEnd) << c;
        EXPECT_TRUE(player.isPaused()) << c;
    }
    player.close();
}

// "." steps one frame while paused; "[" and "]" mark a loop, L jumps to its
// start, and the show comes back there when it reaches the loop's end.
TEST_F(AuthorKeys, StepOneFrameAndLoop)
{
    WorkingDirectory inShow(show.path());
    QuietStdout quiet;
    SeekingPlayer player(options);
    player.open();
    player.handleKey(SDLK_SPACE);
    const double start = frameTime(20.0);
    const double frame = 1.0 / keysFps;

    player.goTo(start);
    player.handleKey(SDLK_PERIOD);
    player.runFrame();
    EXPECT_DOUBLE_EQ(player.showTime(), frameTime(start + frame));
    // Without "." a paused show stays where it is.
    player.runFrame();
    EXPECT_DOUBLE_EQ(player.showTime(), frameTime(start + frame));

    player.goTo(start);
    player.handleKey(SDLK_LEFTBRACKET);
    player.goTo(start + 2 * frame);
    player.handleKey(SDLK_RIGHTBRACKET);
    player.handleKey(SDLK_l);
    runUntilLanded(player);
    EXPECT_DOUBLE_EQ(player.showTime(), start);
    player.handleKey(SDLK_PERIOD);
    player.runFrame();
    EXPECT_DOUBLE_EQ(player.showTime(), frameTime(start + frame));
    player.handleKey(SDLK_PERIOD);
    runUntilLanded(player);
    EXPECT_DOUBLE_EQ(player.showTime(), start);
    // L again lets go of the loop.
    player.handleKey(SDLK_l);
    for (int step = 1; step <= 3; ++step) {
        player.handleKey(SDLK_PERIOD);
        player.runFrame();
    }
    EXPECT_DOUBLE_EQ(player.showTime(), frameTime(start + 3 * frame));
    player.close();
}

// Keys that queue up while the frame loop is busy move one target: 50 Page
// Downs and two Rights cost one seek, to the last scene's start and two
// seconds on, and nothing moves before the frame loop takes them.
TEST_F(AuthorKeys, QueuedKeysMoveOneTargetTheFrameLoopGoesTo)
{
    WorkingDirectory inShow(show.path());
    StdoutCapture echo;
    SeekingPlayer player(options);
    player.open();
    player.handleKey(SDLK_SPACE);
    player.goTo(5.0);
    for (int press = 0; press < 50; ++press)
        queueKey(SDLK_PAGEDOWN);
    queueKey(SDLK_RIGHT);
    queueKey(SDLK_RIGHT);
    EXPECT_DOUBLE_EQ(player.showTime(), frameTime(5.0));
    const size_t readsBefore = showReads(echo.finish());
    StdoutCapture seekEcho;
    runUntilLanded(player);
    EXPECT_LE(showReads(seekEcho.finish()), 1u);
    const double lastScene = expected({"last_scene", SDLK_UNKNOWN, 0, Landing::SceneStart, 2});
    EXPECT_DOUBLE_EQ(player.showTime(), frameTime(lastScene + 2.0));
    EXPECT_TRUE(player.isPaused());
    EXPECT_GE(readsBefore, 2u);
    player.close();
}

struct LoopCase {
    const char* title;
    double start, end;  // the marks, in seconds; -1: not set
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const LoopCase& c)
{
    return out << c.title;
}

// L says why it makes no loop of the marks it has.
TEST_F(AuthorKeys, LSaysWhyTheMarksMakeNoLoop)
{
    const std::vector<LoopCase> cases = {
        {"no_marks", -1.0, -1.0, "L: no loop marks: [ sets the loop's start, ] its end\n"},
        {"no_start", -1.0, 20.0, "L: the loop has no start: [ sets it\n"},
        {"no_end", 20.0, -1.0, "L: the loop has no end: ] sets it\n"},
        {"equal", 20.0, 20.0,
         "L: the loop's start [ and end ] are both at 20.00 s: it plays nothing\n"},
        {"reversed", 21.0, 20.0,
         "L: the loop's end ] (20.00 s) must come after its start [ (21.00 s)\n"},
    };
    WorkingDirectory inShow(show.path());
    QuietStdout quiet;
    for (const LoopCase& c : cases) {
        SeekingPlayer player(options);
        player.open();
        player.handleKey(SDLK_SPACE);
        const std::pair<double, SDLKey> marks[] = {{c.start, SDLK_LEFTBRACKET},
                                                   {c.end, SDLK_RIGHTBRACKET}};
        for (const auto& [seconds, key] : marks) {
            if (seconds >= 0.0) {
                player.goTo(seconds);
                player.handleKey(key);
            }
        }
        StderrCapture said;
        player.handleKey(SDLK_l);
        EXPECT_EQ(said.finish(), c.message) << c;
        EXPECT_FALSE(player.isSeeking()) << c;
        player.close();
    }
}

}  // namespace
