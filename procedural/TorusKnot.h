#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/GeneralFloat.h"
#include "procedural/DeferredMesh.h"
#include "procedural/MeshVertex.h"
#include "scene/SceneObject.h"

class Material;

// A tube of 20 sides swept along a closed torus-knot-like curve with windings
// p and q, its radius rippling in time; drawn sphere-mapped and then once more
// additively for a glow. Syncs step p (1) or q (2), which the shape then
// glides to, or swell the tube (3). Every update of a shown frame writes the
// frame of each tube vertex to standard output as debugging lines ("n2:"
// normal, "b:" binormal); frames stepped through without drawing write none
// and leave the tube to the next draw.
//
// Without a material (no "load" line) the tube is drawn lit in plain white,
// untextured. `init` builds the starting shape (p 2, q 1, phase 0) without
// writing debugging lines, so a knot that is drawn before its first update
// (its `enabled` cleared from the start) shows that shape.
class TorusKnot : public SceneObject {
public:
    static constexpr int32_t ringCount = 200;                 // distinct rings along the closed curve
    static constexpr int32_t curvePointCount = ringCount + 1; // point 200 closes the curve
    static constexpr int32_t sideCount = 20;                  // tube sides, pairs per strip
    static constexpr int32_t stripCount = ringCount + 1;      // strip k joins rings k and k + 1
    static constexpr int32_t stripVertices = 2 * sideCount;
    static constexpr int32_t vertexCount = stripCount * stripVertices;

    // Allocates the buffers and builds the starting shape.
    void init() override;
    uint64_t bufferBytes() const override;
    // Animates phase, swell and windings; for a shown frame also rebuilds the
    // tube and writes the frame's debugging lines.
    void update(const FrameClock& clock) override;
    // Rebuilds the tube if frames stepped through without drawing left it
    // behind the last update; draw() does this first.
    void refreshMesh();
    void draw() override;
    // First field: material name of the sphere map.
    void load(const std::string& argument) override;
    // 1: target p up by one, 2: target q up by one (past 12 back to 0);
    // 3: swell by 40; other values nothing.
    void sync(int32_t n) override;

    // Writes the debugging lines of the tube as last rebuilt to `out`, as
    // update writes them to standard output: two for each stored vertex, in
    // order.
    void writeDebugText(std::FILE* out) const;

    std::vector<MeshVertex> renderBuffer;  // stripCount quad strips of stripVertices
    std::vector<Vector3> curvePoints;      // curvePointCount samples of the curve
    Material* material = nullptr;          // sphere-map texture; library material, not owned
    float knotP = 2.0f;                    // current winding p
    float knotQ = 1.0f;                    // current winding q
    float targetKnotP = 2.0f;              // winding knotP glides to
    float targetKnotQ = 1.0f;              // winding knotQ glides to
    float swell = 0.0f;                    // extra tube radius, decaying
    float phase = 0.0f;                    // radians, drives the radius ripples

private:
    // What the tube is built from: the windings, phase and swell as the last
    // update (or init) left them. A sync may swell the knot before its next
    // update, which a deferred rebuild must not show early.
    struct TubeShape {
        float p;
        float q;
        float phase;
        float swell;
    };

    // What every strip needs of one ring of the tube; a ring depends only on
    // its index on the curve, so each of the 200 is worked out once a frame.
    struct Ring {
        Vector3 centre;    // the curve point
        Vector3 binormal;  // unit length
        Vector3 normal;    // unit length
        float radius;
        MeshVertex sides[sideCount];  // side angles 2 pi down to 0.1 pi
        size_t debugLength;           // bytes of its two lines in ringDebugText
    };
    // The two debugging lines of one ring: "n2:" and "b:", three numbers each.
    static constexpr size_t ringDebugChars = 2 * (3 + 3 * generalFloatMaxChars + 3);
    // Most bytes of one strip's lines: a pair of rings' lines for each side.
    static constexpr size_t stripDebugChars = 2 * sideCount * ringDebugChars;
    // What one write of debugging lines takes at most: whole strips, on the
    // stack while the lines are written.
    static constexpr size_t debugChunkBytes = 64 * 1024;
    static_assert(debugChunkBytes >= stripDebugChars, "a chunk holds a strip");

    void takeTubeShape();
    void rebuildTube();
    void sampleCurve();
    void frameRing(int32_t index, const float* sideSines, const float* sideCosines);
    void formatRingDebugText(int32_t index);
    void fillStrips();
    char* appendStripDebugText(int32_t strip, char* out) const;
    void drawStrips(int32_t verticesPerCall) const;

    TubeShape tubeShape{};
    DeferredMesh tubeMesh;
    std::vector<Ring> rings;
    std::vector<char> ringDebugText;  // ringCount slots of ringDebugChars
};
