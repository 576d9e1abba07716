#include "shell/Capture.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "audio/WavWriter.h"
#include "base/FrameClock.h"
#include "sequence/MusicPlayer.h"
#include "shell/FrameWriter.h"
#include "shell/Player.h"
#include "shell/ShowSeek.h"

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
    } else if (option == "--from") {
        if (!readBoundedCount(value, 0, maxCaptureFrames, number)) {
            error = "--from takes a frame number from 0 to " + std::to_string(maxCaptureFrames) +
                    ", not \"" + value + "\"";
            return false;
        }
        settings.fromFrame = number;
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
    return option == "--fps" || option == "--frames" || option == "--from" || option == "--out";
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

bool songPlays()
{
    return musicPlayer.playing && musicPlayer.song;
}

// Frames until the module ends, or the limit if that comes first; -1 when
// neither is known.
int64_t expectedFrames(const CaptureSettings& settings)
{
    int64_t frames = -1;
    if (songPlays())
        frames = int64_t(std::ceil(musicPlayer.sound.songSeconds(musicPlayer.song) * settings.fps)) -
                 settings.fromFrame;
    if (settings.frameLimit >= 0)
        frames = frames < 0 ? settings.frameLimit : std::min(frames, settings.frameLimit);
    return frames;
}

// The frame just drawn, from the back buffer, bottom row first.
void readFramePixels(std::vector<uint8_t>& pixels)
{
    pixels.resize(FrameWriter::frameBytes);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, FrameWriter::width, FrameWriter::height, GL_RGB, GL_UNSIGNED_BYTE,
                 pixels.data());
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
    Progress(int fps, int64_t firstFrame, int64_t expected)
        : rate(fps), first(firstFrame), total(expected)
    {
    }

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
    }

    void finish(int64_t frames, const std::string& folder)
    {
        const double seconds = secondsSince(start);
        const double shown = double(frames) / rate;
        std::fprintf(stderr,
                     "\rcaptured %lld frames, %.2f s of show at %d frames per second, in %.1f s: "
                     "%.1f frames per second, %.2f times real time\n"
                     "frames: %s, sound: %s/%s\n",
                     static_cast<long long>(frames), shown, rate, seconds, frames / seconds,
                     shown / seconds, FrameWriter::framePath(folder, first).c_str(), folder.c_str(),
                     soundtrackName);
    }

private:
    const int rate;
    const int64_t first;  // the show frame the capture starts at
    const int64_t total;
    const WallClock::time_point start = WallClock::now();
};

// Draws, reads back and writes frames until the show or its module ends, the
// limit is reached or the window is closed. Returns the exit status.
int captureFrames(const CaptureSettings& settings, TimelineCursor& cursor)
{
    const std::string wavPath = settings.folder + "/" + soundtrackName;
    WavWriter wav;
    if (!wav.open(wavPath, musicPlayer.sound.mixRate(), stereo)) {
        std::fprintf(stderr, "demo_capture: cannot write %s\n", wavPath.c_str());
        return 1;
    }
    FrameWriter frames(settings.folder, pngWorkers, framesQueued, pngCompressionLevel);
    const int rate = musicPlayer.sound.mixRate();
    std::vector<int16_t> audio(stereo * (size_t(rate / settings.fps) + 1));
    Progress progress(settings.fps, settings.fromFrame, expectedFrames(settings));

    int64_t frame = settings.fromFrame;
    bool ended = false;
    while (!ended) {
        // The frame's share of the music, and the sync values that arrive
        // while it plays, which are handled before this frame's step.
        const size_t audioFrames = size_t(moduleFramesBefore(frame + 1, settings.fps) -
                                          moduleFramesBefore(frame, settings.fps));
        const size_t songFrames = musicPlayer.sound.renderInto(audio.data(), audioFrames);
        wav.append(audio.data(), audioFrames);
        queueFrameValues(frame, settings.fps, cursor);

        drawFrameContents();
        std::vector<uint8_t> pixels = frames.takeBuffer();
        readFramePixels(pixels);
        frames.write(frame, std::move(pixels));
        ++frame;
        frameClock.tickAt(double(frame) / settings.fps);
        progress.show(frame - settings.fromFrame);

        const bool songEnded = songPlays() && songFrames < audioFrames;
        ended = quitRequested || songEnded || frame - settings.fromFrame == settings.frameLimit ||
                stopRequested() ||
                !frames.firstFailure().empty();
    }

    const bool framesWritten = frames.finish();
    const bool wavWritten = wav.finish();
    progress.finish(frame - settings.fromFrame, settings.folder);
    if (!framesWritten)
        std::fprintf(stderr, "demo_capture: cannot write %s\n", frames.firstFailure().c_str());
    if (!wavWritten)
        std::fprintf(stderr, "demo_capture: cannot write %s\n", wavPath.c_str());
    return framesWritten && wavWritten ? 0 : 1;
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
        if (musicPlayer.sound.renderInto(scratch.data(), frames) < frames && songPlays())
            return false;
        left -= frames;
    }
    return true;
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
    return true;
}

