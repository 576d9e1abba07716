#include "shell/Capture.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "audio/WavWriter.h"
#include "base/FrameClock.h"
#include "sequence/MusicPlayer.h"
#include "shell/AuthorMode.h"
#include "shell/CaptureSurface.h"
#include "shell/FrameWriter.h"
#include "shell/Player.h"
#include "shell/ShowSeek.h"
#include "shell/VideoEncoder.h"

namespace {

// Level 1 with the "up" filter: measured on frames of the bundled show, a
// frame takes about 7 ms to write and 190 KB, against 39 ms and 150 KB with
// libpng's defaults (level 6, a filter picked for every row). Writing would
// otherwise cost more than drawing.
constexpr int pngCompressionLevel = 1;
// One worker writes while the main thread draws; GL's own rasteriser
// threads take the other core.
constexpr int pngWorkers = 1;
// Enough to ride out a slow frame on either side, at 1.4 MB a frame.
constexpr size_t framesQueued = 4;
// Over 100 days at 60 frames per second: only a bound for the number.
constexpr long long maxCaptureFrames = 1000000000;
// Only a bound for the numbers: GL's own limit, found once it runs, is lower.
constexpr long long maxFrameSide = 1000000;
constexpr int stereo = 2;
constexpr const char* soundtrackName = "soundtrack.wav";

using WallClock = std::chrono::steady_clock;

// --- the command line --------------------------------------------------------

// An option's count: a whole decimal number from `low` to `high`, and
// nothing else (no sign, no text after it).
bool readBoundedCount(const std::string& text, long long low, long long high, long long& value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 18)
        return false;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return value >= low && value <= high;
}

// "WIDTHxHEIGHT", two counts from 1 to maxFrameSide.
bool readFrameSize(const std::string& text, int& width, int& height)
{
    const size_t by = text.find('x');
    long long across = 0, down = 0;
    if (by == std::string::npos || !readBoundedCount(text.substr(0, by), 1, maxFrameSide, across) ||
        !readBoundedCount(text.substr(by + 1), 1, maxFrameSide, down))
        return false;
    width = int(across);
    height = int(down);
    return true;
}

bool readOption(const std::string& option, const std::string& value, CaptureSettings& settings,
                std::string& error)
{
    long long number = 0;
    if (option == "--fps") {
        if (!readBoundedCount(value, 1, maxCaptureFps, number)) {
            error = "--fps takes a whole number from " + std::to_string(minCaptureFps) + " to " +
                    std::to_string(maxCaptureFps) + ", not \"" + value + "\"";
            return false;
        }
        if (number < minCaptureFps) {
            error = "--fps " + value + " is too low: the show's animations need at least " +
                    std::to_string(minCaptureFps) + " frames per second";
            return false;
        }
        settings.fps = int(number);
    } else if (option == "--frames") {
        if (!readBoundedCount(value, 1, maxCaptureFrames, number)) {
            error = "--frames takes a whole number from 1 to " + std::to_string(maxCaptureFrames) +
                    ", not \"" + value + "\"";
            return false;
        }
        settings.frameLimit = number;
    } else if (option == "--size") {
        if (!readFrameSize(value, settings.width, settings.height)) {
            error = "--size takes WIDTHxHEIGHT in pixels, 1920x1080 for example, not \"" + value + "\"";
            return false;
        }
    } else if (option == "--video") {
        if (value.empty()) {
            error = "--video takes a file name";
            return false;
        }
        settings.videoPath = value;
    } else if (option == "--video-options") {
        // Words for ffmpeg, split at blanks; no shell sees them.
        std::istringstream words(value);
        for (std::string word; words >> word;)
            settings.videoOptions.push_back(word);
    } else if (option == "--from") {
        if (readBoundedCount(value, 0, maxCaptureFrames, number)) {
            settings.fromFrame = number;
            settings.fromSeconds = -1.0;
            return true;
        }
        // A time: minutes and seconds ("1:35.5"), or seconds with an "s" ("95.5s").
        const bool seconds = !value.empty() && value.back() == 's' && value.find(':') == std::string::npos;
        const std::string time = seconds ? value.substr(0, value.size() - 1) : value;
        double at = 0.0;
        if ((!seconds && value.find(':') == std::string::npos) || !readShowTime(time, at)) {
            error = "--from takes a frame number from 0 to " + std::to_string(maxCaptureFrames) +
                    " or a time (1:35.5, 95.5s), not \"" + value + "\"";
            return false;
        }
        settings.fromSeconds = at;
    } else {
        if (value.empty()) {
            error = "--out takes a folder name";
            return false;
        }
        settings.folder = value;
    }
    return true;
}

