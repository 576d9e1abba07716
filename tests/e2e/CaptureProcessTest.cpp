#include <gtest/gtest.h>
#include <png.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sequence/ShowTimeline.h"
#include "support/Polling.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// runCommand for a command under `timeout`, whose status 124 says it timed out.
CommandRun runTimed(const std::string& command, const std::string& scratch)
{
    CommandRun run = runCommand(command, scratch);
    if (run.status == 124)
        run.status = -1;  // timed out
    return run;
}

// Runs the built demo_capture in `folder` with `arguments` on the display of
// the test run; `environment` goes before the command.
CommandRun runCapture(const std::string& folder, const std::string& arguments,
                      const std::string& environment = "")
{
    // The limit only keeps a broken build from hanging the suite.
    // The environment is the program's only (a PATH without ffmpeg must not
    // hide `timeout`).
    return runTimed("cd '" + folder + "' && timeout 300 env " + environment +
                        " " DEMO_CAPTURE_PATH " " + arguments,
                    folder);
}

struct Rgb {
    int r = -1, g = -1, b = -1;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

bool operator==(const Rgb& a, const Rgb& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// One pixel of a PNG file, decoded by libpng; -1s when it cannot be read.
Rgb pngPixel(const std::string& path, int x, int y)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Rgb pixel;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return pixel;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) ||
        x >= int(image.width) || y >= int(image.height))
        return pixel;
    const png_byte* at = &pixels[(size_t(y) * image.width + x) * 3];
    return {at[0], at[1], at[2]};
}

uint32_t le32(const std::string& bytes, size_t at)
{
    return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at + 2]) << 16 |
           uint32_t(uint8_t(bytes[at + 3])) << 24;
}

uint16_t le16(const std::string& bytes, size_t at)
{
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

std::vector<std::string> fileNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string frameName(int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", frame);
    return name;
}

constexpr int sampleRate = 44100;
const Rgb red{255, 0, 0};
const Rgb clearColour{178, 0, 128};  // the frame clear colour (0.7, 0, 0.5)

// A show of one scene whose red backdrop sync list 23 hides, to the "delay"
// module of tools/make_xm.py: its Z23 plays at 1.14 s, after a row that a
// pattern delay holds for five rows' time. The module ends at 1.2 s.
void writeShow(const TempDir& show)
{
    const std::string tool =
        "python3 " SHOW_DIR "/../tools/make_xm.py delay " + show.path() + "/data/delay.xm";
    ASSERT_EQ(std::system(tool.c_str()), 0);
    show.write("data/globals.ksc", "new scene data\\one.ksc one\n"
                                   "music on\nmusic file data\\delay.xm\nscenes one\n");
    show.write("data/materials.ksc",
               "red,data\\none.bmp,GL_REPEAT,GL_REPEAT,GL_LINEAR,GL_LINEAR,1,0,0,1;");
    show.write("data/one.ksc", "on load\nnew background back\nload red\nend new\n"
                               "on sync 23\nselect back\nvisable f\n");
}

// Two captures of that show, made once for the tests that look at them.
class CaptureTest : public ::testing::Test {
protected:
    static constexpr double hideSeconds = 1.14;

    static void SetUpTestSuite()
    {
        show = new TempDir;
        ASSERT_NO_FATAL_FAILURE(writeShow(*show));
        for (const char* folder : {"first", "second"}) {
            const CommandRun run = runCapture(show->path(), std::string("--fps 60 --out ") + folder);
            ASSERT_EQ(run.status, 0) << run.err;
        }
    }
    static void TearDownTestSuite()
    {
        delete show;
        show = nullptr;
    }
    static std::string captured(const std::string& folder, const std::string& name)
    {
        return show->path() + "/" + folder + "/" + name;
    }

    static TempDir* show;
};

TempDir* CaptureTest::show = nullptr;

TEST_F(CaptureTest, TheSameShowGivesTheSameFilesTwice)
{
    const std::vector<std::string> names = fileNames(show->path() + "/first");
    ASSERT_EQ(names, fileNames(show->path() + "/second"));
    // Every frame to the module's end at 1.2 s, and the sound.
    ASSERT_GE(names.size(), 72u + 1);
    EXPECT_EQ(names.front(), frameName(0));
    EXPECT_EQ(names.back(), "soundtrack.wav");
    for (const std::string& name : names)
        EXPECT_TRUE(fileText(captured("first", name)) == fileText(captured("second", name))) << name;
}

TEST_F(CaptureTest, ASyncValueLandsOnTheFrameItsModuleTimePredicts)
{
    // At 60 frames per second 1.14 s lies inside frame 68: that frame's
    // share of the music brings the value, which acts before it is drawn.
    const int frame = int(hideSeconds * 60);
    ASSERT_EQ(frame, 68);
    for (int before : {frame - 2, frame - 1})
        EXPECT_EQ(pngPixel(captured("first", frameName(before)), 400, 300), red) << before;
    for (int after : {frame, frame + 1})
        EXPECT_EQ(pngPixel(captured("first", frameName(after)), 400, 300), clearColour) << after;
    // The corners too: the frame is read back whole and the right way up.
    EXPECT_EQ(pngPixel(captured("first", frameName(frame - 1)), 0, 0), red);
    EXPECT_EQ(pngPixel(captured("first", frameName(frame - 1)), 799, 599), red);
}

struct WavCase {
    int fps;
    int frames;  // 0: to the end of the module
};

std::ostream& operator<<(std::ostream& out, const WavCase& c)
{
    return out << c.fps << " fps, " << c.frames << " frames";
}

class CaptureWav : public ::testing::TestWithParam<WavCase> {};

// 16-bit stereo PCM at 44.1 kHz, exactly the frames' share of the music:
// frame n ends at sample n * 44100 / fps, rounded down, also when that
// leaves a fraction (48 fps: 918.75 samples a frame).
TEST_P(CaptureWav, HoldsTheCapturedFramesShareOfTheMusic)
{
    const WavCase wanted = GetParam();
    TempDir show;
    ASSERT_NO_FATAL_FAILURE(writeShow(show));
    std::string arguments = "--fps " + std::to_string(wanted.fps);
    if (wanted.frames)
        arguments += " --frames " + std::to_string(wanted.frames);
    const CommandRun run = runCapture(show.path(), arguments);
    ASSERT_EQ(run.status, 0) << run.err;

    const uint64_t frames = fileNames(show.path() + "/capture").size() - 1;
    if (wanted.frames) {
        EXPECT_EQ(frames, uint64_t(wanted.frames));
    } else {
        // Every frame that holds some of the module, and no silent one after.
        ShowTimeline timeline;
        ASSERT_EQ(timeline.readModule(show.path() + "/data/delay.xm"),
                  ShowTimeline::ModuleRead::Read);
        const int64_t moduleFrames = framesOfModule(timeline.moduleFrames(), wanted.fps);
        EXPECT_EQ(frames, uint64_t(moduleFrames));
        // The progress counts to exactly that.
        EXPECT_NE(run.err.find("/ " + std::to_string(moduleFrames)), std::string::npos) << run.err;
    }
    const std::string wav = fileText(show.path() + "/capture/soundtrack.wav");
    ASSERT_GE(wav.size(), 44u);
    const uint32_t dataBytes = uint32_t(frames * sampleRate / wanted.fps * 4);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(wav, 4), 36 + dataBytes);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1);  // PCM
    EXPECT_EQ(le16(wav, 22), 2);
    EXPECT_EQ(le32(wav, 24), uint32_t(sampleRate));
    EXPECT_EQ(le32(wav, 28), uint32_t(sampleRate * 4));
    EXPECT_EQ(le16(wav, 32), 4);
    EXPECT_EQ(le16(wav, 34), 16);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), dataBytes);
    EXPECT_EQ(wav.size(), 44 + size_t(dataBytes));
}

