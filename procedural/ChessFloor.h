#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "procedural/DeferredMesh.h"
#include "procedural/MeshVertex.h"
#include "scene/SceneObject.h"

class Material;

// A lit floor 800 units square in the object's x-y plane (drawn turned so
// that its +z points up the parent's y axis), textured by object-linear
// texture coordinates that scroll. Its central 370 x 370 square is a pool of
// water: a 75 x 75 height grid rippling by the two-buffer method, the grid
// treated as a torus. Sync 0 and 1 drop a disturbance into the centre, 2 to 7
// choose the scroll speed.
//
// Without a material (no "load" line) the floor is drawn lit in plain white,
// untextured: the texture someone else left bound would be meaningless.
class ChessFloor : public SceneObject {
public:
    static constexpr int32_t gridSide = 75;                 // vertices per grid row and column
    static constexpr int32_t cellCount = gridSide * gridSide;
    static constexpr int32_t stripCount = gridSide - 1;     // one per gap between grid columns
    static constexpr int32_t stripVertices = 2 * gridSide;  // a pair per grid row
    static constexpr int32_t centreCell = 37;               // row and column of the pool's middle

    // Allocates the grids and the strips and lays them out flat.
    void init() override;
    uint64_t bufferBytes() const override;
    // Scroll, drop, ripple step, then the two grids swapped; for a shown
    // frame also the strips rebuilt from the heights before the step, else
    // left to the next draw.
    void update(const FrameClock& clock) override;
    // Rebuilds the strips if frames stepped through without drawing left
    // them behind the last update; draw() does this first.
    void refreshMesh();
    void draw() override;
    // First field: material name.
    void load(const std::string& argument) override;
    // 0, 1: drop at the centre; 2 to 7: scroll speeds; other values nothing.
    void sync(int32_t n) override;

    // Index of grid vertex (row, column) in the height grids.
    static int32_t cellIndex(int32_t row, int32_t column) { return gridSide * row + column; }

    std::vector<MeshVertex> renderBuffer;  // stripCount strips of stripVertices, drawn as quad strips
    int32_t dropColumn = 25;
    int32_t dropRow = 30;
    // One step older than currentHeights, z the height: after an update, the
    // heights it stepped from, which the strips show until the next update.
    std::vector<Vector3> previousHeights;
    std::vector<Vector3> currentHeights;   // x, y the flat grid position, z whole-number heights
    Material* material = nullptr;          // library material, not owned
    double dropStartTime = 0.0;            // seconds, frame time the running drop started
    bool dropActive = false;               // a drop is being pressed into the water
    float scrollS = 0.0f;                  // texture offsets, texture units
    float scrollT = 0.0f;
    float scrollSpeedS = 2.0f;             // texture units per second
    float scrollSpeedT = 2.0f;

private:
    static void layOutFlatGrid(std::vector<Vector3>& heights);
    void pressDrop(double now);
    void stepRipple(double delta);
    static Vector3 waterNormal(const std::vector<Vector3>& heights, int32_t strip, int32_t row);
    void rebuildStrips();
    static void setFloorLight();
    void drawTurned() const;
    void drawScrolled() const;
    void drawWater() const;
    static void drawSurround();

    DeferredMesh stripsMesh;
};