bool takesValue(const std::string& option)
{
    return option == "--fps" || option == "--frames" || option == "--from" || option == "--out" ||
           option == "--video" || option == "--video-options" || option == "--size";
}

// --- the capture -------------------------------------------------------------

bool makeFolder(const std::string& folder, std::string& error)
{
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (!failure && std::filesystem::is_directory(folder, failure))
        return true;
    error = failure ? failure.message() : "it is not a folder";
    return false;
}

bool isCaptureFile(const std::filesystem::directory_entry& entry)
{
    const std::string name = entry.path().filename().string();
    std::error_code failure;
    return (FrameWriter::isFrameName(name) || name == soundtrackName) &&
           !entry.is_directory(failure);
}

// The frames and soundtrack an earlier capture left in `folder`, and nothing
// else: other files there are the user's.
std::vector<std::filesystem::path> earlierCapture(const std::string& folder, std::string& error)
{
    std::vector<std::filesystem::path> found;
    std::error_code failure;
    for (std::filesystem::directory_iterator entry(folder, failure), end;
         !failure && entry != end; entry.increment(failure)) {
        if (isCaptureFile(*entry))
            found.push_back(entry->path());
    }
    if (failure)
        error = failure.message();
    return found;
}

// A video file is replaced only with --overwrite, and its folder must take a
// new file: found out before the show is read and drawn, not after.
bool videoFileWritable(const CaptureSettings& settings, std::string& error)
{
    std::error_code failure;
    if (std::filesystem::exists(settings.videoPath, failure) && !settings.overwrite) {
        error = "the file exists: give --overwrite to replace it, or another name";
        return false;
    }
    const std::string partial = VideoEncoder::partialPath(settings.videoPath);
    FILE* probe = std::fopen(partial.c_str(), "wb");
    if (!probe) {
        error = std::string("cannot be written: ") + std::strerror(errno);
        return false;
    }
    std::fclose(probe);
    std::remove(partial.c_str());
    return true;
}

// A capture into a folder that holds one would leave the old frames past the
// new run's last beside the new ones: it is refused unless --overwrite says
// to remove them first.
bool clearEarlierCapture(const CaptureSettings& settings, std::string& error)
{
    const std::vector<std::filesystem::path> earlier = earlierCapture(settings.folder, error);
    if (!error.empty())
        return false;
    if (earlier.empty())
        return true;
    if (!settings.overwrite) {
        error = "it holds " + std::to_string(earlier.size()) +
                " files of an earlier capture (frame_*.png, soundtrack.wav): give --overwrite "
                "to replace them, or another --out";
        return false;
    }
    for (const std::filesystem::path& file : earlier) {
        std::error_code failure;
        if (!std::filesystem::remove(file, failure)) {
            error = "cannot remove " + file.string() + ": " + failure.message();
            return false;
        }
    }
    return true;
}

// The frame at which the capture stops: the module's end, the show's end or
// the limit, whichever comes first; -1 when none is known.
int64_t endFrame(const CaptureSettings& settings, const ShowTimeline& timeline)
{
    int64_t frames = -1;
    if (musicPlayer.playsSong())
        frames = framesOfModule(timeline.moduleFrames(), settings.fps);
    // The frame whose step passes the order's last scene ends the show, and
    // is the last one written.
    for (const ShowTimeline::Entry& entry : timeline.entries()) {
        if (entry.move == ShowTimeline::SceneMove::EndsShow) {
            frames = frames < 0 ? entry.step + 1 : std::min(frames, entry.step + 1);
            break;
        }
    }
    if (settings.frameLimit >= 0) {
        const int64_t limit = settings.fromFrame + settings.frameLimit;
        frames = frames < 0 ? limit : std::min(frames, limit);
    }
    return frames;
}

