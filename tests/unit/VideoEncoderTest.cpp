#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "capture/VideoEncoder.h"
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
        {"show.mp4", {}, "show.partial.mp4", {"-c:a", "aac", "-b:a", "192k"}},
        {"out/take 2.mov", {}, "out/take 2.partial.mov", {"-c:a", "aac", "-b:a", "192k"}},
        {"show.MKV", {}, "show.partial.MKV", {"-c:a", "flac"}},
        {"/tmp/show.mkv", {"-crf", "18", "-c:a", "pcm_s16le"}, "/tmp/show.partial.mkv",
         {"-c:a", "flac"}},
        {"video", {}, "video.partial", {"-c:a", "aac", "-b:a", "192k"}},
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
        ASSERT_FALSE(args.empty()) << c.path;
        EXPECT_EQ(args.back(), c.written) << c.path;
        EXPECT_EQ(VideoEncoder::partialPath(c.path), c.written);
        // Exactly one output: the partial file. No path of the user's is an
        // input either: the streams come through pipes 0 and 3.
        EXPECT_EQ(std::count(args.begin(), args.end(), c.written), 1) << c.path;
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

// With room for the messages file and one pipe, the second pipe cannot be
// made: the start fails, saying why, and leaves no descriptor and no file.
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
        const DescriptorLimit room(3);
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

}  // namespace
