#pragma once

#include "capture/CaptureOptions.h"

// The offline capture: plays the show in the working directory at a fixed
// frame rate, with time counted in frames instead of measured, and writes
// every frame as a numbered PNG file and the soundtrack as a WAV file, or
// both into one video file. The music is rendered frame by frame in step
// with the pictures, so every sync value lands on the same frame in every run
// and the same show gives the same files.

// The whole capture program after the command line: returns the exit status.
int runCapture(const CaptureSettings& settings);