int64_t expectedFrames(const CaptureSettings& settings, int64_t end)
{
    return end < 0 ? -1 : std::max<int64_t>(end - settings.fromFrame, 0);
}

// Keys do not steer a capture; only closing the window or Escape stop it.
bool stopRequested()
{
    bool stop = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT ||
            (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE))
            stop = true;
    }
    return stop;
}

double secondsSince(WallClock::time_point start)
{
    return std::chrono::duration<double>(WallClock::now() - start).count();
}

// The progress line on standard error, rewritten in place.
class Progress {
public:
    Progress(int fps, int64_t expected) : rate(fps), total(expected) {}

    void show(int64_t frames)
    {
        if (frames % std::max(1, rate / 4) != 0)
            return;
        char of[32] = "";
        if (total > 0)
            std::snprintf(of, sizeof of, " / %lld", static_cast<long long>(total));
        std::fprintf(stderr, "\rframe %lld%s, %.1f s of show, %.1f frames per second   ",
                     static_cast<long long>(frames), of, double(frames) / rate,
                     frames / secondsSince(start));
        lineOpen = true;
        // The window shows no frames (they are read from the back buffer, and
        // never shown): its title says what it is doing.
        char title[96];
        std::snprintf(title, sizeof title, "Kestova: capturing frame %lld%s",
                      static_cast<long long>(frames), of);
        SDL_WM_SetCaption(title, nullptr);
    }

    // Ends the progress line, so that what follows starts a line of its own.
    void endLine()
    {
        if (lineOpen)
            std::fputc('\n', stderr);
        lineOpen = false;
    }

    // The summary, and `where` the output went unless it is empty.
    void finish(int64_t frames, const std::string& where)
    {
        endLine();
        const double seconds = secondsSince(start);
        const double shown = double(frames) / rate;
        std::fprintf(stderr,
                     "captured %lld frames, %.2f s of show at %d frames per second, in %.1f s: "
                     "%.1f frames per second, %.2f times real time\n",
                     static_cast<long long>(frames), shown, rate, seconds, frames / seconds,
                     shown / seconds);
        if (!where.empty())
            std::fprintf(stderr, "%s\n", where.c_str());
    }

private:
    const int rate;
    const int64_t total;
    const WallClock::time_point start = WallClock::now();
    bool lineOpen = false;  // a progress line waits for its end
};

// With --timings, where a capture's time goes, stage by stage, for measuring
// it. The drawing is waited for (glFinish), so that a driver that draws when
// the pixels are read does not count its drawing as reading back.
class StageTimes {
public:
    explicit StageTimes(bool wanted) : on(wanted) {}

    // Ends the stage that began at the last mark, adding its time to `stage`.
    void mark(double& stage)
    {
        if (!on)
            return;
        const WallClock::time_point now = WallClock::now();
        stage += std::chrono::duration<double>(now - last).count();
        last = now;
    }
    void markDrawing()
    {
        if (on)
            glFinish();
        mark(drawing);
    }

    void report() const
    {
        if (!on)
            return;
        rusage own{}, children{};
        getrusage(RUSAGE_SELF, &own);
        getrusage(RUSAGE_CHILDREN, &children);
        std::fprintf(stderr,
                     "timings: sound %.1f s, drawing %.1f s, reading back %.1f s, handing "
                     "frames over %.1f s; CPU time: demo_capture %.1f s, ffmpeg %.1f s\n",
                     sound, drawing, readingBack, handingOver, cpuSeconds(own),
                     cpuSeconds(children));
    }

    double sound = 0.0, drawing = 0.0, readingBack = 0.0, handingOver = 0.0;

private:
    static double cpuSeconds(const rusage& usage)
    {
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }

    const bool on;
    WallClock::time_point last = WallClock::now();
};

