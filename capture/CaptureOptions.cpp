/*
 * Turns the command line into a CaptureSettings, or into one error text naming the first thing
 * refused, and holds the help text. The parser looks each argument up in a table of options and
 * passes its value to the reader function in that row, which checks it and stores it in the
 * settings. Two things have to wait until the arguments have been read: a start given as a time,
 * which depends on the frame rate, and the check of the ffmpeg words. The settings are filled in
 * as the arguments are met, so after a failure they hold whatever came before it.
 */
#include "capture/CaptureOptions.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "base/OptionValues.h"
#include "base/ShowDirectory.h"
#include "base/ShowTime.h"
#include "capture/VideoOptions.h"

namespace {

// Over 100 days at 60 frames per second: only a bound for the number.
constexpr long long maxCaptureFrames = 1000000000;
// Only a bound for the numbers: GL's own limit, found once it runs, is lower.
constexpr long long maxFrameSide = 1000000;

// --- one reader per option ---------------------------------------------------

using Reader = bool (*)(const std::string& value, CaptureSettings& settings, std::string& error);

// Refuses a bad rate in two steps so that the message fits the mistake: 5 is a sound number and
// gets the reason why slow rates fail, while 0, 2000 or a word gets the permitted range.
bool readFps(const std::string& value, CaptureSettings& settings, std::string& error)
{
    long long number = 0;
    // The lower bound is 1 here, not minCaptureFps; with 10 the message about the animations below
    // could not be reached.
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
    // The narrowing to int loses nothing, as the number is at most maxCaptureFps, 1000, by now.
    settings.fps = int(number);
    return true;
}

// The count starts at 1, so a given limit cannot be confused with the -1 that stands for no limit,
// and a capture of 0 frames is refused.
bool readFrames(const std::string& value, CaptureSettings& settings, std::string& error)
{
    long long number = 0;
    if (!readBoundedCount(value, 1, maxCaptureFrames, number)) {
        error = "--frames takes a whole number from 1 to " + std::to_string(maxCaptureFrames) +
                ", not \"" + value + "\"";
        return false;
    }
    settings.frameLimit = number;
    return true;
}

// Width and height come from one value and are handed on together; maxFrameSide applies to both.
// The caller's message covers any reason for a refusal.
bool readSize(const std::string& value, CaptureSettings& settings, std::string& error)
{
    if (readFrameSize(value, maxFrameSide, settings.width, settings.height))
        return true;
    error = "--size takes WIDTHxHEIGHT in pixels, 1920x1080 for example, not \"" + value + "\"";
    return false;
}

// A name that must not be empty; `refusal` says what the option takes.
bool readName(const std::string& value, std::string& name, const char* refusal, std::string& error)
{
    // An empty name has to stop here because empty already has a meaning in the settings: no video
    // for videoPath, the working directory for showFolder. An empty value after --video would
    // otherwise fall back to writing the folder's files without a word.
    if (value.empty()) {
        error = refusal;
        return false;
    }
    // Assigning replaces an earlier value, so the last of several --out, --video or --show options
    // counts.
    name = value;
    return true;
}

bool readShowFolder(const std::string& value, CaptureSettings& settings, std::string& error)
{
    return readName(value, settings.showFolder, showFolderRefusal, error);
}

bool readOut(const std::string& value, CaptureSettings& settings, std::string& error)
{
    return readName(value, settings.folder, "--out takes a folder name", error);
}

bool readVideo(const std::string& value, CaptureSettings& settings, std::string& error)
{
    return readName(value, settings.videoPath, "--video takes a file name", error);
}

// Adds to the list instead of replacing it, so repeated --video-options build up in the order
// given. Quotes mean nothing to the splitting, so a single ffmpeg value cannot contain a blank.
// The error parameter has no name because this reader never refuses anything.
bool readVideoOptions(const std::string& value, CaptureSettings& settings, std::string&)
{
    // Words for ffmpeg, split at blanks; no shell sees them. They are
    // checked once all are read (see checkVideoOptions).
    std::istringstream words(value);
    // Reading with >> skips runs of blanks, so no empty words arise: "-crf 18  -preset slow" gives
    // four words, and a blank text gives none.
    for (std::string word; words >> word;)
        settings.videoOptions.push_back(word);
    return true;
}

// A frame number, or a time in a form that cannot be taken for one: minutes
// and seconds ("1:35.5"), or seconds with an "s" ("95.5s").
bool readFrom(const std::string& value, CaptureSettings& settings, std::string& error)
{
    long long number = 0;
    // The frame number is tried first, so a bare 95 is frame 95 and 95s is a time. Frame 0 is
    // allowed, unlike in --frames, since it is the show's start.
    if (readBoundedCount(value, 0, maxCaptureFrames, number)) {
        settings.fromFrame = number;
        // Clears a time left by an earlier --from. With "--from 1:35.5 --from 200" the old 95.5
        // seconds would otherwise be converted after the loop and overwrite frame 200.
        settings.fromSeconds = -1.0;
        return true;
    }
    double at = 0.0;
    // The form is checked before the time is read, so that a bare number too large for a frame is
    // reported as an error and not taken for seconds.
    if (!looksLikeTime(value) || !readShowTime(value, at)) {
        error = "--from takes a frame number from 0 to " + std::to_string(maxCaptureFrames) +
                " or a time (1:35.5, 95.5s), not \"" + value + "\"";
        return false;
    }
    // Stays in seconds for now, as --fps may still follow: 95.5 seconds is frame 2865 at 30 frames
    // per second but 5730 at 60. The parser works out fromFrame after its loop.
    settings.fromSeconds = at;
    return true;
}

// A switch: `flag` is the setting it turns on.
template <bool CaptureSettings::*flag>
bool setFlag(const std::string&, CaptureSettings& settings, std::string&)
{
    // The member to set is a template argument, so every switch gets a plain function of the
    // Reader type that can stand in the table beside the readers of values.
    settings.*flag = true;
    return true;
}

// One row of the option table. A reader returns false only after putting a message in its error
// argument, which the parser passes on unchanged.
struct Option {
    const char* name;
    // Decides whether the parser consumes the following argument; a switch leaves it alone and its
    // reader is given an empty string.
    bool takesValue;
    Reader read;
};

// Names are matched whole and differ from each other, so the order of the rows is free. A new
// option needs a row here and its own lines in captureUsage, which is not built from this table.
const Option options[] = {
    {"--help", false, setFlag<&CaptureSettings::help>},
    {"--overwrite", false, setFlag<&CaptureSettings::overwrite>},
    {"--count-frames", false, setFlag<&CaptureSettings::countFrames>},
    {"--plan", false, setFlag<&CaptureSettings::plan>},
    {"--timings", false, setFlag<&CaptureSettings::timings>},
    {"--show", true, readShowFolder},
    {"--fps", true, readFps},
    {"--frames", true, readFrames},
    {"--size", true, readSize},
    {"--out", true, readOut},
    {"--video", true, readVideo},
    {"--video-options", true, readVideoOptions},
    {"--from", true, readFrom},
};

// Compares the full text, so neither an abbreviation nor "--fps=60" is found; a value has to be an
// argument of its own. The pointer refers to the constant table and stays valid, and null means an
// unknown name.
const Option* optionNamed(const std::string& name)
{
    for (const Option& option : options)
        if (name == option.name)
            return &option;
    return nullptr;
}

}  // namespace

