#pragma once

#include <string>

#include "capture/CaptureOptions.h"
#include "capture/CaptureOutput.h"
#include "capture/VideoEncoder.h"

// A capture as one video file, made by an ffmpeg child process, which also
// takes the music, rendered by the encoder's own thread ahead of the frames.
class VideoFile : public CaptureOutput {
public:
    // Finds, before the show is read and drawn, the video file the settings
    // name writable and not in the way (an existing file is replaced only
    // with --overwrite, and only a file), its frame size one the encoder
    // takes, and claims its partial file, so that no other capture makes the
    // same file meanwhile: false, with the cause on standard error, otherwise.
    bool prepare(const CaptureSettings& settings);

    // Starts ffmpeg; false, with the cause on standard error, when it cannot start.
    bool open(const CaptureSettings& settings, int64_t expectedFrames) override;

    bool rendersOwnSound() const override { return true; }
    void writeFrame(int64_t, std::vector<uint8_t> pixels) override
    {
        stopped = !encoder.writeFrame(pixels);
    }
    bool failed() override { return stopped; }
    bool finish() override;
    bool publish() override;
    void abandon() override { encoder.abandon(); }
    std::string written(int64_t) const override { return "video: " + path; }
    std::string leftAfterStop(int64_t, int64_t) const override
    {
        return "no video made (" + path + " is not written)";
    }

private:
    VideoEncoder encoder;
    std::string path;
    bool overwrite = false;
    bool stopped = false;  // ffmpeg took no more frames
};
