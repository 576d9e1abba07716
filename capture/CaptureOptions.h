#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the offline capture is asked to do: its command line, read into
// settings, and the text of --help.

// Video usually wants 60 frames per second, but on two cores shared with
// other work the bundled show captures at 35 to 58 frames per second, slower
// than it plays; at 30 it captures faster than it plays.
constexpr int defaultCaptureFps = 30;
constexpr int maxCaptureFps = 1000;
// Animations step once a frame by factors of the frame's length: below 10
// frames per second the torus knot's swell decay (1 - 8 x delta) turns
// negative, so the swell swings and grows instead of dying away.
constexpr int minCaptureFps = 10;

struct CaptureSettings {
    int fps = defaultCaptureFps;
    int width = 800;          // frame size in pixels; another shape than 4:3 is boxed
    int height = 600;
    std::string showFolder;   // the folder the show is read from; empty for the working one
    std::string folder = "capture";
    int64_t frameLimit = -1;  // frames to capture at most; -1 for no limit
    int64_t fromFrame = 0;    // the first frame captured; those before are stepped undrawn
    double fromSeconds = -1.0;  // --from as a time, turned into fromFrame at the rate; -1 for none
    bool overwrite = false;   // replace the frames and sound of an earlier capture in folder
    std::string videoPath;    // one video file instead of the folder's files; empty for none
    std::vector<std::string> videoOptions;  // for ffmpeg, after the defaults
    bool countFrames = false; // print how many frames the capture would write, and stop
    bool plan = false;        // print the capture's range and rate (and video names), and stop
    bool timings = false;     // say where the capture's time went
    bool help = false;

    // The capture only answers a question on standard output.
    bool answersOnly() const { return countFrames || plan; }
};

// Reads the command line into `settings`; false, with what is wrong in
// `error`, for an unknown option, a missing value or a value out of range.
bool parseCaptureArguments(int argc, const char* const argv[], CaptureSettings& settings,
                           std::string& error);

// The --help text.
std::string captureUsage();