// Where a capture's frames and sound go.
class CaptureOutput {
public:
    virtual ~CaptureOutput() = default;
    // A buffer to read the next frame into (any size; it is resized).
    virtual std::vector<uint8_t> takeBuffer() { return {}; }
    // Whether the output renders the music itself; otherwise the capture
    // renders each frame's share and hands it to writeSound.
    virtual bool rendersOwnSound() const { return false; }
    virtual void writeSound(const int16_t* samples, size_t frames)
    {
        (void)samples;
        (void)frames;
    }
    virtual void writeFrame(int64_t frame, std::vector<uint8_t> pixels) = 0;
    // True once writing has failed: the capture stops.
    virtual bool failed() = 0;
    // Ends the output; false, with the cause on standard error, when it failed.
    virtual bool finish() = 0;
    // What was written, for the summary line.
    virtual std::string written(int64_t firstFrame) const = 0;
};

// Numbered PNG files and a WAV file in a folder.
class PictureFiles : public CaptureOutput {
public:
    PictureFiles(const std::string& into, int width, int height)
        : folder(into), wavPath(into + "/" + soundtrackName),
          frames(into, width, height, pngWorkers, framesQueued, pngCompressionLevel)
    {
    }
    bool open()
    {
        if (wav.open(wavPath, musicPlayer.sound.mixRate(), stereo))
            return true;
        std::fprintf(stderr, "demo_capture: cannot write %s\n", wavPath.c_str());
        return false;
    }
    std::vector<uint8_t> takeBuffer() override { return frames.takeBuffer(); }
    void writeSound(const int16_t* samples, size_t count) override { wav.append(samples, count); }
    void writeFrame(int64_t frame, std::vector<uint8_t> pixels) override
    {
        frames.write(frame, std::move(pixels));
    }
    bool failed() override { return wav.hasFailed() || !frames.firstFailure().empty(); }
    bool finish() override
    {
        const bool framesWritten = frames.finish();
        const bool wavWritten = wav.finish();
        if (!framesWritten)
            std::fprintf(stderr, "demo_capture: cannot write %s\n", frames.firstFailure().c_str());
        if (!wavWritten)
            std::fprintf(stderr, "demo_capture: cannot write %s: %s\n", wavPath.c_str(),
                         wav.failureCause() != 0 ? std::strerror(wav.failureCause()) : "write failed");
        return framesWritten && wavWritten;
    }
    std::string written(int64_t firstFrame) const override
    {
        return "frames: " + FrameWriter::framePath(folder, firstFrame) + ", sound: " + wavPath;
    }

private:
    const std::string folder;
    const std::string wavPath;
    WavWriter wav;
    FrameWriter frames;
};

// One video file, made by an ffmpeg child process.
class VideoFile : public CaptureOutput {
public:
    bool open(const CaptureSettings& settings, int64_t expectedFrames)
    {
        VideoEncoder::Settings video;
        video.path = settings.videoPath;
        video.width = settings.width;
        video.height = settings.height;
        video.framesPerSecond = settings.fps;
        video.audioRate = musicPlayer.sound.mixRate();
        video.options = settings.videoOptions;
        video.expectedFrames = expectedFrames;
        video.renderSound = [](int16_t* samples, size_t frames) {
            musicPlayer.sound.renderInto(samples, frames);
        };
        const int64_t first = settings.fromFrame;
        const int fps = settings.fps;
        video.soundFramesFor = [first, fps](int64_t frames) {
            return moduleFramesBefore(first + frames, fps) - moduleFramesBefore(first, fps);
        };
        path = settings.videoPath;
        std::string error;
        if (encoder.start(video, error))
            return true;
        std::fprintf(stderr, "demo_capture: %s\n", error.c_str());
        return false;
    }
    bool rendersOwnSound() const override { return true; }
    void writeFrame(int64_t, std::vector<uint8_t> pixels) override
    {
        stopped = !encoder.writeFrame(pixels);
    }
    bool failed() override { return stopped; }
    bool finish() override
    {
        std::string error;
        if (encoder.finish(error))
            return true;
        std::fprintf(stderr, "demo_capture: %s\n", error.c_str());
        return false;
    }
    std::string written(int64_t) const override { return "video: " + path; }

private:
    VideoEncoder encoder;
    std::string path;
    bool stopped = false;  // ffmpeg took no more frames
};