INSTANTIATE_TEST_SUITE_P(Rates, CaptureWav,
                         ::testing::Values(WavCase{60, 0}, WavCase{48, 10}, WavCase{11, 3}),
                         [](const ::testing::TestParamInfo<WavCase>& tested) {
                             return std::to_string(tested.param.fps) + "fps";
                         });

struct CommandCase {
    const char* title;
    const char* arguments;
    const char* environment;
    int status;
    const char* message;  // a piece of what it prints
};

std::ostream& operator<<(std::ostream& out, const CommandCase& c)
{
    return out << c.title;
}

class CaptureCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CaptureCommand, ExitsWithItsStatusAndSaysWhy)
{
    const CommandCase c = GetParam();
    TempDir folder;
    folder.write("data/globals.ksc", "scenes\n");  // no music: --frames is needed
    folder.write("blocked", "a file where the output folder would go");
    folder.write("earlier.mp4", "an earlier video");
    folder.write("folder.mp4/inside", "a folder where the video would go");
    const CommandRun run = runCapture(folder.path(), c.arguments, c.environment);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE((run.out + run.err).find(c.message), std::string::npos)
        << run.out << run.err;
    // No option writes or replaces a file of the user's.
    EXPECT_EQ(fileText(folder.path() + "/earlier.mp4"), "an earlier video");
    if (c.status != 0) {
        EXPECT_FALSE(fs::exists(folder.path() + "/capture/frame_000000.png"));
        // Neither the video nor its partial file stays after a failure.
        EXPECT_FALSE(fs::exists(folder.path() + "/show.mp4"));
        EXPECT_FALSE(fs::exists(folder.path() + "/show.unfinished-capture.mp4"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureCommand,
    ::testing::Values(
        CommandCase{"help", "--help", "", 0, "Usage: demo_capture"},
        CommandCase{"frames_without_music", "--frames 2", "", 0, "captured 2 frames"},
        CommandCase{"unknown", "--speed 3", "", 2, "unknown argument \"--speed\""},
        CommandCase{"no_value", "--fps", "", 2, "--fps needs a value"},
        CommandCase{"fps_zero", "--fps 0", "", 2, "--fps takes a whole number"},
        CommandCase{"fps_text", "--fps fast", "", 2, "--fps takes a whole number"},
        // Below 10 frames per second the once-a-frame animations run away.
        CommandCase{"fps_one", "--fps 1 --frames 2", "", 2, "--fps 1 is too low"},
        CommandCase{"fps_four", "--fps 4 --frames 2", "", 2, "--fps 4 is too low"},
        CommandCase{"fps_nine", "--fps 9 --frames 2", "", 2, "at least 10 frames per second"},
        CommandCase{"fps_ten", "--fps 10 --frames 2", "", 0, "captured 2 frames"},
        CommandCase{"help_tells_overwrite", "--help", "", 0, "--overwrite"},
        CommandCase{"frames_negative", "--frames -5", "", 2, "--frames takes a whole number"},
        CommandCase{"folder_blocked", "--out blocked/inside", "", 1, "cannot make the folder"},
        CommandCase{"no_music_no_end", "", "", 1, "give --frames"},
        CommandCase{"no_display", "--frames 2", "DISPLAY=:97531", 1, "Couldn't set GL mode: "},
        CommandCase{"video_without_ffmpeg", "--frames 2 --video show.mp4", "PATH=/nowhere", 1,
                    "ffmpeg is not installed"},
        CommandCase{"video_ffmpeg_fails", "--frames 2 --video show.mp4 --video-options '-c:v nosuch'",
                    "", 1, "ffmpeg could not make show.mp4"},
        CommandCase{"video_exists", "--frames 2 --video blocked", "", 1,
                    "blocked: the file exists: give --overwrite"},
        CommandCase{"video_folder_missing", "--frames 2 --video none/show.mp4", "", 1,
                    "none/show.mp4: cannot be written"},
        CommandCase{"video_no_name", "--video ''", "", 2, "--video takes a file name"},
        CommandCase{"size_zero", "--size 0x600", "", 2, "--size takes WIDTHxHEIGHT"},
        CommandCase{"size_negative", "--size -800x600", "", 2, "not \"-800x600\""},
        CommandCase{"size_one_number", "--size 1080", "", 2, "--size takes WIDTHxHEIGHT"},
        CommandCase{"size_over_limit", "--size 100000x100 --frames 1", "", 1,
                    "--size 100000x100: it is over this OpenGL's limit of"},
        // A time for --from is the nearest frame at the rate, given before or after.
        CommandCase{"from_minutes", "--fps 10 --from 0:01 --frames 1", "", 0, "frame_000010.png"},
        CommandCase{"from_seconds", "--from 0.5s --fps 20 --frames 1", "", 0, "frame_000010.png"},
        CommandCase{"from_fraction", "--from 1.5", "", 2, "--from takes a frame number"},
        CommandCase{"from_word", "--from soon", "", 2, "or a time (1:35.5, 95.5s)"},
        // --video-options names no output and changes nothing but the encoding.
        CommandCase{"video_options_output", "--frames 2 --video show.mp4 --video-options earlier.mp4",
                    "", 2, "\"earlier.mp4\" is not an option name: ffmpeg would take it as another output file"},
        CommandCase{"video_options_overwrite", "--frames 2 --video show.mp4 --video-options '-y earlier.mp4'",
                    "", 2, "\"-y\" is refused"},
        CommandCase{"video_options_length", "--frames 2 --video show.mp4 --video-options '-t 1'", "",
                    2, "others change what the video holds or write other files"},
        CommandCase{"video_options_taken", "--frames 2 --video show.mp4 --video-options '-crf 30 -tune film'",
                    "", 0, "video: show.mp4"},
        // What ffmpeg would refuse only once the show is read and drawn.
        CommandCase{"video_is_folder", "--frames 2 --video folder.mp4 --overwrite", "", 1,
                    "folder.mp4: it is not a file"},
        CommandCase{"video_no_extension", "--frames 2 --video show", "", 1,
                    "the name needs an extension"},
        CommandCase{"video_named_like_option", "--frames 2 --video -x.mp4", "", 0, "video: -x.mp4"},
        CommandCase{"video_odd_size", "--frames 2 --video show.mp4 --size 3x2", "", 1,
                    "the width and height must be even: 2x2 is the largest"},
        CommandCase{"video_too_large", "--frames 2 --video show.mp4 --size 16384x16384", "", 1,
                    "H.264 frames hold at most 139264 macroblocks"}),
    [](const ::testing::TestParamInfo<CommandCase>& tested) {
        return std::string(tested.param.title);
    });

// What a folder holds before a capture into it: an earlier capture's files,
// and files of the user's that only look alike.
struct EarlierFolder {
    const char* title;
    std::vector<std::string> captureFiles;  // the earlier capture's, removed by --overwrite
};

std::ostream& operator<<(std::ostream& out, const EarlierFolder& c)
{
    return out << c.title;
}

const std::vector<std::string> userFiles = {"notes.txt", "frame_1.png", "frame_000001.png.bak",
                                            "soundtrack.wav.old"};

class CaptureIntoEarlierCapture : public ::testing::TestWithParam<EarlierFolder> {
protected:
    // A show without music, and the folder `capture` holding the case's
    // earlier files beside the user's.
    void SetUp() override
    {
        show.write("data/globals.ksc", "scenes\n");
        for (const std::string& name : GetParam().captureFiles)
            show.write("capture/" + name, "earlier");
        for (const std::string& name : userFiles)
            show.write("capture/" + name, "the user's");
    }

    std::vector<std::string> expectedNames(const std::vector<std::string>& capture) const
    {
        std::vector<std::string> names = capture;
        names.insert(names.end(), userFiles.begin(), userFiles.end());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir show;
};

TEST_P(CaptureIntoEarlierCapture, IsRefusedAndLeavesTheFolderAsItWas)
{
    const CommandRun run = runCapture(show.path(), "--frames 2");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("earlier capture"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--overwrite"), std::string::npos) << run.err;
    EXPECT_EQ(fileNames(show.path() + "/capture"), expectedNames(GetParam().captureFiles));
    for (const std::string& name : GetParam().captureFiles)
        EXPECT_EQ(fileText(show.path() + "/capture/" + name), "earlier") << name;
}

TEST_P(CaptureIntoEarlierCapture, OverwriteLeavesExactlyTheNewFramesBesideTheUsersFiles)
{
    const CommandRun run = runCapture(show.path(), "--frames 2 --overwrite");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fileNames(show.path() + "/capture"),
              expectedNames({frameName(0), frameName(1), "soundtrack.wav"}));
    for (const std::string& name : userFiles)
        EXPECT_EQ(fileText(show.path() + "/capture/" + name), "the user's") << name;
    EXPECT_NE(fileText(show.path() + "/capture/" + frameName(0)), "earlier");
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CaptureIntoEarlierCapture,
    ::testing::Values(
        EarlierFolder{"longer_run", {frameName(0), frameName(1), frameName(2), frameName(3),
                                     "soundtrack.wav"}},
        EarlierFolder{"soundtrack_alone", {"soundtrack.wav"}},
        EarlierFolder{"frame_past_six_digits", {"frame_1000000.png"}}),
    [](const ::testing::TestParamInfo<EarlierFolder>& tested) {
        return std::string(tested.param.title);
    });

// A range of the show: its frames are the full capture's, byte for byte, and
// its sound is the same span of the full capture's samples.
TEST(CaptureRange, HoldsTheSameFramesAndSamplesAsTheFullCapture)
{
    TempDir show;
    ASSERT_NO_FATAL_FAILURE(writeShow(show));
    ASSERT_EQ(runCapture(show.path(), "--fps 48 --out full").status, 0);
    constexpr int first = 10, count = 8;
    const CommandRun range = runCapture(show.path(), "--fps 48 --out range --from " +
                                                         std::to_string(first) + " --frames " +
                                                         std::to_string(count));
    ASSERT_EQ(range.status, 0) << range.err;
    for (int frame = first; frame < first + count; ++frame) {
        const std::string name = frameName(frame);
        EXPECT_TRUE(fileText(show.path() + "/range/" + name) ==
                    fileText(show.path() + "/full/" + name)) << name;
    }
    EXPECT_FALSE(fs::exists(show.path() + "/range/" + frameName(first - 1)));
    EXPECT_FALSE(fs::exists(show.path() + "/range/" + frameName(first + count)));
    // 48 fps: 918.75 module frames a frame, so the span starts and ends on
    // the rounded-down boundaries the full capture's frames have.
    const size_t begin = size_t(first) * sampleRate / 48, end = size_t(first + count) * sampleRate / 48;
    const std::string full = fileText(show.path() + "/full/soundtrack.wav");
    const std::string part = fileText(show.path() + "/range/soundtrack.wav");
    ASSERT_EQ(part.size(), 44 + (end - begin) * 4);
    EXPECT_TRUE(part.substr(44) == full.substr(44 + begin * 4, (end - begin) * 4));
}

// What --count-frames answers: the frames a capture with the same options
// writes, alone on standard output, with nothing captured.
struct CountCase {
    const char* arguments;
    int status;
    const char* answer;  // standard output
};

std::ostream& operator<<(std::ostream& out, const CountCase& c)
{
    return out << c.arguments;
}

// Runs the capture with `question` and the case's arguments, and checks that
// only the answer reaches standard output and nothing is captured.
void expectAnswer(const std::string& question, const CountCase& c)
{
    TempDir show;
    ASSERT_NO_FATAL_FAILURE(writeShow(show));
    const CommandRun run = runCapture(show.path(), question + " " + c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.answer);
    EXPECT_FALSE(fs::exists(show.path() + "/capture"));
    EXPECT_FALSE(fs::exists(show.path() + "/show.unfinished-capture.mp4"));
}

class CaptureCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(CaptureCount, AnswersAloneOnStandardOutput)
{
    expectAnswer("--count-frames", GetParam());
}

// The module ends at 1.2 s: 36 frames at 30 frames per second.
INSTANTIATE_TEST_SUITE_P(Cases, CaptureCount,
                         ::testing::Values(CountCase{"", 0, "36\n"},
                                           CountCase{"--fps 60", 0, "72\n"},
                                           CountCase{"--from 30", 0, "6\n"},
                                           CountCase{"--from 0.5s --frames 100", 0, "21\n"},
                                           CountCase{"--frames 10", 0, "10\n"},
                                           CountCase{"--from 36", 1, ""}));

// What --plan answers: the first frame, the count and the rate, and for a
// video the file ffmpeg writes first and the sound's encoding, so that a
// script that splits a capture follows the capture's own rules.
class CapturePlan : public ::testing::TestWithParam<CountCase> {};

TEST_P(CapturePlan, AnswersAloneOnStandardOutput)
{
    expectAnswer("--plan", GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CapturePlan,
    ::testing::Values(CountCase{"", 0, "first 0\nframes 36\nfps 30\n"},
                      CountCase{"--fps 60 --from 0.5s --video show.mp4", 0,
                                "first 30\nframes 42\nfps 60\npartial show.unfinished-capture.mp4\n"
                                "sound -c:a aac -b:a 192k\n"},
                      CountCase{"--from 0:01 --frames 2 --video out/show.mkv", 0,
                                "first 30\nframes 2\nfps 30\npartial out/show.unfinished-capture.mkv\n"
                                "sound -c:a flac\n"},
                      CountCase{"--from 36", 1, ""}));

// The second Z00 of the "samerow" module, at 1.2 s, passes the last of two
// scenes and so ends the show 0.72 s before its module: the count is the
// frames the capture writes, up to the frame whose step ends it.
TEST(CaptureCountEarlyEnd, IsTheFramesTheCaptureWrites)
{
    TempDir show;
    const std::string tool =
        "python3 " SHOW_DIR "/../tools/make_xm.py samerow " + show.path() + "/data/samerow.xm";
    ASSERT_EQ(std::system(tool.c_str()), 0);
    show.write("data/globals.ksc", "new scene data\\one.ksc one\nnew scene data\\one.ksc two\n"
                                   "music on\nmusic file data\\samerow.xm\nscenes one two\n");
    show.write("data/materials.ksc",
               "red,data\\none.bmp,GL_REPEAT,GL_REPEAT,GL_LINEAR,GL_LINEAR,1,0,0,1;");
    show.write("data/one.ksc", "on load\nnew background back\nload red\nend new\n");
    const CommandRun count = runCapture(show.path(), "--count-frames");
    ASSERT_EQ(count.status, 0) << count.err;
    const size_t frames = std::stoul(count.out);
    EXPECT_GE(frames, 36u);  // the Z00 at 1.2 s is handled
    EXPECT_LT(frames, 58u);  // the module's 1.92 s
    ASSERT_EQ(runCapture(show.path(), "--out frames").status, 0);
    EXPECT_EQ(fileNames(show.path() + "/frames").size(), frames + 1);  // and the WAV
}

// --- video files ---------------------------------------------------------------

// The frames of a video file as ffmpeg decodes them: RGB, top row first.
std::string decodedFrames(const std::string& path, const TempDir& scratch)
{
    const CommandRun run = runCommand(
        "ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgb24 -", scratch.path());
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

std::string decodedSound(const std::string& path, const TempDir& scratch)
{
    const CommandRun run =
        runCommand("ffmpeg -v error -i '" + path + "' -f s16le -ac 2 -ar 44100 -", scratch.path());
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

// A PNG frame's pixels, RGB, top row first; empty when it does not read.
std::string pngRows(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return "";
    image.format = PNG_FORMAT_RGB;
    std::string pixels(PNG_IMAGE_SIZE(image), '\0');
    if (!png_image_finish_read(&image, nullptr, &pixels[0], 0, nullptr))
        return "";
    return pixels;
}

// With a lossless codec the video holds exactly the PNG capture's frames,
// and its sound exactly the WAV's samples; with the defaults, H.264 and AAC
// close to them.
TEST(CaptureVideo, HoldsThePictureCapturesFramesAndSound)
{
    TempDir show;
    ASSERT_NO_FATAL_FAILURE(writeShow(show));
    ASSERT_EQ(runCapture(show.path(), "--fps 30 --out pictures").status, 0);
    const CommandRun lossless = runCapture(
        show.path(), "--fps 30 --video lossless.mkv --video-options '-c:v libx264rgb -qp 0 "
                     "-pix_fmt rgb24'");
    ASSERT_EQ(lossless.status, 0) << lossless.err;
    EXPECT_NE(lossless.err.find("video: lossless.mkv"), std::string::npos) << lossless.err;
    EXPECT_FALSE(fs::exists(show.path() + "/lossless.unfinished-capture.mkv"));

    const std::vector<std::string> names = fileNames(show.path() + "/pictures");
    const size_t frameCount = names.size() - 1;  // and the WAV
    const size_t frameBytes = 800 * 600 * 3;
    const std::string frames = decodedFrames(show.path() + "/lossless.mkv", show);
    ASSERT_EQ(frames.size(), frameCount * frameBytes);
    for (size_t frame = 0; frame < frameCount; ++frame)
        EXPECT_TRUE(frames.compare(frame * frameBytes, frameBytes,
                                   pngRows(show.path() + "/pictures/" + frameName(int(frame)))) == 0)
            << frame;
    const std::string wav = fileText(show.path() + "/pictures/soundtrack.wav");
    EXPECT_TRUE(decodedSound(show.path() + "/lossless.mkv", show) == wav.substr(44));

    const CommandRun standard = runCapture(show.path(), "--fps 30 --video show.mp4");
    ASSERT_EQ(standard.status, 0) << standard.err;
    const CommandRun probe = runCommand(
        "ffprobe -v error -show_entries stream=codec_name,pix_fmt,width,height,r_frame_rate "
        "-of compact=nokey=1 '" + show.path() + "/show.mp4'", show.path());
    EXPECT_EQ(probe.out, "stream|h264|800|600|yuv420p|30/1\nstream|aac|0/0\n");
    const std::string lossy = decodedFrames(show.path() + "/show.mp4", show);
    ASSERT_EQ(lossy.size(), frames.size());
    double difference = 0.0;
    for (size_t k = 0; k < lossy.size(); ++k)
        difference += std::abs(int(uint8_t(lossy[k])) - int(uint8_t(frames[k])));
    EXPECT_LT(difference / double(lossy.size()), 3.0);
}

// A disk that fills during the capture (here a limit on the size of a file,
// which fails writes as a full disk does): the cause on a line of its own,
// exit status 1, no summary naming the output, and no video left.
TEST(CaptureFullDisk, StopsAndSaysWhy)
{
    TempDir show, scratch;
    ASSERT_NO_FATAL_FAILURE(writeShow(show));
    // The limit, 50 KiB, is under a second of 16-bit sound.
    const std::pair<const char*, const char*> outputs[] = {
        {"--out pictures", "\ndemo_capture: cannot write pictures/soundtrack.wav: File too large\n"},
        {"--video show.mkv --video-options '-c:a pcm_s16le'",
         "\ndemo_capture: ffmpeg could not make show.mkv (exit status 1): "},
    };
    for (const auto& [arguments, message] : outputs) {
        const CommandRun run = runCommand(
            "cd '" + show.path() + "' && trap '' XFSZ && ulimit -f 100 && exec timeout 300 " +
                DEMO_CAPTURE_PATH " " + arguments,
            scratch.path());
        EXPECT_EQ(run.status, 1) << arguments << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("video: "), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("frames: "), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(show.path() + "/show.mkv"));
    EXPECT_FALSE(fs::exists(show.path() + "/show.unfinished-capture.mkv"));
}

// --- stops, kills and races ------------------------------------------------------

// How long a test waits for a capture process: a sanitized capture on a
// busy machine is slow to start.
constexpr double processSeconds = 120.0;

// The built demo_capture running in the background in `folder` on the
// display of the test run, in a process group of its own (as a shell's job
// is), its standard error in the file "stderr.txt" there; `temporary` is its
// TMPDIR unless empty.
class CaptureProcess {
public:
    CaptureProcess(const std::string& showFolder, std::vector<std::string> arguments,
                   const std::string& temporary = "")
        : folder(showFolder)
    {
        std::vector<char*> argv = {const_cast<char*>("demo_capture")};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            if (chdir(folder.c_str()) != 0)
                _exit(127);
            if (!temporary.empty())
                setenv("TMPDIR", temporary.c_str(), 1);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("stderr.txt", "w", stderr);
            execv(DEMO_CAPTURE_PATH, argv.data());
            _exit(127);
        }
    }
    ~CaptureProcess()
    {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Waits until the progress line shows frames: the capture is drawing.
    bool waitForFrames()
    {
        return pollUntil([&] { return standardError().find("\rframe ") != std::string::npos; },
                         processSeconds);
    }
    // Sends `signal` to the capture's process group, as a terminal does.
    void signalGroup(int signal) const { kill(-pid, signal); }
    void signal(int signal) const { kill(pid, signal); }
    // Waits for the process to end: its exit status, or -1 when it did not
    // end in time or a signal ended it.
    int waitForExit()
    {
        int status = 0;
        if (!pollUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, processSeconds))
            return -1;
        ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string standardError() const { return fileText(folder + "/stderr.txt"); }

private:
    std::string folder;
    pid_t pid = -1;
    bool ended = false;
};

// A show that nothing ends but --frames: an empty one, drawn small and fast.
void writeEndlessShow(const TempDir& show)
{
    show.write("data/globals.ksc", "scenes\n");
}

// The total is the capture's own, and so is the window's title, which counts to it.
const std::vector<std::string> endlessCapture = {"--frames", "999983", "--size", "64x48"};

// Presses Escape in the window of the capture of endlessCapture.
void pressEscapeInCapture()
{
    const TempDir scratch;
    CommandRun found;
    ASSERT_TRUE(pollUntil([&] {
        found = runCommand("xdotool search --name ' / 999983$'", scratch.path());
        return found.status == 0 && !found.out.empty();
    }, processSeconds));
    // Sent to the window itself: without a window manager, keys typed into
    // the display in general never reach it.
    const std::string window = found.out.substr(0, found.out.find('\n'));
    runCommand("xdotool key --window " + window + " Escape", scratch.path());
}

std::vector<std::string> withArguments(std::vector<std::string> arguments,
                                       const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

struct StopCase {
    const char* title;
    int signal;  // 0: Escape in the window
    bool video;  // --video show.mp4, or frames in capture/
    int status;
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const StopCase& c)
{
    return out << c.title;
}

class CaptureStop : public ::testing::TestWithParam<StopCase> {};

// A signal while frames are captured stops the capture, as Escape in its
// window does: the status a shell expects (1 for the window), how far it
// got, no video under its name and no partial file; the frames written stay,
// but no soundtrack that claims to be the whole.
TEST_P(CaptureStop, ExitsWithTheSignalsStatusAndLeavesNothingUnfinished)
{
    const StopCase c = GetParam();
    TempDir show;
    writeEndlessShow(show);
    const std::vector<std::string> output =
        c.video ? std::vector<std::string>{"--video", "show.mp4"} : std::vector<std::string>{};
    CaptureProcess capture(show.path(), withArguments(endlessCapture, output));
    ASSERT_TRUE(capture.waitForFrames()) << capture.standardError();
    if (c.signal)
        capture.signalGroup(c.signal);
    else
        ASSERT_NO_FATAL_FAILURE(pressEscapeInCapture());
    EXPECT_EQ(capture.waitForExit(), c.status);
    const std::string err = capture.standardError();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    long long frames = -1;
    const size_t at = err.find(" at frame ");
    ASSERT_NE(at, std::string::npos) << err;
    ASSERT_EQ(std::sscanf(err.c_str() + at, " at frame %lld of 999983: ", &frames), 1) << err;
    EXPECT_EQ(err.find("captured "), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(show.path() + "/show.mp4"));
    EXPECT_FALSE(fs::exists(show.path() + "/show.unfinished-capture.mp4"));
    if (c.video)
        return;
    EXPECT_NE(err.find("capture/frame_000000.png to capture/" + frameName(int(frames) - 1) +
                       " are written"),
              std::string::npos)
        << err;
    std::vector<std::string> written;
    for (int frame = 0; frame < frames; ++frame)
        written.push_back(frameName(frame));
    EXPECT_EQ(fileNames(show.path() + "/capture"), written);
    EXPECT_EQ(pngRows(show.path() + "/capture/" + written.back()).size(), 64u * 48 * 3);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CaptureStop,
    ::testing::Values(
        StopCase{"sigint_video", SIGINT, true, 130, "stopped by SIGINT at frame "},
        StopCase{"sigterm_video", SIGTERM, true, 143,
                 "stopped by SIGTERM at frame "},
        StopCase{"sighup_video", SIGHUP, true, 129, "no video made (show.mp4 is not written)"},
        StopCase{"sigterm_frames", SIGTERM, false, 143, "without the soundtrack"},
        StopCase{"sigint_frames", SIGINT, false, 130, "stopped by SIGINT at frame "},
        StopCase{"escape_video", 0, true, 1, "stopped from its window (closed, or Escape) at frame "},
        StopCase{"escape_frames", 0, false, 1, "capture/frame_000000.png to "}),
    [](const ::testing::TestParamInfo<StopCase>& tested) {
        return std::string(tested.param.title);
    });

// Long enough to be still running when its progress has been seen.
const std::vector<std::string> shortVideo = {"--frames", "3000", "--size", "64x48", "--video",
                                             "show.mp4"};

// While one capture makes a video, a second one into the same name is
// refused at once; the first makes its video.
TEST(CaptureSameVideo, IsRefusedWhileAnotherCaptureMakesIt)
{
    TempDir show;
    writeEndlessShow(show);
    CaptureProcess first(show.path(), shortVideo);
    ASSERT_TRUE(first.waitForFrames()) << first.standardError();
    // Held still, so that it cannot end while the second one looks.
    first.signal(SIGSTOP);
    const CommandRun second = runCapture(show.path(), "--frames 2 --size 64x48 --video show.mp4");
    first.signal(SIGCONT);
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_NE(second.err.find("demo_capture: show.mp4 is being made by another capture"),
              std::string::npos)
        << second.err;
    EXPECT_EQ(first.waitForExit(), 0) << first.standardError();
    EXPECT_NE(first.standardError().find("video: show.mp4"), std::string::npos);
    EXPECT_EQ(decodedFrames(show.path() + "/show.mp4", show).size(), 3000u * 64 * 48 * 3);
    EXPECT_FALSE(fs::exists(show.path() + "/show.unfinished-capture.mp4"));
}

// A file that appears under the video's name while it is made is not
// replaced without --overwrite: the capture fails, saying so, and removes
// its partial file.
TEST(CaptureSameVideo, DoesNotReplaceAFileThatAppearedMeanwhile)
{
    TempDir show;
    writeEndlessShow(show);
    CaptureProcess capture(show.path(), shortVideo);
    ASSERT_TRUE(capture.waitForFrames()) << capture.standardError();
    capture.signal(SIGSTOP);
    show.write("show.mp4", "made meanwhile");
    capture.signal(SIGCONT);
    EXPECT_EQ(capture.waitForExit(), 1);
    EXPECT_NE(capture.standardError().find(
                  "show.mp4 appeared while the capture ran: give --overwrite to replace it"),
              std::string::npos)
        << capture.standardError();
    EXPECT_EQ(fileText(show.path() + "/show.mp4"), "made meanwhile");
    EXPECT_FALSE(fs::exists(show.path() + "/show.unfinished-capture.mp4"));
}

// A partial file that no capture holds is a stopped one's leftover: it is
// replaced, and said so. A file of the user's named NAME.partial.EXT is theirs.
TEST(CaptureSameVideo, ReplacesALeftoverPartialFile)
{
    TempDir show;
    writeEndlessShow(show);
    show.write("show.unfinished-capture.mp4", "leftover");
    show.write("show.partial.mp4", "the user's");
    const CommandRun run = runCapture(show.path(), "--frames 2 --size 64x48 --video show.mp4");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("replacing the leftover show.unfinished-capture.mp4 of a stopped capture"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(show.path() + "/show.unfinished-capture.mp4"));
    EXPECT_EQ(fileText(show.path() + "/show.partial.mp4"), "the user's");
    EXPECT_EQ(decodedFrames(show.path() + "/show.mp4", show).size(), 2u * 64 * 48 * 3);
}

// Whether another process holds the lock on `path`.
bool lockedElsewhere(const std::string& path)
{
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    const bool held = flock(file, LOCK_EX | LOCK_NB) != 0;
    close(file);
    return held;
}

// A capture killed outright leaves no file of ffmpeg's messages in its
// temporary folder, and its partial file, once ffmpeg has let it go, is
// replaced by the next capture into the same name.
TEST(CaptureKilled, LeavesNoMessagesFileAndALeftoverTheNextRunReplaces)
{
    TempDir show, temporary;
    writeEndlessShow(show);
    CaptureProcess capture(show.path(), withArguments(endlessCapture, {"--video", "show.mp4"}),
                           temporary.path());
    ASSERT_TRUE(capture.waitForFrames()) << capture.standardError();
    EXPECT_TRUE(fs::is_empty(temporary.path()));
    capture.signal(SIGKILL);
    EXPECT_EQ(capture.waitForExit(), -1);
    EXPECT_TRUE(fs::is_empty(temporary.path()));
    // ffmpeg, left alone, finishes what it began and lets the file go.
    const std::string partial = show.path() + "/show.unfinished-capture.mp4";
    EXPECT_TRUE(pollUntil([&] { return !lockedElsewhere(partial); }, processSeconds));
    const CommandRun next = runCapture(show.path(), "--frames 2 --size 64x48 --video show.mp4",
                                       "TMPDIR=" + temporary.path());
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.err.find("replacing the leftover show.unfinished-capture.mp4"), std::string::npos)
        << next.err;
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_TRUE(fs::is_empty(temporary.path()));
    EXPECT_EQ(decodedFrames(show.path() + "/show.mp4", show).size(), 2u * 64 * 48 * 3);
}

// --- frame sizes ---------------------------------------------------------------

using Point = std::pair<int, int>;

struct SizeCase {
    const char* size;
    int width, height;
    std::vector<Point> picture;  // pixels inside the 4:3 picture
    std::vector<Point> bars;     // pixels of the black bars beside it
};

std::ostream& operator<<(std::ostream& out, const SizeCase& c)
{
    return out << c.size;
}

class CaptureSize : public ::testing::TestWithParam<SizeCase> {};

// The whole picture, as large as fits and centred, with black bars where the
// frame is another shape: the red backdrop fills exactly the picture, and
// once sync 23 hides it the frame clear colour does, while the bars stay black.
TEST_P(CaptureSize, DrawsTheWholePictureBoxedInBlack)
{
    const SizeCase c = GetParam();
    TempDir show;
    ASSERT_NO_FATAL_FAILURE(writeShow(show));
    const CommandRun run =
        runCapture(show.path(), std::string("--fps 60 --from 67 --frames 2 --size ") + c.size);
    ASSERT_EQ(run.status, 0) << run.err;
    const Rgb black{0, 0, 0};
    for (const auto& [frame, inside] : {std::pair{67, red}, std::pair{68, clearColour}}) {
        const std::string path = show.path() + "/capture/" + frameName(frame);
        EXPECT_EQ(pngRows(path).size(), size_t(c.width) * c.height * 3) << frame;
        for (const Point& p : c.picture)
            EXPECT_EQ(pngPixel(path, p.first, p.second), inside) << frame << " " << p.first << "," << p.second;
        for (const Point& p : c.bars)
            EXPECT_EQ(pngPixel(path, p.first, p.second), black) << frame << " " << p.first << "," << p.second;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CaptureSize,
    ::testing::Values(
        // Pillarbox: a 1440 x 1080 picture from x = 240.
        SizeCase{"1920x1080", 1920, 1080, {{240, 540}, {1679, 540}, {960, 0}, {960, 1079}},
                 {{0, 0}, {239, 540}, {1680, 540}, {1919, 1079}}},
        // Letterbox: an 800 x 600 picture from y = 200.
        SizeCase{"800x1000", 800, 1000, {{400, 200}, {400, 799}, {0, 500}, {799, 500}},
                 {{0, 0}, {400, 199}, {400, 800}, {799, 999}}},
        SizeCase{"1024x768", 1024, 768, {{0, 0}, {1023, 767}}, {}},
        // One column too wide for 4:3: it stays black.
        SizeCase{"641x480", 641, 480, {{0, 0}, {639, 479}}, {{640, 0}, {640, 479}}},
        SizeCase{"800x600", 800, 600, {{0, 0}, {799, 599}}, {}}),
    [](const ::testing::TestParamInfo<SizeCase>& tested) {
        return "size_" + std::string(tested.param.size);
    });

// The mean difference, over all colour values, between an 800 x 600 frame
// and a 1600 x 1200 one shrunk by averaging each 2 x 2 block.
double differenceFromHalved(const std::string& small, const std::string& large)
{
    if (small.size() != 800u * 600 * 3 || large.size() != 1600u * 1200 * 3)
        return 1e9;
    const auto at = [&large](int x, int y, int c) { return int(uint8_t(large[(size_t(y) * 1600 + x) * 3 + c])); };
    double total = 0.0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            for (int c = 0; c < 3; ++c) {
                const double mean = (at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) +
                                     at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c)) / 4.0;
                total += std::abs(mean - int(uint8_t(small[(size_t(y) * 800 + x) * 3 + c])));
            }
    return total / small.size();
}

// Drawn twice as large, frames of the bundled show shrink back to nearly the
// show's own 800 x 600 frames: the projection, the screen layers, the text,
// the symbols and the vector ball's lines all scale with the picture.
TEST(CaptureLarger, ShrinksBackToTheShowsOwnFrame)
{
    TempDir scratch;
    // The boxes' edges, the vector ball, the symbols and the greetings' text.
    // Measured: 0.36, 2.6, 0.17 and 0.35. The vector ball's lines drawn 2
    // pixels wide instead of 4 give 4.9.
    const std::pair<const char*, double> frameLimits[] = {
        {"10s", 1.0}, {"115s", 3.5}, {"130s", 1.0}, {"160s", 1.0}};
    for (const auto& [time, limit] : frameLimits) {
        std::string frames[2];
        for (int k = 0; k < 2; ++k) {
            const std::string out = scratch.path() + "/" + time + std::to_string(k);
            const CommandRun run = runCommand(
                "cd '" SHOW_DIR "' && timeout 300 " DEMO_CAPTURE_PATH " --from " +
                    std::string(time) + " --frames 1 --out '" + out + "' --size " +
                    (k == 0 ? "800x600" : "1600x1200") + " > /dev/null",
                scratch.path());
            ASSERT_EQ(run.status, 0) << run.err;
            const std::vector<std::string> names = fileNames(out);
            ASSERT_EQ(names.size(), 2u);
            frames[k] = pngRows(out + "/" + names.front());
        }
        EXPECT_LT(differenceFromHalved(frames[0], frames[1]), limit) << time;
    }
}

// --- captures split across jobs -------------------------------------------------

// The command line of tools/capture-parallel.sh on the show in `show` with
// the demo_capture under test (or `capture`), to run in the show's folder;
// `environment` (env's arguments) changes its environment.
std::string parallelCaptureCommand(const TempDir& show, const std::string& arguments,
                                   const std::string& capture = DEMO_CAPTURE_PATH,
                                   const std::string& environment = "")
{
    return "env " + environment + " " TOOLS_DIR "/capture-parallel.sh --capture '" + capture +
           "' --show '" + show.path() + "' " + arguments;
}

// Runs tools/capture-parallel.sh on the show in `show`, on the display of
// the test run unless `environment` says otherwise.
CommandRun runParallelCapture(const TempDir& show, const std::string& arguments,
                              const std::string& capture = DEMO_CAPTURE_PATH,
                              const std::string& environment = "")
{
    const TempDir scratch;  // for the command's output, away from the show's files
    return runTimed("cd '" + show.path() + "' && timeout 600 " +
                        parallelCaptureCommand(show, arguments, capture, environment),
                    scratch.path());
}

// A shell command line running in the background while the test goes on,
// its standard output and error in files of `scratch`. One that the test
// leaves running is stopped as a user would stop it, then killed.
class BackgroundCommand {
public:
    BackgroundCommand(const std::string& command, const TempDir& scratch)
        : errPath(scratch.path() + "/background.err")
    {
        const std::string outPath = scratch.path() + "/background.out";
        pid = fork();
        if (pid == 0) {
            std::freopen(outPath.c_str(), "w", stdout);
            std::freopen(errPath.c_str(), "w", stderr);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~BackgroundCommand()
    {
        if (pid > 0 && !ended) {
            kill(pid, SIGTERM);
            if (waitForExit(60.0) == -1 && !ended) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    BackgroundCommand(const BackgroundCommand&) = delete;
    BackgroundCommand& operator=(const BackgroundCommand&) = delete;

    bool signal(int number) const { return pid > 0 && kill(pid, number) == 0; }
    // Its exit status once it ends; -1 when it did not end in time or a
    // signal ended it.
    int waitForExit(double seconds = 300.0)
    {
        int status = 0;
        if (!pollUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds))
            return -1;
        ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string err() const { return fileText(errPath); }

private:
    pid_t pid = -1;
    bool ended = false;
    std::string errPath;
};

// Processes that have `entry` (NAME=VALUE) in their environment.
std::vector<std::string> processesWithEnvironment(const std::string& entry)
{
    std::vector<std::string> found;
    for (const auto& process : fs::directory_iterator("/proc")) {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string environment = fileText(process.path().string() + "/environ");
        if (('\0' + environment).find('\0' + entry + '\0') != std::string::npos)
            found.push_back(name + " " + fileText(process.path().string() + "/comm"));
    }
    return found;
}

// A capture program that runs the demo_capture under test; `before` is
// shell code it runs first for each part it captures (not for --plan).
std::string writeWrappedCapture(const TempDir& folder, const std::string& name,
                                const std::string& before)
{
    const std::string path = folder.write(
        name, "#!/bin/sh\ncase \" $* \" in *\" --plan \"*) ;;\n*)\n" + before +
                  "\n;;\nesac\nexec " DEMO_CAPTURE_PATH " \"$@\"\n");
    fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
    return path;
}

// The number of pictures in a video, as ffprobe counts them.
std::string videoFrameCount(const std::string& path, const TempDir& scratch)
{
    CommandRun run = runCommand("ffprobe -v error -select_streams v:0 -count_packets "
                                "-show_entries stream=nb_read_packets -of csv=p=0 '" + path + "'",
                                scratch.path());
    while (!run.out.empty() && run.out.back() == '\n')
        run.out.pop_back();
    return run.out;
}

const char* const losslessVideo = "--video-options '-c:v libx264rgb -qp 0 -pix_fmt rgb24'";

// Two jobs capture three ranges at 60 frames per second; the parts joined
// hold what one capture gives: the same decoded frames and samples when the
// codec is lossless, and no gap in the pictures' times at the joins.
TEST(CaptureParallel, JoinsPartsIntoTheSingleCapture)
{
    TempDir show, scratch;
    ASSERT_NO_FATAL_FAILURE(writeShow(show));
    const CommandRun single =
        runCapture(show.path(), std::string("--fps 60 --video single.mkv ") + losslessVideo);
    ASSERT_EQ(single.status, 0) << single.err;
    const CommandRun joined = runParallelCapture(
        show, std::string("--fps 60 --jobs 2 --parts 3 --video joined.mkv ") + losslessVideo);
    ASSERT_EQ(joined.status, 0) << joined.err;
    EXPECT_NE(joined.err.find("capturing 72 frames in 3 parts, 2 at once"), std::string::npos)
        << joined.err;

    const std::string frames = decodedFrames(show.path() + "/single.mkv", scratch);
    ASSERT_EQ(frames.size(), 72u * 800 * 600 * 3);
    EXPECT_TRUE(decodedFrames(show.path() + "/joined.mkv", scratch) == frames);
    const std::string sound = decodedSound(show.path() + "/single.mkv", scratch);
    ASSERT_EQ(sound.size(), 72u * 735 * 4);
    EXPECT_TRUE(decodedSound(show.path() + "/joined.mkv", scratch) == sound);

    // The default video: each picture one 60th of a second after the last.
    const CommandRun standard = runParallelCapture(show, "--fps 60 --jobs 2 --video joined.mp4");
    ASSERT_EQ(standard.status, 0) << standard.err;
    const CommandRun times = runCommand(
        "ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 "
        "'" + show.path() + "/joined.mp4' | sort -n",
        scratch.path());
    std::istringstream lines(times.out);
    int frame = 0;
    for (double at = 0.0; lines >> at; ++frame)
        EXPECT_NEAR(at, frame / 60.0, 1e-3) << frame;
    EXPECT_EQ(frame, 72);
    // Neither the parts' scratch folder nor a partial file stays.
    for (const std::string& name : fileNames(show.path()))
        EXPECT_TRUE(name[0] != '.' && name.find("partial") == std::string::npos &&
                    name.find("unfinished-capture") == std::string::npos)
            << name;
}

// A second split capture into the name a first one is making is refused at
// once, and the first makes its video. The first one's job waits until the
// test lets it go, so the second runs while the first holds the name.
TEST(CaptureParallel, RefusesASecondCaptureIntoTheNameBeingMade)
{
    TempDir show, scratch;
    ASSERT_NO_FATAL_FAILURE(writeShow(show));
    const std::string started = show.path() + "/started", go = show.path() + "/go";
    const std::string held = writeWrappedCapture(
        show, "held_capture",
        "touch '" + started + "'\nwhile [ ! -e '" + go + "' ]; do sleep 0.05; done");
    BackgroundCommand first("cd '" + show.path() + "' && exec " +
                                parallelCaptureCommand(show, "--jobs 1 --parts 1 --video show.mp4", held),
                            scratch);
    ASSERT_TRUE(pollUntil([&] { return fs::exists(started); }, processSeconds)) << first.err();

    // A split capture, and a single one, which follows the same lock.
    const CommandRun split = runParallelCapture(show, "--video show.mp4");
    EXPECT_EQ(split.status, 1) << split.err;
    EXPECT_NE(split.err.find(show.path() + "/show.mp4 is being made by another capture"),
              std::string::npos)
        << split.err;
    const CommandRun single = runCapture(show.path(), "--video show.mp4");
    EXPECT_EQ(single.status, 1) << single.err;
    EXPECT_NE(single.err.find("show.mp4 is being made by another capture"), std::string::npos)
        << single.err;

    show.write("go", "");
    EXPECT_EQ(first.waitForExit(), 0) << first.err();
    EXPECT_EQ(videoFrameCount(show.path() + "/show.mp4", scratch), "36");
    // No partial file or scratch folder stays (command.* hold the single
    // capture's output).
    EXPECT_EQ(fileNames(show.path()),
              (std::vector<std::string>{"command.err", "command.out", "data", "go", "held_capture",
                                        "show.mp4", "started"}));
}

// While a single capture makes a video, a split capture into the same name
// is refused at once; the single one makes its video.
TEST(CaptureParallel, IsRefusedWhileASingleCaptureMakesTheName)
{
    TempDir show;
    writeEndlessShow(show);
    CaptureProcess single(show.path(), shortVideo);
    ASSERT_TRUE(single.waitForFrames()) << single.standardError();
    // Held still, so that it cannot end while the split capture looks.
    single.signal(SIGSTOP);
    const CommandRun split = runParallelCapture(show, "--frames 2 --size 64x48 --video show.mp4");
    single.signal(SIGCONT);
    EXPECT_EQ(split.status, 1) << split.err;
    EXPECT_NE(split.err.find(show.path() + "/show.mp4 is being made by another capture"),
              std::string::npos)
        << split.err;
    EXPECT_EQ(single.waitForExit(), 0) << single.standardError();
    EXPECT_EQ(videoFrameCount(show.path() + "/show.mp4", show), "3000");
}

// A file that appears at the video's name while the jobs run is someone
// else's: it is kept, and the capture fails, unless --overwrite says to
// replace it.
TEST(CaptureParallel, ReplacesAFileThatAppearedMeanwhileOnlyWhenToldTo)
{
    TempDir show, scratch;
    ASSERT_NO_FATAL_FAILURE(writeShow(show));
    const std::string video = show.path() + "/show.mp4";
    const std::string appearing =
        writeWrappedCapture(show, "appearing_capture", "echo 'another video' > '" + video + "'");
    const struct {
        const char* options;
        int status;
        const char* message;
        const char* frames;  // in show.mp4 afterwards: "" when it is not a video
    } cases[] = {
        {"", 1, "show.mp4: a file of that name appeared while the capture ran", ""},
        {"--overwrite", 0, "made ", "36"},
    };
    for (const auto& c : cases) {
        const CommandRun run = runParallelCapture(
            show, std::string("--jobs 1 --parts 1 --video show.mp4 ") + c.options, appearing);
        EXPECT_EQ(run.status, c.status) << c.options << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(videoFrameCount(video, scratch), c.frames) << c.options;
        if (c.status != 0) {
            EXPECT_TRUE(fileText(video) == "another video\n");
        }
        EXPECT_EQ(fileNames(show.path()),
                  (std::vector<std::string>{"appearing_capture", "data", "show.mp4"}));
        fs::remove(video);
    }
}

// Without a display, the count of frames and each job run on a display of
// their own, however many jobs start and end one after the other; more jobs
// than this machine holds are lowered to what it holds, with a word. Nothing
// stays in $TMPDIR.
TEST(CaptureParallel, GivesEachJobADisplayOfItsOwn)
{
    TempDir show, temporary, scratch;
    ASSERT_NO_FATAL_FAILURE(writeShow(show));
    const CommandRun run = runParallelCapture(
        show, "--fps 60 --frames 24 --parts 24 --jobs 100000 --video many.mp4", DEMO_CAPTURE_PATH,
        "-u DISPLAY TMPDIR='" + temporary.path() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    std::smatch held;
    ASSERT_TRUE(std::regex_search(run.err, held,
                                  std::regex("--jobs 100000 is more than this machine holds "
                                             "\\([0-9]+ cores, [0-9.]+ GB free\\): running ([0-9]+) at once")))
        << run.err;
    EXPECT_NE(run.err.find("capturing 24 frames in 24 parts, " + held[1].str() + " at once"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(videoFrameCount(show.path() + "/many.mp4", scratch), "24");
    EXPECT_EQ(fileNames(temporary.path()), std::vector<std::string>{});
}

// Stopped with SIGTERM while its jobs capture, a split capture stops them,
// their captures and their displays, and leaves no file and no process
// behind, in the video's folder or in $TMPDIR.
TEST(CaptureParallel, StoppedLeavesNothingBehind)
{
    TempDir out, temporary, scratch;
    const std::string environment = "TMPDIR=" + temporary.path();
    BackgroundCommand run("cd '" + out.path() + "' && exec env -u DISPLAY " + environment + " " +
                              TOOLS_DIR "/capture-parallel.sh --capture " DEMO_CAPTURE_PATH
                              " --show " SHOW_DIR " --frames 3000 --parts 2 --jobs 2 --video show.mp4",
                          scratch);
    // A job's progress line says its capture is under way.
    const auto capturing = [&] {
        for (const auto& entry : fs::recursive_directory_iterator(out.path())) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".nut.log") == 0 &&
                fileText(entry.path().string()).find("\rframe ") != std::string::npos)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(pollUntil(capturing, processSeconds)) << run.err();
    ASSERT_TRUE(run.signal(SIGTERM));
    EXPECT_EQ(run.waitForExit(), 143) << run.err();
    // The jobs were stopped, not waited for: none finished its part.
    EXPECT_EQ(run.err().find(" done\n"), std::string::npos) << run.err();
    EXPECT_EQ(fileNames(out.path()), std::vector<std::string>{});
    EXPECT_EQ(fileNames(temporary.path()), std::vector<std::string>{});
    EXPECT_EQ(processesWithEnvironment(environment), std::vector<std::string>{});
}

class CaptureParallelCommand : public ::testing::TestWithParam<CommandCase> {};

// A bad option, an output in the way, a range past the end or a job that
// fails: a message, an exit status, and no video, partial file or parts left.
TEST_P(CaptureParallelCommand, ExitsWithItsStatusAndLeavesNoParts)
{
    const CommandCase c = GetParam();
    TempDir show;
    ASSERT_NO_FATAL_FAILURE(writeShow(show));
    show.write("earlier.mp4", "an earlier video");
    // Fails the range that starts at frame 24, as a job whose disk fills does.
    const std::string failing = show.write(
        "failing_capture",
        "#!/bin/sh\ncase \" $* \" in *\" --from 24 \"*)\n"
        "  echo 'demo_capture: show.partial.mp4: No space left on device' >&2; exit 1;;\n"
        // Fails the range that starts at frame 18 with a message of the
        // display library's, as a job whose display cannot be opened does.
        "*\" --from 18 \"*)\n"
        "  echo \"Couldn't set GL mode: Couldn't open X11 display\" >&2; exit 1;;\nesac\n"
        "exec " DEMO_CAPTURE_PATH " \"$@\"\n");
    fs::permissions(failing, fs::perms::owner_exec, fs::perm_options::add);

    const CommandRun run = runParallelCapture(show, c.arguments, failing);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(fileText(show.path() + "/earlier.mp4"), "an earlier video");
    EXPECT_EQ(fileNames(show.path()),
              (std::vector<std::string>{"data", "earlier.mp4", "failing_capture"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureParallelCommand,
    ::testing::Values(
        CommandCase{"unknown", "--video show.mp4 --speed 3", "", 2, "unknown argument \"--speed\""},
        CommandCase{"no_video", "--jobs 2", "", 2, "give --video FILE"},
        CommandCase{"jobs_zero", "--video show.mp4 --jobs 0", "", 2, "--jobs takes a whole number"},
        CommandCase{"no_extension", "--video show", "", 2, "the name needs an extension"},
        CommandCase{"exists", "--video earlier.mp4", "", 1, "the file exists: give --overwrite"},
        CommandCase{"folder_missing", "--video none/show.mp4", "", 1, "no such folder"},
        CommandCase{"bad_size", "--video show.mp4 --size 0x600", "", 2, "--size takes WIDTHxHEIGHT"},
        CommandCase{"past_the_end", "--video show.mp4 --from 100", "", 1,
                    "the show ends before frame 100"},
        CommandCase{"job_fails", "--video show.mp4 --parts 3", "", 1,
                    "part_0002.nut failed:\ndemo_capture: show.partial.mp4: No space left"},
        CommandCase{"job_fails_in_other_words", "--video show.mp4 --parts 2", "", 1,
                    "the capture of frames 18 to 35 into part_0001.nut failed:\n"
                    "Couldn't set GL mode: Couldn't open X11 display"}));

}  // namespace
