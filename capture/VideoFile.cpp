#include "capture/VideoFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "sequence/MusicPlayer.h"
#include "sequence/ShowTimeline.h"

namespace {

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

}  // namespace

bool VideoFile::prepare(const CaptureSettings& settings)
{
    std::string error;
    if (videoFileWritable(settings, error))
        return true;
    std::fprintf(stderr, "demo_capture: %s: %s\n", settings.videoPath.c_str(), error.c_str());
    return false;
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