// Draws, reads back and writes frames until frame `end` (see endFrame; -1
// for none), the show's end or the window is closed. Returns the exit status.
int captureFrames(const CaptureSettings& settings, int64_t end, TimelineCursor& cursor,
                  const CaptureSurface& surface, CaptureOutput& output)
{
    const int rate = musicPlayer.sound.mixRate();
    std::vector<int16_t> audio(stereo * (size_t(rate / settings.fps) + 1));
    Progress progress(settings.fps, expectedFrames(settings, end));

    StageTimes times(settings.timings);
    int64_t frame = settings.fromFrame;
    bool ended = frame == end;
    while (!ended) {
        // The frame's share of the music, and the sync values that arrive
        // while it plays, which are handled before this frame's step.
        bool songEnded = false;
        if (!output.rendersOwnSound()) {
            const size_t audioFrames = size_t(moduleFramesBefore(frame + 1, settings.fps) -
                                              moduleFramesBefore(frame, settings.fps));
            const size_t songFrames = musicPlayer.sound.renderInto(audio.data(), audioFrames);
            output.writeSound(audio.data(), audioFrames);
            songEnded = musicPlayer.playsSong() && songFrames < audioFrames;
        }
        times.mark(times.sound);
        queueFrameValues(frame, settings.fps, cursor);

        drawFrameContents();
        times.markDrawing();
        std::vector<uint8_t> pixels = output.takeBuffer();
        surface.readPixels(pixels);
        times.mark(times.readingBack);
        output.writeFrame(frame, std::move(pixels));
        times.mark(times.handingOver);
        ++frame;
        frameClock.tickAt(double(frame) / settings.fps);
        progress.show(frame - settings.fromFrame);

        // The module's end is known to the frame; its render says so too.
        ended = quitRequested || songEnded || frame == end || stopRequested() || output.failed();
    }

    // A failure's cause goes on a line of its own, and the summary names no
    // output that was not made.
    progress.endLine();
    const bool written = output.finish();
    progress.finish(frame - settings.fromFrame, written ? output.written(settings.fromFrame) : "");
    times.report();
    return written ? 0 : 1;
}

// Steps the show, without drawing, to the first frame captured, and renders
// the music before it unheard, so that what follows is what a capture from
// the start has there. False when the show or its music ends first.
bool skipToFirstFrame(const CaptureSettings& settings, TimelineCursor& cursor)
{
    if (settings.fromFrame == 0)
        return true;
    if (fastForward(settings.fromFrame, settings.fps, cursor) < settings.fromFrame || quitRequested)
        return false;
    std::vector<int16_t> scratch(stereo * 8192);
    uint64_t left = moduleFramesBefore(settings.fromFrame, settings.fps);
    while (left > 0) {
        const size_t frames = size_t(std::min<uint64_t>(left, 8192));
        if (musicPlayer.sound.renderInto(scratch.data(), frames) < frames && musicPlayer.playsSong())
            return false;
        left -= frames;
    }
    return true;
}

// The folder for frames made and cleared, or the video file found writable
// and not in the way; false, with the cause on standard error, otherwise.
bool prepareOutput(const CaptureSettings& settings)
{
    std::string error;
    if (!settings.videoPath.empty()) {
        if (!videoFileWritable(settings, error)) {
            std::fprintf(stderr, "demo_capture: %s: %s\n", settings.videoPath.c_str(), error.c_str());
            return false;
        }
        return true;
    }
    if (!makeFolder(settings.folder, error)) {
        std::fprintf(stderr, "demo_capture: cannot make the folder %s: %s\n",
                     settings.folder.c_str(), error.c_str());
        return false;
    }
    if (!clearEarlierCapture(settings, error)) {
        std::fprintf(stderr, "demo_capture: %s: %s\n", settings.folder.c_str(), error.c_str());
        return false;
    }
    return true;
}

