#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/HudFont.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ShowTimeline.h"
#include "sequence/SyncWords.h"

// What the authoring mode knows about the frame being shown; the caller fills
// it every frame.
struct AuthorStatus {
    double showSeconds = 0.0;      // from the start of playback
    double framesPerSecond = 0.0;  // frames drawn per second of real time
    int32_t slot = -1;             // order slot of the current scene; -1 for none
    std::string sceneName;
    int32_t pattern = 0;           // where the module plays
    int32_t row = 0;
    bool paused = false;
    bool looping = false;
    double loopStart = -1.0;       // seconds; negative while unset
    double loopEnd = -1.0;
    SyncDelay syncDelay;           // how long the sync values wait, in its parts
    // Latest sync values and what they did, newest last, one line each
    // ("12.34 s  Z05: white pulse; on sync 5 of \"knot\"").
    std::vector<std::string> lastSyncs;
    // Problems to show in the warning colour (a file that failed to read).
    std::vector<std::string> messages;
};

// The status block's line for the sync values' delay, in whole
// milliseconds: "audio delay 34 ms (35 output + 5 set - 6 drawing)".
std::string syncDelayLine(const SyncDelay& delay);

// Where the timeline strip lies in a viewport, in window pixels (y down),
// and how its x axis maps the show's seconds.
struct TimelineStrip {
    int left = 0;    // x of second 0
    int right = 0;   // x of the end of the show
    int top = 0;     // the strip's dark backing
    int bandTop = 0;  // the scene bands
    int bandBottom = 0;
    int bottom = 0;
    double spanSeconds = 1.0;  // seconds from left to right

    // Column of `seconds`, clamped to the strip.
    int xOfSeconds(double seconds) const;
    // Seconds under column `x`, clamped to the show (for pointing at the strip).
    double secondsAtX(int x) const;
};
// The strip along the bottom of a `width` x `height` viewport, spanning the
// whole of `timeline`'s show.
TimelineStrip timelineStrip(int width, int height, const ShowTimeline& timeline);

// The authoring display: a status block in the top-left corner and the
// show's timeline as a strip along the bottom, drawn over the finished frame
// (after the scene and the screen overlay) in window pixels of the current
// viewport. Leaves every GL state as it found it, so the frame loop goes on
// as without it.
class AuthorDisplay {
public:
    // Draws `status` and the strip of `timeline` (planned at the show's frame
    // rate for the order's scenes), naming the bands as `words` name the
    // order's scenes.
    void draw(const AuthorStatus& status, const ShowTimeline& timeline, const SyncWords& words);
    // Frees the font's texture at shutdown, while the GL context is there.
    void release() { font.release(); }

private:
    void drawStatusBlock(const AuthorStatus& status, const ShowTimeline& timeline, int width);
    void drawStrip(const AuthorStatus& status, const ShowTimeline& timeline,
                   const SyncWords& words, const TimelineStrip& strip);
    void drawBandNames(const ShowTimeline& timeline, const SyncWords& words,
                       const TimelineStrip& strip);

    HudFont font;
};
