// Module files of any bytes: loaded the way the player loads its music, which
// walks the pattern data of XM, IT, MPTM and S3M files to find and blank their
// Zxx cells, then rendered for a moment with the sync reports on.
#include <memory>
#include <vector>

#include "audio/SoundSong.h"

namespace {

void ignoreSync(SoundSong*, int) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<SoundSong> song = SoundSong::fromBytes(std::vector<uint8_t>(data, data + size));
    if (!song)
        return 0;
    song->setSyncCallback(&ignoreSync);
    int16_t audio[2 * 512];
    song->render(audio, 512, 44100);
    return 0;
}
