#pragma once

#include <string>

#include "capture/CaptureOptions.h"
#include "capture/CaptureOutput.h"
#include "capture/VideoEncoder.h"

// A capture as one video file, made by an ffmpeg child process, which also
// takes the music, rendered by the encoder's own thread ahead of the frames.
class VideoFile : public CaptureOutput {
public:
    // Finds the video file the settings name writable and not in the way (an
    // existing file is replaced only with --overwrite), before the show is
    // read and drawn: false, with the cause on standard error, otherwise.
    static bool prepare(const CaptureSettings& settings);

    // Starts ffmpeg for a capture of `expectedFrames` frames (-1 when not
    // known); false, with the cause on standard error, when it cannot start.
    bool open(const CaptureSettings& settings, int64_t expectedFrames);

    bool rendersOwnSound() const override { return true; }
    void writeFrame(int64_t, std::vector<uint8_t> pixels) override
    {
        stopped = !encoder.writeFrame(pixels);
    }
    bool failed() override { return stopped; }
    bool finish() override;
    std::string written(int64_t) const override { return "video: " + path; }

private:
    VideoEncoder encoder;
    std::string path;
    bool stopped = false;  // ffmpeg took no more frames
};
