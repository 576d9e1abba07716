#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/CaptureOptions.h"

// Where a capture's frames and sound go: numbered PNG files and a WAV file
// in a folder (PictureFiles), or one video file (VideoFile).
class CaptureOutput {
public:
    virtual ~CaptureOutput() = default;
    // Makes the output ready for a capture of `expectedFrames` frames (-1
    // when not known), once the show is read; false, with the cause on
    // standard error, when it cannot be written.
    virtual bool open(const CaptureSettings& settings, int64_t expectedFrames) = 0;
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
    // Gives a finished output its name, once the capture is sure to be
    // finished (no stop came first); false, with the cause on standard error.
    virtual bool publish() { return true; }
    // Ends the output of a capture that was stopped: what is not whole goes,
    // what is stays.
    virtual void abandon() = 0;
    // What was written, for the summary line.
    virtual std::string written(int64_t firstFrame) const = 0;
    // What a capture stopped after `frames` frames from `firstFrame` left.
    virtual std::string leftAfterStop(int64_t firstFrame, int64_t frames) const = 0;
};
