/*
 * Streams 16-bit PCM to disk behind a 44-byte header whose sizes are known only at the end. open
 * writes that header for zero frames, append converts and counts the samples, and finish goes back
 * to write it again with the real count. A failed write sticks in `failed` until another file is
 * opened.
 */
#include "audio/WavWriter.h"

#include <cerrno>
#include <limits>

namespace {

constexpr int bytesPerSample = 2;

void putLe16(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void putLe32(uint8_t* at, uint32_t value)
{
    putLe16(at, value & 0xffff);
    putLe16(at + 2, value >> 16);
}

// Sizes past what the 32-bit fields hold (over six hours at 44.1 kHz
// stereo) are written as their largest value; readers then take the data
// to the end of the file.
uint32_t sizeField(uint64_t value)
{
    return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                         : uint32_t(value);
}

}  // namespace

WavWriter::~WavWriter()
{
    finish();
}

bool WavWriter::open(const std::string& path, int rate, int channels)
{
    finish();
    file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    sampleRate = rate;
    channelCount = channels;
    frames = 0;
    failed = false;
    cause = 0;
    return writeHeader();
}

void WavWriter::noteFailure()
{
    // Keeps the errno of the first failure only, so a later one cannot hide the original cause.
    if (!failed)
        cause = errno;
    failed = true;
}

bool WavWriter::writeHeader()
{
    // `frames` is 64-bit, so the product is too: 44100 stereo frames give 176400 bytes.
    const uint64_t dataBytes = frames * channelCount * bytesPerSample;
    const uint32_t blockAlign = channelCount * bytesPerSample;
    uint8_t header[headerBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                   'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0};
    // The RIFF size leaves out its own first 8 bytes: 36 + 176400 = 176436 for that second of
    // stereo.
    putLe32(header + 4, sizeField(headerBytes - 8 + dataBytes));
    putLe16(header + 22, channelCount);
    putLe32(header + 24, sampleRate);
    putLe32(header + 28, sampleRate * blockAlign);
    putLe16(header + 32, blockAlign);
    putLe16(header + 34, 8 * bytesPerSample);
    header[36] = 'd', header[37] = 'a', header[38] = 't', header[39] = 'a';
    putLe32(header + 40, sizeField(dataBytes));
    if (std::fwrite(header, 1, headerBytes, file) != headerBytes)
        noteFailure();
    return !failed;
}

bool WavWriter::append(const int16_t* samples, size_t count)
{
    if (!file)
        return false;
    // Little-endian whatever the machine, as WAV wants it.
    const size_t values = count * channelCount;
    bytes.resize(values * bytesPerSample);
    // A sample of -2 becomes 0xFFFE and is stored as FE, FF.
    for (size_t i = 0; i < values; ++i)
        putLe16(&bytes[i * bytesPerSample], uint16_t(samples[i]));
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        noteFailure();
    frames += count;
    return !failed;
}

bool WavWriter::finish()
{
    if (!file)
        return false;
    // After a failed seek the header is not written, as it could land among the samples.
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0)
        noteFailure();
    else
        writeHeader();
    // Closing flushes the buffered header, so a write error may first show here.
    if (std::fclose(file) != 0)
        noteFailure();
    file = nullptr;
    return !failed;
}
