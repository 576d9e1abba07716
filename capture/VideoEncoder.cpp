#include "capture/VideoEncoder.h"

#include "base/FilePath.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

// The audio goes in on this descriptor of ffmpeg's ("pipe:3").
constexpr int audioDescriptor = 3;

// Writes all of `bytes`; false when the reader has gone.
bool writeAll(int descriptor, const void* bytes, size_t size)
{
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = write(descriptor, at, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        size -= size_t(written);
    }
    return true;
}

// Where ffmpeg's messages wait to be read: $TMPDIR, as other programs put
// their scratch files, or /tmp without it.
std::string temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

// The video and the audio pipe, both or neither: a failure closes the one
// already made.
bool makePipes(int video[2], int audio[2], std::string& error)
{
    if (pipe2(video, O_CLOEXEC) == 0) {
        if (pipe2(audio, O_CLOEXEC) == 0)
            return true;
        const int cause = errno;
        close(video[0]);
        close(video[1]);
        errno = cause;
    }
    error = std::string("cannot make pipes for ffmpeg: ") + std::strerror(errno);
    return false;
}

}  // namespace

VideoEncoder::~VideoEncoder()
{
    if (child > 0) {
        kill(child, SIGTERM);
        stop();
        waitpid(child, nullptr, 0);
        std::error_code ignored;
        std::filesystem::remove(partialPath(settings.path), ignored);
        std::remove(messagesPath.c_str());
    }
}

std::string VideoEncoder::partialPath(const std::string& path)
{
    const std::filesystem::path whole(path);
    std::filesystem::path partial = whole;
    partial.replace_filename(whole.stem().string() + ".partial" + whole.extension().string());
    return partial.string();
}

std::vector<std::string> VideoEncoder::soundOptions(const std::string& path)
{
    if (lowerCaseExtension(path) == "mkv")
        return {"-c:a", "flac"};
    return {"-c:a", "aac", "-b:a", "192k"};
}

std::vector<std::string> VideoEncoder::arguments(const Settings& video)
{
    const std::string size = std::to_string(video.width) + "x" + std::to_string(video.height);
    std::vector<std::string> args = {
        "-hide_banner", "-loglevel", "error", "-y",
        // A file that cannot be finished (a full disk) fails the run: without
        // it ffmpeg reports a failed trailer and still exits with 0.
        "-xerror",
        // Raw streams say what they are: ffmpeg need not read ahead to find
        // out, which it would do on one pipe while the other waits for it.
        "-probesize", "32", "-analyzeduration", "0",
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size,
        "-r", std::to_string(video.framesPerSecond), "-i", "pipe:0",
        "-probesize", "32", "-analyzeduration", "0",
        "-f", "s16le", "-ar", std::to_string(video.audioRate), "-ac", "2",
        "-i", "pipe:" + std::to_string(audioDescriptor),
        "-map", "0:v", "-map", "1:a",
        // GL gives the rows bottom first.
        "-vf", "vflip",
        // x264's veryfast preset keeps a 60 frames per second capture ahead
        // of real time on two cores: the bundled show at 800 x 600 in 136 s
        // instead of 161 s with the medium preset, for 1 dB less PSNR in a
        // file 10% smaller; "-preset medium" or slower in the options for more.
        "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
    };
    const std::vector<std::string> sound = soundOptions(video.path);
    args.insert(args.end(), sound.begin(), sound.end());
    args.insert(args.end(), video.options.begin(), video.options.end());
    args.push_back(partialPath(video.path));
    return args;
}

