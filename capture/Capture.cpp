#include "capture/Capture.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "capture/CaptureSurface.h"
#include "capture/PictureFiles.h"
#include "capture/StopSignals.h"
#include "capture/VideoFile.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ShowRun.h"
#include "sequence/ShowTimeline.h"
#include "shell/Player.h"

namespace {

constexpr int stereo = 2;

using WallClock = std::chrono::steady_clock;

// The frame at which the capture stops: the module's end, the show's end or
// the limit, whichever comes first; -1 when none is known.
int64_t endFrame(const CaptureSettings& settings, const ShowTimeline& timeline)
{
    int64_t frames = timeline.framesOfShow();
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
bool stopAskedInWindow()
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

// What stopped a capture before its end: a signal, or the window.
std::string stopCause()
{
    return stopSignal() ? std::string("by ") + stopSignalName(stopSignal())
                        : "from its window (closed, or Escape)";
}

// A stopped capture's exit status: that of a program the signal ended, or 1.
int stopStatus()
{
    return stopSignal() ? stoppedStatus(stopSignal()) : 1;
}

// Says how far a capture stopped before its last frame got: `frames` of
// `expected` (-1 when not known). Returns the exit status.
int reportStop(int64_t frames, int64_t expected, const std::string& left)
{
    std::string of;
    if (expected > 0)
        of = " of " + std::to_string(expected);
    std::fprintf(stderr, "demo_capture: stopped %s at frame %lld%s: %s\n", stopCause().c_str(),
                 static_cast<long long>(frames), of.c_str(), left.c_str());
    return stopStatus();
}

// For a stop before the first frame: says while doing what, and returns the
// exit status.
int reportEarlyStop(const char* doing)
{
    std::fprintf(stderr, "demo_capture: stopped %s while %s: nothing captured\n",
                 stopCause().c_str(), doing);
    return stopStatus();
}

// Ends a finished capture's output: its files whole, then, unless a stop
// came first, under their names. Returns the exit status, after the summary
// or the stop.
int endOutput(const CaptureSettings& settings, int64_t expected, int64_t frames,
              CaptureOutput& output, Progress& progress)
{
    if (!output.finish())
        return 1;
    if (!markCaptureFinished()) {
        output.abandon();
        return reportStop(frames, expected, output.leftAfterStop(settings.fromFrame, frames));
    }
    if (!output.publish())
        return 1;
    progress.finish(frames, output.written(settings.fromFrame));
    return 0;
}

// Draws, reads back and writes frames until frame `end` (see endFrame; -1
// for none) or the show's end, unless a signal or the window stops it
// first. Returns the exit status.
int captureFrames(const CaptureSettings& settings, int64_t end, TimelineCursor& cursor,
                  const CaptureSurface& surface, CaptureOutput& output)
{
    const int rate = musicPlayer.sound.mixRate();
    std::vector<int16_t> audio(stereo * (size_t(rate / settings.fps) + 1));
    Progress progress(settings.fps, expectedFrames(settings, end));

    StageTimes times(settings.timings);
    int64_t frame = settings.fromFrame;
    bool ended = frame == end;
    bool stopped = false;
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
        const bool showGoesOn = stepShowFrame(frame, settings.fps, cursor);
        times.markDrawing();
        std::vector<uint8_t> pixels = output.takeBuffer();
        surface.readPixels(pixels);
        times.mark(times.readingBack);
        output.writeFrame(frame, std::move(pixels));
        times.mark(times.handingOver);
        ++frame;
        progress.show(frame - settings.fromFrame);

        // The module's end is known to the frame; its render says so too.
        const bool last = !showGoesOn || songEnded || frame == end;
        stopped = !last && (stopSignal() != 0 || stopAskedInWindow());
        ended = last || stopped || output.failed();
    }

    // A failure's cause goes on a line of its own, and the summary names no
    // output that was not made.
    progress.endLine();
    const int64_t frames = frame - settings.fromFrame;
    const int64_t expected = expectedFrames(settings, end);
    if (stopped) {
        output.abandon();
        return reportStop(frames, expected, output.leftAfterStop(settings.fromFrame, frames));
    }
    const int status = endOutput(settings, expected, frames, output, progress);
    if (status == 1)
        progress.finish(frames, "");
    times.report();
    return status;
}

// Steps the show, without drawing, to the first frame captured, and renders
// the music before it unheard, so that what follows is what a capture from
// the start has there. False when the show or its music ends first.
bool skipToFirstFrame(const CaptureSettings& settings, TimelineCursor& cursor)
{
    if (settings.fromFrame == 0)
        return true;
    const FastForward reached = fastForward(settings.fromFrame, settings.fps, cursor);
    if (reached.frames < settings.fromFrame || reached.showEnded)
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

// The answer of --count-frames and --plan goes to standard output alone, for
// scripts that split a capture: from here on the show's echo and debugging
// lines go to standard error. Returns the stream the answer is written to.
FILE* standardOutputForAnswer()
{
    const int answer = dup(STDOUT_FILENO);
    if (answer < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return stdout;
    FILE* stream = fdopen(answer, "w");
    return stream ? stream : stdout;
}

// What --count-frames or --plan asks, for a capture of `frames` frames.
bool writeAnswer(const CaptureSettings& settings, int64_t frames, FILE* answer)
{
    if (settings.countFrames) {
        std::fprintf(answer, "%lld\n", static_cast<long long>(frames));
    } else {
        std::fprintf(answer, "first %lld\nframes %lld\nfps %d\n",
                     static_cast<long long>(settings.fromFrame), static_cast<long long>(frames),
                     settings.fps);
        if (!settings.videoPath.empty()) {
            std::string sound;
            for (const std::string& word : VideoEncoder::soundOptions(settings.videoPath))
                sound += (sound.empty() ? "" : " ") + word;
            std::fprintf(answer, "partial %s\nsound %s\n",
                         VideoEncoder::partialPath(settings.videoPath).c_str(), sound.c_str());
        }
    }
    return std::fflush(answer) == 0;
}

// The output the settings name, made ready before the show is read; null,
// with the cause on standard error, when it cannot be.
std::unique_ptr<CaptureOutput> preparedOutput(const CaptureSettings& settings)
{
    if (settings.videoPath.empty()) {
        if (!PictureFiles::prepare(settings))
            return nullptr;
        return std::make_unique<PictureFiles>(settings.folder, settings.width, settings.height);
    }
    auto video = std::make_unique<VideoFile>();
    return video->prepare(settings) ? std::move(video) : nullptr;
}

// Reads the show and captures it into `output`, or answers --count-frames
// or --plan (with `answer` the stream for it, and no output), on the display
// opened for it.
int captureShow(const CaptureSettings& settings, FILE* answer, CaptureOutput* output)
{
    CaptureSurface surface;
    std::string error;
    if (!surface.open(settings.width, settings.height, error)) {
        std::fprintf(stderr, "demo_capture: --size %dx%d: %s\n", settings.width, settings.height,
                     error.c_str());
        return 1;
    }
    // The capture renders the music itself, a frame's share at a time.
    musicPlayer.sound.setCallerRendered(true);
    loadShowFiles();
    // Sync values come from the show's timeline, as when a player seeks, so
    // a capture that starts later has the same frames as one from the start.
    ShowTimeline timeline;
    openSteppedShow(timeline, settings.fps);
    TimelineCursor cursor(timeline);

    if (stopSignal())
        return reportEarlyStop("loading the show");
    const int64_t end = endFrame(settings, timeline);
    const int64_t frames = expectedFrames(settings, end);
    if (!musicPlayer.playsSong() && settings.frameLimit < 0) {
        std::fprintf(stderr, "demo_capture: the show plays no music, so nothing ends it: "
                             "give --frames N\n");
        return 1;
    }
    const bool reached = frames != 0 && (answer || skipToFirstFrame(settings, cursor));
    if (stopSignal())
        return reportEarlyStop("stepping to the first frame");
    if (!reached) {
        std::fprintf(stderr, "demo_capture: the show ends before frame %lld\n",
                     static_cast<long long>(settings.fromFrame));
        return 1;
    }
    if (answer)
        return writeAnswer(settings, frames, answer) ? 0 : 1;
    return output->open(settings, frames) ? captureFrames(settings, end, cursor, surface, *output)
                                          : 1;
}

}  // namespace

int runCapture(const CaptureSettings& settings)
{
    // The echo is how authors follow what their scripts load, as in the player.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Before SDL starts, which then leaves the stop signals to the capture.
    catchStopSignals();
    FILE* answer = settings.answersOnly() ? standardOutputForAnswer() : nullptr;
    // The output is found writable, and a video's name claimed, before
    // anything is read or drawn.
    std::unique_ptr<CaptureOutput> output;
    if (!answer && !(output = preparedOutput(settings)))
        return 1;
    if (!openDisplay(windowedVideoFlags))
        return 1;
    setUpGl();
    const int status = captureShow(settings, answer, output.get());
    shutDown();
    releaseShow();
    return status;
}
