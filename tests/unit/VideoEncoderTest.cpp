#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "capture/CaptureOptions.h"
#include "capture/VideoEncoder.h"
#include "capture/VideoOptions.h"
#include "support/TestFiles.h"

namespace {

// Where `word` stands in `args`, or -1.
long positionOf(const std::vector<std::string>& args, const std::string& word)
{
    const auto found = std::find(args.begin(), args.end(), word);
    return found == args.end() ? -1 : long(found - args.begin());
}

// The word after `option` in `args`, or "" without one.
std::string valueOf(const std::vector<std::string>& args, const std::string& option)
{
    const long at = positionOf(args, option);
    return at < 0 || size_t(at) + 1 >= args.size() ? "" : args[size_t(at) + 1];
}

struct ArgumentsCase {
    const char* path;
    std::vector<std::string> options;
    const char* written;  // the partial file ffmpeg writes, its last argument
    std::vector<std::string> sound;
};

TEST(VideoEncoderArguments, DescribeTheRawStreamsAndEndWithThePartialFile)
{
    const std::vector<ArgumentsCase> cases = {
        {"show.mp4", {}, "show.unfinished-capture.mp4", {"-c:a", "aac", "-b:a", "192k"}},
        {"out/take 2.mov", {}, "out/take 2.unfinished-capture.mov", {"-c:a", "aac", "-b:a", "192k"}},
        {"show.MKV", {}, "show.unfinished-capture.MKV", {"-c:a", "flac"}},
        {"/tmp/show.mkv", {"-crf", "18", "-c:a", "pcm_s16le"}, "/tmp/show.unfinished-capture.mkv",
         {"-c:a", "flac"}},
        {"video", {}, "video.unfinished-capture", {"-c:a", "aac", "-b:a", "192k"}},
        // A name that starts like an option is still a file name to ffmpeg.
        {"-x.mp4", {}, "-x.unfinished-capture.mp4", {"-c:a", "aac", "-b:a", "192k"}},
    };
    for (const ArgumentsCase& c : cases) {
        VideoEncoder::Settings settings;
        settings.path = c.path;
        settings.width = 1920;
        settings.height = 1080;
        settings.framesPerSecond = 60;
        settings.audioRate = 44100;
        settings.options = c.options;
        const std::vector<std::string> args = VideoEncoder::arguments(settings);
        const std::string written = std::string("file:") + c.written;
        ASSERT_FALSE(args.empty()) << c.path;
        EXPECT_EQ(args.back(), written) << c.path;
        EXPECT_EQ(VideoEncoder::partialPath(c.path), c.written);
        // Exactly one output: the partial file. No path of the user's is an
        // input either: the streams come through pipes 0 and 3.
        EXPECT_EQ(std::count(args.begin(), args.end(), written), 1) << c.path;
        EXPECT_EQ(std::count(args.begin(), args.end(), "-i"), 2) << c.path;
        EXPECT_EQ(args[size_t(positionOf(args, "pipe:0")) - 1], "-i") << c.path;
        EXPECT_EQ(args[size_t(positionOf(args, "pipe:3")) - 1], "-i") << c.path;
        EXPECT_EQ(valueOf(args, "-s"), "1920x1080") << c.path;
        EXPECT_EQ(valueOf(args, "-r"), "60") << c.path;
        EXPECT_EQ(valueOf(args, "-ar"), "44100") << c.path;
        EXPECT_EQ(valueOf(args, "-pix_fmt"), "rgb24") << c.path;
        EXPECT_EQ(VideoEncoder::soundOptions(c.path), c.sound) << c.path;
        const long sound = positionOf(args, c.sound[1]);
        ASSERT_GT(sound, 0) << c.path;
        EXPECT_TRUE(std::equal(c.sound.begin(), c.sound.end(), args.begin() + sound - 1)) << c.path;
        // The user's options come after the defaults, which they override,
        // and right before the output.
        EXPECT_TRUE(std::equal(c.options.begin(), c.options.end(),
                               args.end() - 1 - long(c.options.size())))
            << c.path;
    }
}

// The descriptors this process has open.
std::set<int> openDescriptors()
{
    std::set<int> open;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return open;
    const int own = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
        const int descriptor = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && descriptor != own)
            open.insert(descriptor);
    }
    closedir(folder);
    return open;
}

// Holds the descriptors to the first `count` free ones for its life.
class DescriptorLimit {
public:
    explicit DescriptorLimit(int count)
    {
        getrlimit(RLIMIT_NOFILE, &saved);
        const std::set<int> open = openDescriptors();
        int limit = 0;
        for (int freeOnes = 0; freeOnes < count; ++limit)
            if (!open.count(limit))
                ++freeOnes;
        rlimit lowered = saved;
        lowered.rlim_cur = rlim_t(limit);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved); }

