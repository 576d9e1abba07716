#pragma once

#include <GL/gl.h>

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

// The start of drawing a lit mesh kept up to date through a DeferredMesh (the
// chess floor's, the torus knot's): false when `vertices` holds nothing to
// draw; otherwise `refresh` brings the mesh up to date when the frame is
// shown, and lighting and back-face culling go on for it.
template <typename Vertices, typename Refresh>
bool beginLitMeshDraw(const Vertices& vertices, bool shownFrame, Refresh&& refresh)
{
    if (vertices.empty())
        return false;
    if (shownFrame)
        refresh();
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    return true;
}
