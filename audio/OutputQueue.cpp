#include "audio/OutputQueue.h"

#include <chrono>

namespace {

// Each SDL 1.2 driver calls the callback for the next buffer as soon as it
// has handed the one before to its output (SDL_RunAudio: fill, PlayAudio,
// WaitAudio, in a loop), so what the output still holds at that moment is
// the queue the new buffer goes behind. Read from the driver sources of
// Debian's SDL 1.2.15 (src/audio/*/); Debian builds pulse, alsa, dsp, dma,
// disk and dummy (esd, arts and nas are configured out, kept for other
// builds).
const OutputQueueRule knownRules[] = {
    // pulse: halves the requested buffer (spec->samples /= 2) and asks the
    // server for a target length of 4 of those (tlength = mixlen * 4); its
    // WaitAudio returns once one buffer is writable, so 3 are queued when the
    // callback runs. Measured end to end through PulseAudio on Debian 12:
    // 34.4 ms for 3 x 512 frames at 44.1 kHz (34.8 ms).
    {"pulse", 3.0, 0},
    // alsa: a ring of two periods (buffer size = 2 x samples), written with
    // blocking snd_pcm_writei: the callback runs as the write of the buffer
    // before returns, with the ring full.
    {"alsa", 2.0, 0},
    // dsp (OSS): two fragments of the buffer's size (SNDCTL_DSP_SETFRAGMENT
    // 0x0002xxxx), blocking write(): as alsa.
    {"dsp", 2.0, 0},
    // dma (OSS, memory mapped): fills the fragment after the one playing,
    // woken by select() as a fragment starts to play.
    {"dma", 1.0, 0},
    // arts: two packets of the buffer's size, as dsp.
    {"arts", 2.0, 0},
    // esd: paced by a timer at the buffer's length; the server's own buffer is
    // unknown to SDL, so one buffer is assumed.
    {"esd", 1.0, 0},
    // nas: the server's buffer holds a second of frames, at most 32768 (the
    // player's 44.1 kHz always gives 32768); WaitAudio waits for room for one
    // buffer, so all but one are queued.
    {"nas", -1.0, 32768},
    // dummy and disk: the buffer is thrown away or written to a file as soon
    // as it is filled; nothing is queued.
    {"dummy", 0.0, 0},
    {"disk", 0.0, 0},
};

// Any other driver: two buffers, the double buffering most SDL 1.2 drivers
// build (alsa, dsp, arts).
const OutputQueueRule defaultRule = {"", 2.0, 0};

}  // namespace

double heardClockSeconds()
{
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

const OutputQueueRule& outputQueueRule(const std::string& driver)
{
    for (const OutputQueueRule& rule : knownRules)
        if (driver == rule.driver)
            return rule;
    return defaultRule;
}

double outputQueueSeconds(const std::string& driver, int bufferFrames, int rate)
{
    if (rate <= 0)
        return 0.0;
    const OutputQueueRule& rule = outputQueueRule(driver);
    const double frames = rule.buffersAhead * bufferFrames + rule.serverFrames;
    return frames > 0.0 ? frames / rate : 0.0;
}