// The answer of --count-frames goes to standard output alone, for scripts
// that split a capture: from here on the show's echo and debugging lines go
// to standard error. Returns the stream the answer is written to.
FILE* standardOutputForAnswer()
{
    const int answer = dup(STDOUT_FILENO);
    if (answer < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return stdout;
    FILE* stream = fdopen(answer, "w");
    return stream ? stream : stdout;
}

// Captures up to frame `end` into the video file or the folder the settings name.
int captureInto(const CaptureSettings& settings, int64_t end, TimelineCursor& cursor,
                const CaptureSurface& surface)
{
    if (!settings.videoPath.empty()) {
        VideoFile video;
        return video.open(settings, expectedFrames(settings, end))
                   ? captureFrames(settings, end, cursor, surface, video)
                   : 1;
    }
    PictureFiles pictures(settings.folder, settings.width, settings.height);
    return pictures.open() ? captureFrames(settings, end, cursor, surface, pictures) : 1;
}

// Reads the show and captures it, or counts its frames for --count-frames
// (with `answer` the stream for the count), on the display opened for it.
int captureShow(const CaptureSettings& settings, FILE* answer)
{
    CaptureSurface surface;
    std::string error;
    if (!surface.open(settings.width, settings.height, error)) {
        std::fprintf(stderr, "demo_capture: --size %dx%d: %s\n", settings.width, settings.height,
                     error.c_str());
        return 1;
    }
    if (!answer && !prepareOutput(settings))
        return 1;
    // The capture renders the music itself, a frame's share at a time.
    musicPlayer.sound.setCallerRendered(true);
    loadShowFiles();
    frameClock.startAt(0.0);
    frameClock.tickAt(0.0);
    openShow();

    // Sync values come from the show's timeline, as when a player seeks, so
    // a capture that starts later has the same frames as one from the start.
    ShowTimeline timeline;
    readShowTimeline(timeline, settings.fps);
    musicPlayer.stopSyncCallback();
    TimelineCursor cursor(timeline);

    const int64_t end = endFrame(settings, timeline);
    const int64_t frames = expectedFrames(settings, end);
    if (!musicPlayer.playsSong() && settings.frameLimit < 0) {
        std::fprintf(stderr, "demo_capture: the show plays no music, so nothing ends it: "
                             "give --frames N\n");
        return 1;
    }
    if (frames == 0 || (!answer && !skipToFirstFrame(settings, cursor))) {
        std::fprintf(stderr, "demo_capture: the show ends before frame %lld\n",
                     static_cast<long long>(settings.fromFrame));
        return 1;
    }
    if (answer) {
        std::fprintf(answer, "%lld\n", static_cast<long long>(frames));
        return std::fflush(answer) == 0 ? 0 : 1;
    }
    return captureInto(settings, end, cursor, surface);
}

}  // namespace

bool parseCaptureArguments(int argc, const char* const argv[], CaptureSettings& settings,
                           std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            settings.help = true;
        } else if (option == "--overwrite") {
            settings.overwrite = true;
        } else if (option == "--count-frames") {
            settings.countFrames = true;
        } else if (option == "--timings") {
            settings.timings = true;
        } else if (!takesValue(option)) {
            error = "unknown argument \"" + option + "\"";
            return false;
        } else if (i + 1 == argc) {
            error = option + " needs a value";
            return false;
        } else if (!readOption(option, argv[++i], settings, error)) {
            return false;
        }
    }
    // A time counts in frames of the rate, whichever came first.
    if (settings.fromSeconds >= 0.0)
        settings.fromFrame = std::llround(settings.fromSeconds * settings.fps);
    return true;
}