private:
    rlimit saved{};
};

// With room for the partial file's lock, the messages file and one pipe,
// the second pipe cannot be made: the start fails, saying why, and leaves no
// descriptor and no file.
TEST(VideoEncoderStart, ThatCannotMakeItsPipesLeavesNothingOpen)
{
    TempDir scratch;
    const char* oldTemporary = std::getenv("TMPDIR");
    const std::string savedTemporary = oldTemporary ? oldTemporary : "";
    setenv("TMPDIR", scratch.path().c_str(), 1);
    VideoEncoder::Settings settings;
    settings.path = scratch.path() + "/show.mp4";
    settings.width = 8;
    settings.height = 6;
    settings.framesPerSecond = 30;
    settings.audioRate = 44100;

    const std::set<int> before = openDescriptors();
    std::string error;
    bool started = true;
    {
        const DescriptorLimit room(4);
        VideoEncoder encoder;
        started = encoder.start(settings, error);
    }
    if (oldTemporary)
        setenv("TMPDIR", savedTemporary.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_FALSE(started);
    EXPECT_NE(error.find("cannot make pipes for ffmpeg"), std::string::npos) << error;
    EXPECT_EQ(openDescriptors(), before);
    // ffmpeg's messages file went into $TMPDIR, and is gone again.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

// An environment variable set for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* variable, const std::string& value) : name(variable)
    {
        const char* old = std::getenv(name);
        had = old != nullptr;
        saved = old ? old : "";
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (had)
            setenv(name, saved.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    bool had = false;
    std::string saved;
};

VideoEncoder::Settings smallVideo(const std::string& path, int width = 8, int height = 6)
{
    VideoEncoder::Settings settings;
    settings.path = path;
    settings.width = width;
    settings.height = height;
    settings.framesPerSecond = 30;
    settings.audioRate = 44100;
    settings.renderSound = [](int16_t* samples, size_t frames) {
        std::fill(samples, samples + 2 * frames, int16_t(0));
    };
    settings.soundFramesFor = [](int64_t frames) { return uint64_t(frames) * 1470; };
    return settings;
}

// One capture holds a video's partial file from its claim to its end: a
// second one is refused, and takes it once the first has let it go.
TEST(VideoEncoderClaim, HoldsThePartialFileAgainstAnotherCapture)
{
    TempDir scratch;
    const std::string video = scratch.path() + "/show.mp4";
    const std::string partial = VideoEncoder::partialPath(video);
    std::string error;
    bool replaced = true;
    {
        VideoEncoder first;
        ASSERT_TRUE(first.claim(video, error, replaced)) << error;
        EXPECT_FALSE(replaced);
        EXPECT_TRUE(std::filesystem::exists(partial));
        VideoEncoder second;
        EXPECT_FALSE(second.claim(video, error, replaced));
        EXPECT_EQ(error, video + " is being made by another capture");
        EXPECT_TRUE(std::filesystem::exists(partial));
    }
    // The first went without finishing: its partial file went with it.
    EXPECT_FALSE(std::filesystem::exists(partial));
    VideoEncoder third;
    EXPECT_TRUE(third.claim(video, error, replaced)) << error;
}

// A partial file nobody holds is the leftover of a stopped run: it is
// emptied and taken. A file the user named like it, NAME.partial.EXT, is not
// the capture's.
TEST(VideoEncoderClaim, ReplacesTheLeftoverOfAStoppedRun)
{
    TempDir scratch;
    const std::string video = scratch.path() + "/show.mp4";
    const std::string partial = scratch.write("show.unfinished-capture.mp4", "leftover");
    scratch.write("show.partial.mp4", "the user's");
    VideoEncoder encoder;
    std::string error;
    bool replaced = false;
    ASSERT_TRUE(encoder.claim(video, error, replaced)) << error;
    EXPECT_TRUE(replaced);
    EXPECT_EQ(fileText(partial), "");
    encoder.abandon();
    EXPECT_FALSE(std::filesystem::exists(partial));
    EXPECT_EQ(fileText(scratch.path() + "/show.partial.mp4"), "the user's");
}

// Writes a program called ffmpeg into `folder`, running `script`.
void writeFfmpeg(const TempDir& folder, const std::string& script)
{
    const std::string path = folder.write("ffmpeg", "#!/bin/sh\n" + script + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
}

// An ffmpeg that ends with status 0 having read nothing made no video: the
// cause says it stopped reading, not "exit status 0".
TEST(VideoEncoderFinish, SaysThatFfmpegStoppedReading)
{
    TempDir scratch, programs;
    writeFfmpeg(programs, "echo 'done early' >&2; exit 0");
    const ScopedVariable path("PATH", programs.path() + ":" + std::getenv("PATH"));
    VideoEncoder encoder;
    std::string error;
    // Each frame is larger than a pipe holds: the write waits for the
    // reader, and fails once it is gone.
    ASSERT_TRUE(encoder.start(smallVideo(scratch.path() + "/show.mp4", 256, 256), error)) << error;
    const std::vector<uint8_t> frame(256 * 256 * 3);
    bool taken = true;
    for (int k = 0; k < 4 && taken; ++k)
        taken = encoder.writeFrame(frame);
    EXPECT_FALSE(taken);
    EXPECT_FALSE(encoder.finish(error));
    EXPECT_NE(error.find("it stopped reading before the end"), std::string::npos) << error;
    EXPECT_NE(error.find("done early"), std::string::npos) << error;
    EXPECT_EQ(error.find("exit status 0"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

// The finished partial file gets the wanted name, but does not replace a
// file that appeared there meanwhile unless asked to: it is then removed.
TEST(VideoEncoderPublish, ReplacesAFileThatAppearedOnlyWhenAskedTo)
{
    TempDir scratch, programs;
    // Reads both streams to their end, writes its output (the last
    // argument, after "file:") and ends.
    writeFfmpeg(programs, "cat <&3 > /dev/null & cat > /dev/null; wait\n"
                          "for last; do :; done; echo video > \"${last#file:}\"");
    const ScopedVariable path("PATH", programs.path() + ":" + std::getenv("PATH"));
    const std::string video = scratch.path() + "/show.mp4";
    for (const bool overwrite : {false, true}) {
        VideoEncoder encoder;
        std::string error;
        ASSERT_TRUE(encoder.start(smallVideo(video), error)) << error;
        scratch.write("show.mp4", "appeared meanwhile");
        ASSERT_TRUE(encoder.finish(error)) << error;
        EXPECT_EQ(encoder.publish(overwrite, error), overwrite) << error;
        EXPECT_EQ(fileText(video), overwrite ? "video\n" : "appeared meanwhile") << overwrite;
        if (!overwrite) {
            EXPECT_NE(error.find("appeared while the capture ran: give --overwrite"),
                      std::string::npos) << error;
        }
        EXPECT_FALSE(std::filesystem::exists(VideoEncoder::partialPath(video))) << overwrite;
    }
}

// --- what --video-options may say ----------------------------------------------

struct OptionsCase {
    const char* options;
    const char* refusal;  // a piece of the error; nullptr when taken
};

TEST(VideoEncoderOptions, TakeEncodingOptionsOnly)
{
    const char* const notAnOption = "is not an option name: ffmpeg would take it as another output file";
    const char* const notEncoding = "change what the video holds or write other files";
    const std::vector<OptionsCase> cases = {
        {"-crf 18 -preset slow", nullptr},
        {"-c:v libx264rgb -qp 0 -pix_fmt rgb24", nullptr},
        {"-c:a pcm_s16le", nullptr},
        {"-b:v 4M -maxrate 6M -bufsize 8M -g 60 -bf 2 -refs 3", nullptr},
        {"-tune film -profile:v high -level 4.1 -threads 2", nullptr},
        {"-x264-params keyint=60:no-scenecut=1 -movflags +faststart", nullptr},
        {"-color_primaries bt709 -color_trc bt709 -colorspace bt709", nullptr},
        {"-metadata title=Show -metadata:s:a:0 language=eng", nullptr},
        {"-vcodec libx264 -acodec flac -q:a 2", nullptr},
        // Another output: a file replaced beside the video.
        {"/tmp/t.mp4", notAnOption},
        {"-crf 18 other.mkv", "\"other.mkv\" is not an option name"},
        {"-crf 18 -", "\"-\" is not an option name"},
        {"-y /tmp/x.mp4", "\"-y\" is refused"},
        {"-n", notEncoding},
        {"-f matroska", "\"-f\" is refused"},
        {"-t 1", "\"-t\" is refused"},
        {"-to 5", "\"-to\" is refused"},
        {"-ss 3", "\"-ss\" is refused"},
        {"-frames:v 10", "\"-frames:v\" is refused"},
        {"-vframes 10", "\"-vframes\" is refused"},
        {"-i other.wav", "\"-i\" is refused"},
        {"-map 0:v", "\"-map\" is refused"},
        {"-fs 1000", "\"-fs\" is refused"},
        {"-vf scale=320:240", "\"-vf\" is refused"},
        {"-filter_complex null", "\"-filter_complex\" is refused"},
        {"-r 24", "\"-r\" is refused"},
        {"-s 320x240", "\"-s\" is refused"},
        {"-pass 1", "\"-pass\" is refused"},
        {"-passlogfile /tmp/log", "\"-passlogfile\" is refused"},
        {"-stats_enc_post /tmp/s", "\"-stats_enc_post\" is refused"},
        {"-report", notEncoding},
        // An option name with a stream specifier that is none.
        {"-crf/tmp/x 18", "\"-crf/tmp/x\" is refused"},
        {"-crf", "\"-crf\" needs a value"},
        // Settings of x264 and x265 that read or write files.
        {"-x264-params pass=1:stats=/tmp/s", "the setting \"pass\" reads or writes files"},
        {"-x264-params keyint=60:stats=/tmp/s", "the setting \"stats\""},
        {"-x264opts dump_yuv=/tmp/y", "the setting \"dump-yuv\""},
        {"-x265-params csv=/tmp/c", "the setting \"csv\""},
        {"-x265-params analysis-save=/tmp/a", "the setting \"analysis-save\""},
    };
    for (const OptionsCase& c : cases) {
        const char* const argv[] = {"demo_capture", "--video", "show.mp4", "--video-options",
                                    c.options};
        CaptureSettings settings;
        std::string error;
        const bool taken = parseCaptureArguments(5, argv, settings, error);
        if (!c.refusal) {
            EXPECT_TRUE(taken) << c.options << ": " << error;
            continue;
        }
        EXPECT_FALSE(taken) << c.options;
        EXPECT_NE(error.find(c.refusal), std::string::npos) << c.options << ": " << error;
    }
}

// Options given in two --video-options are read as one list.
TEST(VideoEncoderOptions, AreReadAsOneListAcrossRepeats)
{
    const char* const argv[] = {"demo_capture", "--video-options", "-c:v", "--video-options",
                                "ffv1"};
    CaptureSettings settings;
    std::string error;
    EXPECT_TRUE(parseCaptureArguments(5, argv, settings, error)) << error;
    EXPECT_EQ(chosenVideoCodec(settings.videoOptions), "ffv1");
}

// --- which frame sizes the encoder takes -----------------------------------------

struct SizeCase {
    int width, height;
    std::vector<std::string> options;
    uint64_t memory;      // bytes free; 0 for unknown
    const char* refusal;  // a piece of the error; nullptr when taken
};

TEST(VideoEncoderSize, FitsTheEncoderAndTheMemory)
{
    constexpr uint64_t gigabyte = uint64_t(1) << 30;
    const std::vector<SizeCase> cases = {
        {800, 600, {}, 0, nullptr},
        {1920, 1080, {}, 2 * gigabyte, nullptr},
        // H.264's largest level: 139264 macroblocks.
        {8192, 4352, {}, 0, nullptr},
        {8192, 4368, {}, 0, "at most 139264 macroblocks"},
        {8192, 8192, {}, 0, "8192x4352 for example"},
        {16384, 16384, {"-c:v", "libx264rgb", "-pix_fmt", "rgb24"}, 0, "macroblocks"},
        {16400, 16, {}, 0, "libx264 takes at most 16384 pixels a side"},
        // yuv420p halves the colour's resolution both ways.
        {3, 2, {}, 0, "the width and height must be even: 2x2 is the largest"},
        {801, 601, {}, 0, "800x600 is the largest"},
        {801, 601, {"-pix_fmt", "yuv444p"}, 0, nullptr},
        {801, 601, {"-c:v", "libx264rgb", "-pix_fmt", "rgb24"}, 0, nullptr},
        {801, 601, {"-pix_fmt", "yuv422p"}, 0, "the width must be even"},
        {800, 601, {"-pix_fmt", "yuv422p"}, 0, nullptr},
        // Another codec has no macroblock limit, but the memory is finite.
        {16384, 16384, {"-c:v", "ffv1", "-pix_fmt", "rgb24"}, 0, nullptr},
        {16384, 16384, {"-c:v", "ffv1", "-pix_fmt", "rgb24"}, 16 * gigabyte,
         "MB while it runs, and this machine has 16384 MB free"},
        {1920, 1080, {}, gigabyte / 8, "this machine has 128 MB free"},
    };
    for (const SizeCase& c : cases) {
        std::string error;
        const bool fits = videoFrameSizeFits(c.width, c.height, c.options, c.memory, error);
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        if (!c.refusal) {
            EXPECT_TRUE(fits) << size << ": " << error;
            continue;
        }
        EXPECT_FALSE(fits) << size;
        EXPECT_NE(error.find(c.refusal), std::string::npos) << size << ": " << error;
    }
    // The size offered instead takes the memory that was too little.
    std::string error;
    EXPECT_FALSE(videoFrameSizeFits(3840, 2160, {}, gigabyte, error));
    const size_t by = error.rfind('x'), start = error.rfind(' ', by) + 1;
    const int width = std::stoi(error.substr(start, by - start));
    const int height = std::stoi(error.substr(by + 1));
    EXPECT_LE(videoCaptureMemory(width, height), gigabyte) << error;
    EXPECT_GT(videoCaptureMemory(width + 16, height + 9), gigabyte) << error;
}

}  // namespace
