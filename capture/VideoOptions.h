#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What --video-options may tell ffmpeg, and which frame sizes the encoder it
// chooses takes. The words go to ffmpeg right before the output, so a word
// that is not an encoding option would name another output (a file written
// or replaced beside the video), or change what the video holds (its length,
// its streams, its frame size): only options that set how the streams are
// encoded are taken, each with its value.

// Checks the words of --video-options; false, with the word and why in
// `error`, for anything but "-option value" pairs of encoding options.
bool checkVideoOptions(const std::vector<std::string>& words, std::string& error);

// The video codec and pixel format a capture's video gets with `options`
// after the defaults (libx264, yuv420p): the last option that names each wins.
std::string chosenVideoCodec(const std::vector<std::string>& options);
std::string chosenPixelFormat(const std::vector<std::string>& options);

// Bytes a capture of `width` x `height` frames into a video needs while it
// runs: the drawing, the frame handed over, and ffmpeg's encoder.
uint64_t videoCaptureMemory(int width, int height);

// What the machine can still give (MemAvailable in /proc/meminfo); 0 when
// it cannot tell.
uint64_t availableMemory();

// Whether the encoder `options` choose takes frames of `width` x `height`
// pixels with `memory` bytes free (0: not known), found before anything is
// drawn; false, with why and the largest size it takes in `error`.
bool videoFrameSizeFits(int width, int height, const std::vector<std::string>& options,
                        uint64_t memory, std::string& error);
