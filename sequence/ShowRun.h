#pragma once

#include <cstdint>
#include <functional>

#include "sequence/ShowTimeline.h"

// The show's run, from reading its files to releasing them, and its frame
// step: what every program that plays a show shares, whether it plays in real
// time (the players), frame by frame at a fixed rate (the capture) or seeks by
// stepping the frames before the one it goes to without drawing them. Frame n
// then has the same state however the show got there. What needs a window or
// keys stays with the programs.

// The rate a seeking player steps the show at: the capture's default, so a
// seek lands exactly on a frame of a capture.
constexpr int seekFramesPerSecond = 30;

// Texturing, depth test, culling, dithering, blending and the frame clear
// colour that every scene relies on.
void setFixedGlState();
// Every start-up step after the display: overlay, materials, globals, clock.
void loadShow();
// loadShow's steps before the clock starts: overlay reset, fixed GL state,
// materials and globals (which start the music).
void loadShowFiles();
// loadShow's step once the clock has started: the opening fade.
void openShow();
// The start of every frame: clear, identity model-view, white, texturing off.
void beginFrame();
// One frame of the show at the frame clock's time, without the clock tick:
// clear, sync values, frame step, overlay. False once the show has ended (a
// move went past the last scene of the order).
bool drawFrameContents();
// drawFrameContents, then the clock ticked at the time measured now: a frame
// of a show played in real time. False once the show has ended.
bool drawFrame();
// The end of the run, in the order the show's parts refer to each other: the
// music released and the sound system closed, then every scene destroyed,
// then the material library emptied.
void releaseShow();

// Reads the timeline of the module the globals file loaded, planned for
// `fps` and the order's scenes; empty when no module plays. The values of
// the timeline it replaces are kept when the module's bytes are the same.
void readShowTimeline(ShowTimeline& timeline, int fps);

// Reads every file of the show afresh, as the player does at start-up (the
// show read before released first), recording the files in showFiles, with
// the music held and its values left to `timeline`, which is read for `fps`.
// Then starts the show's clock at 0. True when the globals file was read.
bool readShowAfresh(ShowTimeline& timeline, int fps);

// Opens a show whose files were just read for stepping at `fps`: its values
// come from `timeline`, read for that rate, instead of the music's callback,
// and its clock starts at 0. readShowAfresh ends with it; the capture, which
// reads the show once, calls it after loadShowFiles.
void openSteppedShow(ShowTimeline& timeline, int fps);

// Hands frame `frame` of the show stepped at `fps` the values that arrive
// while its audio plays: they are handled before its frame step, as the
// player handles those that arrive while the frame before is on screen.
void queueFrameValues(int64_t frame, int fps, TimelineCursor& cursor);

// Frame `frame` of the show stepped at `fps`: its values queued, the frame
// drawn as drawFrameContents draws it, and the clock ticked to the next
// frame's time. False once the show has ended.
bool stepShowFrame(int64_t frame, int fps, TimelineCursor& cursor);

// How far a fast-forward got.
struct FastForward {
    int64_t frames = 0;      // frames stepped
    bool showEnded = false;  // the last of them ended the show
};

// Steps the show from its first frame up to (not including) frame `target`
// at `fps`: every update and every GL state change of those frames, but no
// pixel drawn and no costly geometry given to GL. Stops early at the frame
// that ends the show.
FastForward fastForward(int64_t target, int fps, TimelineCursor& cursor);

// Waits for the driver to be done with the frames stepped, then gives the
// memory freed since (the show read before a seek, the tens of megabytes the
// driver queued for the steps) back to the system. The allocator would keep
// those pages, in pieces among what lives on, and every reload or seek of an
// authoring session would leave the process larger. The fast-forward above
// ends with it; a seek made of slices calls it once it lands.
void handBackFreedMemory();

// How often a fast-forward that may be stopped asks whether to go on.
constexpr int64_t framesBetweenLooks = 16;

// fastForward going on from `from` (where an earlier one stopped, the show
// and `cursor` left as it left them), asking `goOn` every framesBetweenLooks
// frames whether to go on: a long step can then stop for the user or give
// the frame loop its turn, and another call goes on from where it stopped.
FastForward fastForward(FastForward from, int64_t target, int fps, TimelineCursor& cursor,
                        const std::function<bool()>& goOn);