std::string captureUsage()
{
    const std::string fps = std::to_string(defaultCaptureFps);
    return "Usage: demo_capture [--fps N] [--size WxH]\n"
           "                    [--out FOLDER | --video FILE [--video-options TEXT]]\n"
           "                    [--from FRAME] [--frames N] [--count-frames] [--overwrite]\n"
           "                    [--timings] [--help]\n"
           "\n"
           "Plays the show in the working directory (like the player: data\\globals.ksc\n"
           "and the files it names) at a fixed frame rate, as fast as it can draw rather\n"
           "than in real time, and writes every frame as FOLDER/frame_000000.png,\n"
           "frame_000001.png, ... (RGB, 800 x 600 unless --size says otherwise) and the\n"
           "music as FOLDER/soundtrack.wav (16-bit stereo PCM, 44.1 kHz). Time goes by\n"
           "frame numbers and the music is rendered in step with the frames, so every\n"
           "sync value lands on the same frame in every run and the same show gives the\n"
           "same files.\n"
           "\n"
           "  --fps N        frames per second of show time, " + std::to_string(minCaptureFps) +
           " to " + std::to_string(maxCaptureFps) + " (default " + fps + "); below " +
           std::to_string(minCaptureFps) + " the\n"
           "                 animations that step once a frame go wrong\n"
           "                 On two cores the bundled show captures faster than it\n"
           "                 plays at 30 frames per second, and at 60 with --video.\n"
           "  --size WxH     frame size in pixels (default 800x600), drawn off-screen:\n"
           "                 the whole 4:3 picture, as large as fits, with black bars\n"
           "                 at the sides of a wider frame (1920x1080) and above and\n"
           "                 below a taller one; lines, layers and text scale with it\n"
           "  --out FOLDER   where the files go, made if missing (default capture)\n"
           "  --video FILE   one video file instead (show.mp4, show.mkv, ...), made by\n"
           "                 ffmpeg from the frames and the sound, which it takes through\n"
           "                 pipes: H.264 in yuv420p at the capture's rate (x264's\n"
           "                 veryfast preset), with AAC sound\n"
           "                 (FLAC in .mkv). It is written as FILE's name with .partial\n"
           "                 before the extension and renamed when ffmpeg has finished;\n"
           "                 on a failure it is removed. An existing FILE needs --overwrite\n"
           "  --video-options TEXT\n"
           "                 more ffmpeg output options, split at blanks, after the\n"
           "                 defaults, which they override: \"-crf 18 -preset slow\",\n"
           "                 or lossless: \"-c:v libx264rgb -qp 0 -pix_fmt rgb24\"\n"
           "  --from FRAME   start at frame FRAME of the show (default 0), or at a time\n"
           "                 (1:35.5 or 95.5s: the nearest frame at the rate); the frames before\n"
           "                 are stepped without drawing and the music before it is\n"
           "                 rendered unheard, so the files are those of a capture from\n"
           "                 the start, frame_FRAME.png on\n"
           "  --frames N     stop after N frames (default: when the show or its music ends)\n"
           "  --count-frames print how many frames the capture would write (with the\n"
           "                 other options) on standard output, and capture nothing\n"
           "  --overwrite    remove the frame_*.png files and soundtrack.wav an earlier\n"
           "                 capture left in FOLDER (and nothing else there) first;\n"
           "                 without it a FOLDER that holds them is refused; with\n"
           "                 --video, replace FILE\n"
           "  --timings      say at the end where the time went: the sound, drawing\n"
           "                 (waited for, which slows it a little), reading the pixels\n"
           "                 back, handing the frames over (to ffmpeg, or to the PNG\n"
           "                 writers), and the CPU time of demo_capture and of ffmpeg\n"
           "  --help         this text\n"
           "\n"
           "A show without music needs --frames, as nothing else ends it. The progress\n"
           "goes to standard error; standard output carries the show's echo and debugging\n"
           "lines, as with the player (send it to /dev/null). Closing the window or Escape\n"
           "stops early. Make a video with ffmpeg (-framerate as --fps):\n"
           "  ffmpeg -framerate " + fps + " -i capture/frame_%06d.png -i capture/soundtrack.wav \\\n"
           "         -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest show.mp4\n";
}

int runCapture(const CaptureSettings& settings)
{
    // The echo is how authors follow what their scripts load, as in the player.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    FILE* answer = settings.countFrames ? standardOutputForAnswer() : nullptr;
    if (!openDisplay(windowedVideoFlags))
        return 1;
    setUpGl();
    const int status = captureShow(settings, answer);
    shutDown();
    releaseShow();
    return status;
}
