/*
 * Turns the capture settings into one encoder run and reports each failure on standard error with
 * a false return. prepare() has to come first, because it claims the partial file that open()
 * starts ffmpeg on; publish() may follow only a finish() that returned true. The sound comes from
 * the global musicPlayer, which the encoder pulls from through the callbacks set in open().
 */
#include "capture/VideoFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "capture/VideoOptions.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ShowTimeline.h"

namespace {

// A video file is replaced only with --overwrite, and only a file: a folder
// or a device there would fail the rename at the end, after the whole show
// was drawn for nothing.
bool videoPathFree(const CaptureSettings& settings, std::string& error)
{
    std::error_code failure;
    // status() follows symbolic links, so a link to a folder is refused like the folder itself.
    const std::filesystem::file_status there = std::filesystem::status(settings.videoPath, failure);
    if (!std::filesystem::exists(there))
        return true;
    if (!std::filesystem::is_regular_file(there)) {
        error = "it is not a file (a folder?): give the video another name";
        return false;
    }
    if (!settings.overwrite) {
        error = "the file exists: give --overwrite to replace it, or another name";
        return false;
    }
    return true;
}

// A name without an extension leaves ffmpeg no container to write.
bool videoPathHasContainer(const std::string& path, std::string& error)
{
    // "show" is refused and "show.mp4" passes; a bare ".mp4" is refused too, since a leading dot
    // starts a name, not an extension.
    if (!std::filesystem::path(path).extension().empty())
        return true;
    error = "the name needs an extension (.mp4, .mkv, ...) for its container";
    return false;
}

}  // namespace

bool VideoFile::prepare(const CaptureSettings& settings)
{
    path = settings.videoPath;
    overwrite = settings.overwrite;
    std::string error;
    bool replaced = false;
    // These checks run before the claim, which creates or empties the partial file, so a refused
    // setting leaves nothing behind. The first one to fail sets the message.
    if (!videoPathFree(settings, error) || !videoPathHasContainer(path, error) ||
        !videoFrameSizeFits(settings.width, settings.height, settings.videoOptions,
                            availableMemory(), error)) {
        std::fprintf(stderr, "demo_capture: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    if (!encoder.claim(path, error, replaced)) {
        std::fprintf(stderr, "demo_capture: %s\n", error.c_str());
        return false;
    }
    if (replaced)
        std::fprintf(stderr, "demo_capture: replacing the leftover %s of a stopped capture\n",
                     VideoEncoder::partialPath(path).c_str());
    return true;
}

bool VideoFile::open(const CaptureSettings& settings, int64_t expectedFrames)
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
    // Counts from the capture's first frame: with fromFrame 100, zero frames give zero sound, not
    // the sound of the 100 skipped. Both values are captured by copy because the encoder still
    // calls this after open() has returned.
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

bool VideoFile::finish()
{
    std::string error;
    if (encoder.finish(error))
        return true;
    std::fprintf(stderr, "demo_capture: %s\n", error.c_str());
    return false;
}

bool VideoFile::publish()
{
    std::string error;
    // Uses the choice stored by prepare(), so a file that appeared during the capture is still
    // protected.
    if (encoder.publish(overwrite, error))
        return true;
    std::fprintf(stderr, "demo_capture: %s\n", error.c_str());
    return false;
}
