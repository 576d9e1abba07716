#pragma once

#include <string>

#include "audio/WavWriter.h"
#include "capture/CaptureOptions.h"
#include "capture/CaptureOutput.h"
#include "capture/FrameWriter.h"

// A capture's numbered PNG frames (written by worker threads while the next
// frames are drawn) and its soundtrack as a WAV file, in one folder.
class PictureFiles : public CaptureOutput {
public:
    // The WAV file's name in the folder.
    static constexpr const char* soundtrackName = "soundtrack.wav";

    // Makes the folder the settings name, and clears the frames and
    // soundtrack an earlier capture left there when --overwrite says so:
    // false, with the cause on standard error, when the folder cannot be
    // made or holds an earlier capture that is to stay.
    static bool prepare(const CaptureSettings& settings);

    PictureFiles(const std::string& into, int width, int height);
    // Opens the WAV file; false, with the cause on standard error, when it
    // cannot be written.
    bool open(const CaptureSettings& settings, int64_t expectedFrames) override;

    std::vector<uint8_t> takeBuffer() override { return frames.takeBuffer(); }
    void writeSound(const int16_t* samples, size_t count) override { wav.append(samples, count); }
    void writeFrame(int64_t frame, std::vector<uint8_t> pixels) override
    {
        frames.write(frame, std::move(pixels));
    }
    bool failed() override { return wav.hasFailed() || !frames.firstFailure().empty(); }
    bool finish() override;
    // The frames written stay, each of them whole; the soundtrack, which
    // would claim to be the whole capture's, goes.
    void abandon() override;
    std::string written(int64_t firstFrame) const override;
    std::string leftAfterStop(int64_t firstFrame, int64_t frames) const override;

private:
    const std::string folder;
    const std::string wavPath;
    WavWriter wav;
    FrameWriter frames;
};