std::string captureUsage()
{
    const std::string fps = std::to_string(defaultCaptureFps);
    return "Usage: demo_capture [--fps N] [--out FOLDER] [--from FRAME] [--frames N] [--overwrite]\n"
           "                    [--help]\n"
           "\n"
           "Plays the show in the working directory (like the player: data\\globals.ksc\n"
           "and the files it names) at a fixed frame rate, as fast as it can draw rather\n"
           "than in real time, and writes every frame as FOLDER/frame_000000.png,\n"
           "frame_000001.png, ... (800 x 600 RGB) and the music as FOLDER/soundtrack.wav\n"
           "(16-bit stereo PCM, 44.1 kHz). Time goes by frame numbers and the music is\n"
           "rendered in step with the frames, so every sync value lands on the same frame\n"
           "in every run and the same show gives the same files.\n"
           "\n"
           "  --fps N        frames per second of show time, " + std::to_string(minCaptureFps) +
           " to " + std::to_string(maxCaptureFps) + " (default " + fps + "); below " +
           std::to_string(minCaptureFps) + " the\n"
           "                 animations that step once a frame go wrong\n"
           "                 On two cores the bundled show captures faster than it\n"
           "                 plays at 30 frames per second, not at 60.\n"
           "  --out FOLDER   where the files go, made if missing (default capture)\n"
           "  --from FRAME   start at frame FRAME of the show (default 0): the frames before\n"
           "                 are stepped without drawing and the music before it is\n"
           "                 rendered unheard, so the files are those of a capture from\n"
           "                 the start, frame_FRAME.png on\n"
           "  --frames N     stop after N frames (default: when the show or its music ends)\n"
           "  --overwrite    remove the frame_*.png files and soundtrack.wav an earlier\n"
           "                 capture left in FOLDER (and nothing else there) first;\n"
           "                 without it a FOLDER that holds them is refused\n"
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
    std::string error;
    if (!makeFolder(settings.folder, error)) {
        std::fprintf(stderr, "demo_capture: cannot make the folder %s: %s\n",
                     settings.folder.c_str(), error.c_str());
        return 1;
    }
    if (!clearEarlierCapture(settings, error)) {
        std::fprintf(stderr, "demo_capture: %s: %s\n", settings.folder.c_str(), error.c_str());
        return 1;
    }
    if (!openDisplay(windowedVideoFlags))
        return 1;
    setUpGl();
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

    int status = 1;
    if (!songPlays() && settings.frameLimit < 0)
        std::fprintf(stderr, "demo_capture: the show plays no music, so nothing ends it: "
                             "give --frames N\n");
    else if (!skipToFirstFrame(settings, cursor))
        std::fprintf(stderr, "demo_capture: the show ends before frame %lld\n",
                     static_cast<long long>(settings.fromFrame));
    else
        status = captureFrames(settings, cursor);
    shutDown();
    releaseShow();
    return status;
}
