#include "procedural/ChessFloor.h"

#include <GL/gl.h>
#include <cmath>

#include "assets/Material.h"
#include "base/FrameClock.h"
#include "base/WordList.h"
#include "procedural/GeneratedTexture.h"

namespace {

constexpr float gridSpacing = 5.0f;       // units between neighbouring grid vertices
constexpr float dropDepth = 20.0f;        // height taken from each drop cell per update
constexpr double dropSeconds = 0.15;      // how long a drop keeps pushing
constexpr double rippleDamping = 0.0000001;  // per unit of height and second: barely below 1
constexpr float textureScale = 0.07f;     // texture units per floor unit

// Scroll speeds (s, t) in texture units per second that syncs 2 to 7 choose.
constexpr int32_t firstScrollSync = 2;
constexpr int32_t scrollChoiceCount = 6;
constexpr float scrollSpeeds[scrollChoiceCount][2] = {
    {2.0f, 2.0f}, {0.0f, 2.0f}, {2.0f, 0.0f}, {-2.0f, 2.0f}, {0.0f, 0.0f}, {-2.0f, -2.0f},
};

// Grid row or column `index + step` on the torus the ripple runs on.
int32_t wrapped(int32_t index, int32_t step)
{
    return (index + step + ChessFloor::gridSide) % ChessFloor::gridSide;
}

}  // namespace

uint64_t ChessFloor::bufferBytes() const
{
    return uint64_t(2) * cellCount * sizeof(Vector3) +
           uint64_t(stripCount) * stripVertices * sizeof(MeshVertex);
}

void ChessFloor::init()
{
    previousHeights.assign(cellCount, Vector3{});
    currentHeights.assign(cellCount, Vector3{});
    renderBuffer.assign(static_cast<size_t>(stripCount) * stripVertices, MeshVertex{});
    dropColumn = 25;
    dropRow = 30;
    dropStartTime = 0.0;
    dropActive = false;
    scrollS = scrollT = 0.0f;
    scrollSpeedS = scrollSpeedT = 2.0f;
    layOutFlatGrid(previousHeights);
    layOutFlatGrid(currentHeights);
    rebuildStrips();  // flat water: every normal (0, 0, 1)
}

void ChessFloor::layOutFlatGrid(std::vector<Vector3>& heights)
{
    for (int32_t row = 0; row < gridSide; ++row)
        for (int32_t column = 0; column < gridSide; ++column)
            heights[cellIndex(row, column)].set((row - centreCell) * gridSpacing,
                                                (column - centreCell) * gridSpacing, 0.0f);
}

void ChessFloor::load(const std::string& argument)
{
    WordList fields;
    fields.splitFields(argument);
    material = findMaterial(fields.wordAt(0));
}

void ChessFloor::sync(int32_t n)
{
    if (n == 0 || n == 1) {
        // Stamped now, not at the next update: a floor that is not updated
        // for a while (disabled, or its scene left by the same sync 0) would
        // otherwise start the drop late, long after its window had passed.
        dropActive = true;
        dropStartTime = frameClock.now;
        dropRow = dropColumn = centreCell;
    } else if (n >= firstScrollSync && n < firstScrollSync + scrollChoiceCount) {
        scrollSpeedS = scrollSpeeds[n - firstScrollSync][0];
        scrollSpeedT = scrollSpeeds[n - firstScrollSync][1];
    }
}

void ChessFloor::update(const FrameClock& clock)
{
    if (currentHeights.empty())
        return;
    scrollS = static_cast<float>(scrollS + scrollSpeedS * clock.delta);
    scrollT = static_cast<float>(scrollT + scrollSpeedT * clock.delta);
    pressDrop(clock.now);
    stepRipple(clock.delta);
    previousHeights.swap(currentHeights);
    if (stripsMesh.rebuildInUpdate(clock))
        rebuildStrips();
}

void ChessFloor::refreshMesh()
{
    if (stripsMesh.takeStale())
        rebuildStrips();
}

// The push repeats on every update of the drop's window, so its depth
// depends on the frame rate.
void ChessFloor::pressDrop(double now)
{
    if (!dropActive || now - dropStartTime >= dropSeconds) {
        dropActive = false;
        return;
    }
    currentHeights[cellIndex(dropRow, dropColumn)].z -= dropDepth;
    for (int32_t rowStep : {-1, 1})
        for (int32_t columnStep : {-1, 1})
            currentHeights[cellIndex(wrapped(dropRow, rowStep), wrapped(dropColumn, columnStep))].z -=
                dropDepth;
}