bool VideoEncoder::start(const Settings& chosen, std::string& error)
{
    settings = chosen;
    // A write to a pipe whose reader has gone must fail and say so, not end
    // the program.
    std::signal(SIGPIPE, SIG_IGN);
    std::string messages = temporaryFolder() + "/demo_capture_ffmpeg_XXXXXX";
    const int messagesFile = mkstemp(messages.data());
    if (messagesFile < 0) {
        error = "cannot make a file for ffmpeg's messages in " + temporaryFolder() + ": " +
                std::strerror(errno);
        return false;
    }
    messagesPath = messages;

    int video[2], audio[2];
    if (!makePipes(video, audio, error)) {
        close(messagesFile);
        std::remove(messagesPath.c_str());
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, video[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, audio[0], audioDescriptor);
    posix_spawn_file_actions_adddup2(&actions, messagesFile, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> args = arguments(settings);
    args.insert(args.begin(), "ffmpeg");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int failure = posix_spawnp(&child, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(video[0]);
    close(audio[0]);
    close(messagesFile);
    if (failure != 0) {
        child = -1;
        close(video[1]);
        close(audio[1]);
        std::remove(messagesPath.c_str());
        error = failure == ENOENT ? "ffmpeg is not installed (no \"ffmpeg\" on the PATH); "
                                    "tools/install-deps.sh installs it"
                                  : std::string("cannot start ffmpeg: ") + std::strerror(failure);
        return false;
    }
    videoPipe = video[1];
    audioPipe = audio[1];
    soundWriter = std::thread(&VideoEncoder::writeSound, this);
    return true;
}

bool VideoEncoder::writeFrame(const std::vector<uint8_t>& pixels)
{
    if (videoFailed || videoPipe < 0)
        return false;
    videoFailed = !writeAll(videoPipe, pixels.data(), pixels.size());
    std::lock_guard<std::mutex> guard(soundLock);
    ++framesWritten;
    framesMoved.notify_one();
    return !videoFailed;
}

// Renders and writes the sound up to ten seconds ahead of the frames handed
// over (ffmpeg reads a little ahead on each stream; a pipe holds 64 KiB, a
// third of a second of sound), and at the end exactly up to the last frame's.
void VideoEncoder::writeSound()
{
    const int64_t lead = 10 * int64_t(settings.framesPerSecond);
    constexpr size_t chunkFrames = 4096;
    std::vector<int16_t> chunk(2 * chunkFrames);
    uint64_t written = 0;
    for (;;) {
        uint64_t wanted = 0;
        {
            std::unique_lock<std::mutex> guard(soundLock);
            const auto ahead = [&] {
                const int64_t frames = framesWritten + lead;
                return settings.soundFramesFor(settings.expectedFrames < 0
                                                   ? frames
                                                   : std::min(frames, settings.expectedFrames));
            };
            framesMoved.wait(guard, [&] { return framesEnded || written < ahead(); });
            wanted = framesEnded ? settings.soundFramesFor(framesWritten) : ahead();
            if (framesEnded && written >= wanted)
                return;
        }
        while (written < wanted && !audioFailed) {
            const size_t frames = size_t(std::min<uint64_t>(chunkFrames, wanted - written));
            settings.renderSound(chunk.data(), frames);
            audioFailed = !writeAll(audioPipe, chunk.data(), frames * 2 * sizeof(int16_t));
            written += frames;
        }
        if (audioFailed)
            return;
    }
}

// Closes both streams (ffmpeg then finishes the file) and waits for it.
void VideoEncoder::stop()
{
    // The frames end first: ffmpeg then reads the sound to its end.
    if (videoPipe >= 0)
        close(videoPipe);
    videoPipe = -1;
    {
        std::lock_guard<std::mutex> guard(soundLock);
        framesEnded = true;
        framesMoved.notify_one();
    }
    if (soundWriter.joinable())
        soundWriter.join();
    if (audioPipe >= 0)
        close(audioPipe);
    audioPipe = -1;
}

std::string VideoEncoder::ffmpegSaid() const
{
    std::ifstream in(messagesPath);
    std::stringstream text;
    text << in.rdbuf();
    std::string said = text.str();
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
        said.pop_back();
    // The last lines say what went wrong.
    constexpr size_t kept = 600;
    if (said.size() > kept)
        said = "..." + said.substr(said.size() - kept);
    return said;
}

bool VideoEncoder::finish(std::string& error)
{
    if (child <= 0) {
        error = "ffmpeg was not started";
        return false;
    }
    stop();
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    child = -1;
    const std::string partial = partialPath(settings.path);
    const bool made = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !videoFailed && !audioFailed;
    const std::string said = ffmpegSaid();
    std::remove(messagesPath.c_str());
    std::error_code failure;
    if (made) {
        std::filesystem::rename(partial, settings.path, failure);
        if (!failure)
            return true;
        error = "cannot rename " + partial + " to " + settings.path + ": " + failure.message();
    } else {
        error = "ffmpeg could not make " + settings.path;
        if (WIFEXITED(status))
            error += " (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
        else if (WIFSIGNALED(status))
            error += std::string(" (") + strsignal(WTERMSIG(status)) + ")";
        if (!said.empty())
            error += ": " + said;
    }
    std::filesystem::remove(partial, failure);
    return false;
}
