// Modules of any bytes through our sound layer: the Zxx table, the blanked
// copy, and the first seconds of rendering with its row tracking.
#include <vector>

#include "audio/SoundSong.h"

namespace {

constexpr size_t renderFrames = 4096;
constexpr int renderChunks = 16;  // about a second and a half at 44.1 kHz

void ignoreSync(void*, SoundSong*, int) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    std::unique_ptr<SoundSong> song = SoundSong::fromBytes(bytes);
    if (!song)
        return 0;
    song->setSyncCallback(&ignoreSync);
    std::vector<int16_t> buffer(2 * renderFrames);
    for (int chunk = 0; chunk < renderChunks && !song->finished(); ++chunk)
        song->render(buffer.data(), renderFrames, 44100);
    return 0;
}