// Writes the next heights over the older grid; the truncation to whole
// numbers is what damps the waves.
void ChessFloor::stepRipple(double delta)
{
    for (int32_t row = 0; row < gridSide; ++row) {
        for (int32_t column = 0; column < gridSide; ++column) {
            const float around = currentHeights[cellIndex(wrapped(row, -1), column)].z +
                                 currentHeights[cellIndex(wrapped(row, 1), column)].z +
                                 currentHeights[cellIndex(row, wrapped(column, -1))].z +
                                 currentHeights[cellIndex(row, wrapped(column, 1))].z;
            float& height = previousHeights[cellIndex(row, column)].z;
            const double wave = std::trunc(0.5 * around - height);
            height = static_cast<float>(std::trunc(wave * (1.0 - wave * delta * rippleDamping)));
        }
    }
}

// Normal shared by both vertices of pair `row` in `strip`; the first strip
// and the first and last pair of every strip stay flat.
Vector3 ChessFloor::waterNormal(const std::vector<Vector3>& heights, int32_t strip, int32_t row)
{
    if (strip == 0 || row == 0 || row == gridSide - 1)
        return {0.0f, 0.0f, 1.0f};
    const Vector3& p = heights[cellIndex(row + 1, strip + 1)];
    const Vector3& q = heights[cellIndex(row - 1, strip - 1)];
    const Vector3& r = heights[cellIndex(row + 1, strip - 1)];
    return unitLength(cross(difference(r, p), difference(p, q)));
}

// Strip s joins grid columns s + 1 (even vertices) and s (odd vertices).
// Reads only the heights the last update stepped from, which nothing else
// changes before the next update.
void ChessFloor::rebuildStrips()
{
    const std::vector<Vector3>& heights = previousHeights;
    for (int32_t strip = 0; strip < stripCount; ++strip) {
        MeshVertex* pair = &renderBuffer[static_cast<size_t>(strip) * stripVertices];
        for (int32_t row = 0; row < gridSide; ++row, pair += 2) {
            pair[0].normal = pair[1].normal = waterNormal(heights, strip, row);
            pair[0].position = heights[cellIndex(row, strip + 1)];
            pair[1].position = heights[cellIndex(row, strip)];
        }
    }
}

void ChessFloor::draw()
{
    if (!beginLitMeshDraw(renderBuffer, drawingShownFrame(), [this] { refreshMesh(); }))
        return;
    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    glPushMatrix();
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);  // the water's height axis up the parent's y
    drawTurned();
    glPopMatrix();
}

// In the floor's own coordinates, where its light is placed. Face culling
// and 2D texturing stay enabled for whatever draws next.
void ChessFloor::drawTurned() const
{
    setFloorLight();
    // s from the floor's x and t from its y: the default object planes.
    beginGeneratedTexture(material, GL_OBJECT_LINEAR);
    drawScrolled();
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    endGeneratedTexture(material);
    glDisable(GL_LIGHT0);
}

// The texture matrix turns the generated coordinates into s = 0.07 x + scrollS
// and t = 0.07 y + scrollT, so the whole floor scrolls without jumps.
void ChessFloor::drawScrolled() const
{
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glTranslatef(scrollS, scrollT, 0.0f);
    glScalef(textureScale, textureScale, 1.0f);
    drawWater();
    drawSurround();
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// A point light 600 units above the floor's corner (400, 400).
void ChessFloor::setFloorLight()
{
    const GLfloat ambient[] = {0.1f, 0.1f, 0.2f, 1.0f};
    const GLfloat diffuse[] = {0.9f, 0.8f, 0.8f, 1.0f};
    const GLfloat lightPosition[] = {400.0f, 400.0f, 600.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glEnable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
}

void ChessFloor::drawWater() const
{
    glInterleavedArrays(GL_N3F_V3F, 0, renderBuffer.data());
    if (!drawingShownFrame())
        return;
    for (int32_t strip = 0; strip < stripCount; ++strip)
        glDrawArrays(GL_QUAD_STRIP, strip * stripVertices, stripVertices);
}

// Four flat bands around the pool out to the floor's edge, counter-clockwise
// seen from +z.
void ChessFloor::drawSurround()
{
    static const GLfloat corners[16][2] = {
        {400, 400},   {-400, 400},  {-400, 185},  {400, 185},
        {400, -185},  {-400, -185}, {-400, -400}, {400, -400},
        {400, 185},   {185, 185},   {185, -185},  {400, -185},
        {-400, -185}, {-185, -185}, {-185, 185},  {-400, 185},
    };
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 1.0f);
    for (const auto& corner : corners)
        glVertex3f(corner[0], corner[1], 0.0f);
    glEnd();
}
