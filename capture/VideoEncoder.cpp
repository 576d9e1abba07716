#include "capture/VideoEncoder.h"

#include "base/FilePath.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>

extern char** environ;

namespace {

// The audio goes in on this descriptor of ffmpeg's ("pipe:3").
constexpr int audioDescriptor = 3;
// ffmpeg's copy of the descriptor that holds the partial file's lock.
constexpr int lockDescriptor = 4;

// A descriptor of the same file numbered above the ones ffmpeg gets its
// files on (0 to 4), so that moving one into place there never overwrites
// another still to be moved; the first is closed. -1, with errno, when none
// is free.
int aboveChildDescriptors(int descriptor)
{
    if (descriptor < 0 || descriptor > lockDescriptor)
        return descriptor;
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, lockDescriptor + 1);
    const int cause = errno;
    close(descriptor);
    errno = cause;
    return moved;
}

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

// A file for ffmpeg's messages that has no name, so that no kill leaves it
// behind: made without one where the file system can, otherwise unlinked
// at once. -1, with errno, when it cannot be made.
int messagesFile()
{
    const std::string folder = temporaryFolder();
    const int unnamed = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0)
        return aboveChildDescriptors(unnamed);
    std::string name = folder + "/demo_capture_ffmpeg_XXXXXX";
    const int file = mkostemp(name.data(), O_CLOEXEC);
    if (file >= 0)
        unlink(name.c_str());
    return aboveChildDescriptors(file);
}

