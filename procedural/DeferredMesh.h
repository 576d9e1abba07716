#pragma once

#include "base/FrameClock.h"

// When a mesh that only feeds drawing is rebuilt. A shown frame's update
// rebuilds it at once; a frame stepped through without drawing (a seek's
// fast-forward) leaves it stale, and the next draw rebuilds it from what the
// last update left. The rebuild must read nothing else, so that a frame
// drawn after skipped ones shows exactly what it would after drawn ones.
class DeferredMesh {
public:
    // Called by an update: true when it should rebuild now; false marks the
    // mesh stale instead.
    bool rebuildInUpdate(const FrameClock& clock)
    {
        stale = !clock.shown;
        return clock.shown;
    }
    // Called before drawing: true, once, when skipped frames left the mesh
    // behind.
    bool takeStale()
    {
        const bool wasStale = stale;
        stale = false;
        return wasStale;
    }
    bool isStale() const { return stale; }

private:
    bool stale = false;  // an update since the last rebuild left it out
};