bool parseCaptureArguments(int argc, const char* const argv[], CaptureSettings& settings,
                           std::string& error)
{
    // Starts at 1 because argv[0] is the program's name. --help does not end the loop, so a wrong
    // argument after it is still an error.
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const Option* option = optionNamed(name);
        if (!option) {
            error = "unknown argument \"" + name + "\"";
            return false;
        }
        // Has to come before the value is fetched, which would otherwise step past the last
        // argument.
        if (option->takesValue && i + 1 == argc) {
            error = name + " needs a value";
            return false;
        }
        // Advancing i here keeps the value from being looked up as an option in the next round.
        // The value is taken whatever it looks like, as the text for --video-options itself begins
        // with a dash.
        const std::string value = option->takesValue ? argv[++i] : "";
        if (!option->read(value, settings, error))
            return false;
    }
    // A time counts in frames of the rate, whichever came first.
    if (settings.fromSeconds >= 0.0)
        settings.fromFrame = std::llround(settings.fromSeconds * settings.fps);
    // Runs after the loop because an ffmpeg option and its value may come from two separate
    // --video-options. It is called without regard to whether --video was given.
    return checkVideoOptions(settings.videoOptions, error);
}

// The rates are inserted from the constants, but the other defaults, such as 800x600, the folder
// name capture and frame 0, are written out in the text and must be changed along with
// CaptureSettings.
std::string captureUsage()
{
    // Used twice, for the default of --fps and in the ffmpeg example at the end, so that the
    // example's -framerate matches a capture made without --fps.
    const std::string fps = std::to_string(defaultCaptureFps);
    // Adjacent literals are joined before any + is applied, so each + has a std::string on one
    // side; two literals with a + between them would not compile.
    return "Usage: demo_capture [--show DIR] [--fps N] [--size WxH]\n"
           "                    [--out FOLDER | --video FILE [--video-options TEXT]]\n"
           "                    [--from FRAME] [--frames N] [--count-frames | --plan]\n"
           "                    [--overwrite] [--timings] [--help]\n"
           "\n"
           "Plays the show in the working directory, or in DIR with --show (like the\n"
           "player: data\\globals.ksc and the files it names) at a fixed frame rate, as\n"
           "fast as it can draw rather than in real time, and writes every frame as\n"
           "FOLDER/frame_000000.png, frame_000001.png, ... (RGB, 800 x 600 unless --size\n"
           "says otherwise) and the music as FOLDER/soundtrack.wav (16-bit stereo PCM,\n"
           "44.1 kHz). Time goes by frame numbers and the music is rendered in step with\n"
           "the frames, so every sync value lands on the same frame in every run and the\n"
           "same show gives the same files.\n"
           "\n"
           "  --show DIR     the show in the folder DIR, read as from the working\n"
           "                 directory (the last --show counts); FOLDER and FILE stay\n"
           "                 relative to the directory demo_capture was started in\n"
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
           "                 (FLAC in .mkv). It is written as FILE's name with\n"
           "                 .unfinished-capture before the extension, locked against\n"
           "                 another capture of the same FILE, and renamed when ffmpeg has\n"
           "                 finished; on a failure or a stop it is removed. An existing\n"
           "                 FILE needs --overwrite, also one that appears meanwhile\n"
           "  --video-options TEXT\n"
           "                 more ffmpeg output options, split at blanks, after the\n"
           "                 defaults, which they override: \"-crf 18 -preset slow\",\n"
           "                 or lossless: \"-c:v libx264rgb -qp 0 -pix_fmt rgb24\";\n"
           "                 only \"-option value\" pairs that set how the streams are\n"
           "                 encoded (codecs, preset, tune, crf, qp, bit rates, g, bf,\n"
           "                 refs, profile, level, pix_fmt, x264-params, movflags,\n"
           "                 threads, colour options, metadata, ...), none that names a\n"
           "                 file or changes the video's length, streams or size\n"
           "  --from FRAME   start at frame FRAME of the show (default 0), or at a time\n"
           "                 (1:35.5 or 95.5s: the nearest frame at the rate); the frames before\n"
           "                 are stepped without drawing and the music before it is\n"
           "                 rendered unheard, so the files are those of a capture from\n"
           "                 the start, frame_FRAME.png on\n"
           "  --frames N     stop after N frames (default: when the show or its music ends)\n"
           "  --count-frames print how many frames the capture would write (with the\n"
           "                 other options) on standard output, and capture nothing\n"
           "  --plan         print, with the other options, what the capture would do, one\n"
           "                 \"name value\" line each, and capture nothing: first (its first\n"
           "                 frame), frames (how many), fps; with --video also partial\n"
           "                 (the file ffmpeg writes until it has finished) and sound\n"
           "                 (ffmpeg's options for the sound's encoding)\n"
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
           "stops early (exit status 1), as do SIGINT, SIGTERM and SIGHUP (exit status 130,\n"
           "143 and 129): a stopped capture says how far it got, keeps the frames written\n"
           "but no soundtrack.wav, and makes no video. Make a video with ffmpeg\n"
           "(-framerate as --fps):\n"
           "  ffmpeg -framerate " + fps + " -i capture/frame_%06d.png -i capture/soundtrack.wav \\\n"
           "         -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest show.mp4\n";
}