// The whole of what was written to `file` from its start.
std::string readFromStart(int file)
{
    std::string text;
    char block[4096];
    for (off_t at = 0;;) {
        const ssize_t got = pread(file, block, sizeof block, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return text;
        text.append(block, size_t(got));
        at += got;
    }
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens and locks the partial file at `path`: the descriptor, or -1 with
// the cause in `error`. A run that removed its partial file between our
// open and our lock leaves us a descriptor of a file without a name: that
// one is let go and the path opened again.
int lockedPartial(const std::string& path, const std::string& video, std::string& error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (file < 0) {
            error = video + ": cannot be written: " + std::strerror(errno);
            return -1;
        }
        if (flock(file, LOCK_EX | LOCK_NB) != 0) {
            const int cause = errno;
            close(file);
            error = cause == EWOULDBLOCK ? video + " is being made by another capture"
                                         : "cannot lock " + path + ": " + std::strerror(cause);
            return -1;
        }
        struct stat held {}, named {};
        if (fstat(file, &held) == 0 && stat(path.c_str(), &named) == 0 && sameFile(held, named)) {
            if (!S_ISREG(held.st_mode)) {
                close(file);
                error = path + " is not a regular file";
                return -1;
            }
            const int kept = aboveChildDescriptors(file);
            if (kept < 0)
                error = "cannot keep " + path + " open: " + std::strerror(errno);
            return kept;
        }
        close(file);
    }
    error = path + " keeps being replaced by another program";
    return -1;
}

// Gives `partial` the name `video` unless a file has that name: the file
// system does it in one step where it can, otherwise a second link and the
// removal of the first. False, with errno, when it cannot.
bool renameWithoutReplacing(const std::string& partial, const std::string& video)
{
    if (renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, video.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (link(partial.c_str(), video.c_str()) != 0)
        return false;
    unlink(partial.c_str());
    return true;
}

// A pipe whose reading end is above ffmpeg's descriptors; false, with errno,
// and nothing left open, when it cannot be made.
bool makePipe(int ends[2])
{
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    ends[0] = aboveChildDescriptors(ends[0]);
    if (ends[0] >= 0)
        return true;
    const int cause = errno;
    close(ends[1]);
    errno = cause;
    return false;
}

// The video and the audio pipe, both or neither: a failure closes the one
// already made.
bool makePipes(int video[2], int audio[2], std::string& error)
{
    if (makePipe(video)) {
        if (makePipe(audio))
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
    abandon();
}

void VideoEncoder::abandon()
{
    if (child > 0) {
        // Its own process group keeps a terminal's Ctrl-C from ffmpeg, which
        // would finish the file: it is killed here instead, as nothing of
        // what it wrote is kept.
        kill(child, SIGKILL);
        stop();
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        child = -1;
    }
    stop();
    release();
}

// Removes the partial file while it is still locked, so that no other run
// has taken it in between, then lets it go.
void VideoEncoder::release()
{
    if (partialLock >= 0) {
        unlink(partial.c_str());
        close(partialLock);
        partialLock = -1;
    }
    if (messages >= 0)
        close(messages);
    messages = -1;
}

std::string VideoEncoder::partialPath(const std::string& path)
{
    const std::filesystem::path whole(path);
    std::filesystem::path partial = whole;
    partial.replace_filename(whole.stem().string() + ".unfinished-capture" +
                             whole.extension().string());
    return partial.string();
}

std::string VideoEncoder::fileArgument(const std::string& path)
{
    return "file:" + path;
}

bool VideoEncoder::claim(const std::string& path, std::string& error, bool& replaced)
{
    partial = partialPath(path);
    partialLock = lockedPartial(partial, path, error);
    if (partialLock < 0)
        return false;
    struct stat held {};
    replaced = fstat(partialLock, &held) == 0 && held.st_size > 0;
    if (ftruncate(partialLock, 0) == 0)
        return true;
    error = "cannot empty " + partial + ": " + std::strerror(errno);
    release();
    return false;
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
    args.push_back(fileArgument(partialPath(video.path)));
    return args;
}

bool VideoEncoder::start(const Settings& chosen, std::string& error)
{
    settings = chosen;
    // A write to a pipe whose reader has gone must fail and say so, not end
    // the program.
    std::signal(SIGPIPE, SIG_IGN);
    bool replaced = false;
    if (partialLock < 0 && !claim(settings.path, error, replaced))
        return false;
    messages = messagesFile();
    if (messages < 0) {
        error = "cannot make a file for ffmpeg's messages in " + temporaryFolder() + ": " +
                std::strerror(errno);
        return false;
    }

    int video[2], audio[2];
    if (!makePipes(video, audio, error)) {
        close(messages);
        messages = -1;
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, video[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, audio[0], audioDescriptor);
    posix_spawn_file_actions_adddup2(&actions, messages, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // ffmpeg holds the lock on the partial file too (a lock belongs to the
    // open file, which its copy of the descriptor shares): when this program
    // is killed outright, ffmpeg finishes writing the file it had begun, and
    // another run takes it only once ffmpeg has let it go.
    posix_spawn_file_actions_adddup2(&actions, partialLock, lockDescriptor);
    // A process group of its own: a signal for the capture's group (Ctrl-C
    // in a terminal) reaches the capture alone, which then ends ffmpeg.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<std::string> args = arguments(settings);
    args.insert(args.begin(), "ffmpeg");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int failure =
        posix_spawnp(&child, "ffmpeg", &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(video[0]);
    close(audio[0]);
    if (failure != 0) {
        child = -1;
        close(video[1]);
        close(audio[1]);
        close(messages);
        messages = -1;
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
    std::string said = messages >= 0 ? readFromStart(messages) : "";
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
    const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (exited && !videoFailed && !audioFailed)
        return true;
    error = "ffmpeg could not make " + settings.path;
    if (exited)
        // It ended without a complaint but took only part of the streams.
        error += " (it stopped reading before the end)";
    else if (WIFEXITED(status))
        error += " (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    else if (WIFSIGNALED(status))
        error += std::string(" (") + strsignal(WTERMSIG(status)) + ")";
    const std::string said = ffmpegSaid();
    if (!said.empty())
        error += ": " + said;
    release();
    return false;
}

bool VideoEncoder::publish(bool overwrite, std::string& error)
{
    const bool renamed = overwrite ? std::rename(partial.c_str(), settings.path.c_str()) == 0
                                   : renameWithoutReplacing(partial, settings.path);
    if (renamed) {
        // The name is the video's now: nothing is left to remove.
        close(partialLock);
        partialLock = -1;
        release();
        return true;
    }
    if (errno == EEXIST)
        error = settings.path + " appeared while the capture ran: give --overwrite to replace "
                                "it, or another name";
    else
        error = "cannot rename " + partial + " to " + settings.path + ": " + std::strerror(errno);
    release();
    return false;
}
