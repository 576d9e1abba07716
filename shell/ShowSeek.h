#pragma once

#include <cstdint>

#include "sequence/ShowTimeline.h"

// The show stepped at a fixed frame rate from its start, with its sync values
// taken from its timeline: how the capture plays it, and how a player seeks,
// by stepping every frame before the one it goes to without drawing it. Frame
// n then has the same state however the show got there.

// The rate a seeking player steps the show at: the capture's default, so a
// seek lands exactly on a frame of a capture.
constexpr int seekFramesPerSecond = 30;

// Reads the timeline of the module the globals file loaded, planned for
// `fps` and the order's scenes; empty when no module plays. The values of
// the timeline it replaces are kept when the module's bytes are the same.
void readShowTimeline(ShowTimeline& timeline, int fps);

// Reads every file of the show afresh, as the player does at start-up (the
// show read before released first), recording the files in showFiles, with
// the music held and its values left to `timeline`, which is read for `fps`.
// Then starts the show's clock at 0. True when the globals file was read.
bool readShowAfresh(ShowTimeline& timeline, int fps);

// Hands frame `frame` of the show stepped at `fps` the values that arrive
// while its audio plays: they are handled before its frame step, as the
// player handles those that arrive while the frame before is on screen.
void queueFrameValues(int64_t frame, int fps, TimelineCursor& cursor);

// Steps the show from its first frame up to (not including) frame `target`
// at `fps`: every update and every GL state change of those frames, but no
// pixel drawn and no costly geometry given to GL. Returns the frames
// stepped: fewer when the show ends first (quitRequested is then set).
int64_t fastForward(int64_t target, int fps, TimelineCursor& cursor);
