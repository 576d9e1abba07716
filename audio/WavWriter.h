#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes 16-bit PCM audio to a WAV file as it comes, and puts the final
// sizes into the header when it is finished.
class WavWriter {
public:
    static constexpr size_t headerBytes = 44;

    WavWriter() = default;
    // Finishes a file that is still open.
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates `path` with a header for `channels` channels at `rate` Hz; the
    // sizes in it stay 0 until finish().
    bool open(const std::string& path, int rate, int channels);
    // Appends `frames` frames of interleaved samples.
    bool append(const int16_t* samples, size_t frames);
    // Writes the sizes into the header and closes the file; true when every
    // byte reached it.
    bool finish();

    uint64_t framesWritten() const { return frames; }
    // True once a write has failed; the errno it failed with (0 if unknown).
    bool hasFailed() const { return failed; }
    int failureCause() const { return cause; }

private:
    bool writeHeader();
    void noteFailure();

    FILE* file = nullptr;
    int sampleRate = 0;
    int channelCount = 0;
    uint64_t frames = 0;
    bool failed = false;
    int cause = 0;
    std::vector<uint8_t> bytes;  // reused for each append
};
