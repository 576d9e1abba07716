#pragma once

#include <cstddef>
#include <string>

// When the audio of a device buffer is heard. SDL 1.2 asks for a buffer, then
// hands it to its driver, which queues it behind what it holds already: the
// sound rendered in a callback is heard that queue's length after the
// callback ran. How long the queue is depends on how the driver in use
// builds it, in whole buffers of the size SDL obtained.

// The clock the heard times are on: a steady clock, in seconds, that the
// audio thread and the frame loop both read.
double heardClockSeconds();

// How one SDL audio driver queues the buffers its callback fills.
struct OutputQueueRule {
    const char* driver;   // as SDL_AudioDriverName names it; empty: any other
    double buffersAhead;  // obtained buffers queued ahead of the one being filled
    int serverFrames;     // frames a sound server holds besides, at the device's rate
};

// The rule of `driver`; a driver the table does not know gets the default row.
const OutputQueueRule& outputQueueRule(const std::string& driver);

// Seconds from a callback to the first frame of its buffer being heard, for
// `driver` with buffers of `bufferFrames` frames at `rate` Hz.
double outputQueueSeconds(const std::string& driver, int bufferFrames, int rate);

// The output a device's buffers go to, as far as their timing goes: none
// (silent renderer, caller-rendered) has no queue.
struct OutputTiming {
    std::string driver;     // SDL_AudioDriverName; empty without a device
    int bufferFrames = 0;   // frames of the buffer SDL obtained; 0 without a device
    int rate = 0;           // the device's frames a second; 0 without a device
    double queueSeconds = 0.0;  // outputQueueSeconds of the above; 0 without a device
};

// One buffer as the device asks for it: when it is heard, frame by frame.
struct HeardBuffer {
    double heardFrom = 0.0;  // when its first frame is heard: callback time + queue
    int rate = 44100;        // frames a second of the rendered audio

    // When the frame `offset` frames into the buffer is heard.
    double heardAt(size_t offset) const { return heardFrom + double(offset) / rate; }
};
