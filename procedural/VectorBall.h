#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "procedural/DeferredMesh.h"
#include "procedural/MeshVertex.h"
#include "scene/SceneObject.h"

// Animation clocks shared by every vector ball of the program: each ball's
// update advances them, so two balls in a scene run their waves twice as
// fast. Never reset.
struct VectorBallClocks {
    float waveTimeA = 0.0f;   // drives the fast surface waves
    float waveTimeB = 0.0f;   // drives the slower surface waves
    float wobbleTime = 0.0f;  // radians of the wave amplitude's slow sine
};

extern VectorBallClocks vectorBallClocks;

// An untextured, lit closed surface of 50 x 50 vertices around the object's
// z axis, 60 units from the centre at the poles and 40 at the equator; after
// sync 1 travelling waves run over it. Drawn as a solid strip, a dark blue
// wireframe just outside it and three faint additive cyan shells, each 5 %
// larger; the shells' scale stays on the matrix for the object's children.
//
// `init` builds the resting shape, which every update before sync 1 rebuilds
// unchanged, so a ball drawn before its first update (its `enabled` cleared
// from the start) shows it too.
class VectorBall : public SceneObject {
public:
    static constexpr int32_t ringCount = 50;     // latitude bands from pole to pole
    static constexpr int32_t segmentCount = 50;  // steps around the axis in each band
    static constexpr int32_t vertexCount = 2 * ringCount * segmentCount;

    // Allocates and builds the resting shape, switches spinning on, and
    // changes global GL state for good: colour material on (glColor then sets
    // the ambient and diffuse material of every lit object), face culling off
    // until the next draw that enables it.
    void init() override;
    uint64_t bufferBytes() const override;
    // Advances the shared clocks and the wave amplitude; for a shown frame
    // also rebuilds the surface, else leaves that to the next draw.
    void update(const FrameClock& clock) override;
    // Rebuilds the surface if frames stepped through without drawing left it
    // behind the last update; draw() does this first.
    void refreshMesh();
    void draw() override;
    // 1 starts the waves for good; other values nothing.
    void sync(int32_t n) override;

    // Band i, step j: the vertex on latitude line i + 1, then the one on line
    // i, all bands in one triangle strip.
    std::vector<MeshVertex> renderBuffer;
    float wobble = 0.0f;        // amplitude of the surface waves
    bool wobbleActive = false;  // `wobble` follows its slow sine

private:
    // What the surface is built from, as the ball's last update (or init)
    // left it: the shared clocks move on with every other ball's update, so a
    // deferred rebuild may not read them.
    struct SurfaceWaves {
        float waveTimeA;
        float waveTimeB;
        float wobble;
    };

    void takeSurfaceWaves();
    MeshVertex surfaceVertex(int32_t line, int32_t step) const;
    void rebuildSurface();
    static void setBallLights();

    std::vector<MeshVertex> latitudeLines;  // (ringCount + 1) x segmentCount, shared by two bands
    SurfaceWaves surfaceWaves{};
    DeferredMesh surfaceMesh;
};
