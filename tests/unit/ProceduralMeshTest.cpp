// The procedural meshes that need no GL context to build: the chess floor's
// water, the torus knot's tube and debugging lines, and the symbol column,
// each checked against the formulas worked out here independently.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "assets/Material.h"
#include "procedural/ChessFloor.h"
#include "procedural/Symbols.h"
#include "procedural/TorusKnot.h"
#include "support/TestFiles.h"
#include "support/TestMaterials.h"

namespace {

// Cells along each edge of the pool. The middle cell is 37, and 74 strips lie between the 75
// columns, each with 2 x 75 = 150 vertices.
constexpr int side = 75;

// The pool's heights as the two-buffer method gives them, row-major.
struct WaterModel {
    std::array<double, side * side> current{};
    std::array<double, side * side> previous{};
    bool dropActive = false;
    double dropStart = 0.0;

    // Adding the side before the remainder keeps indices just below zero valid: C++ would give -1
    // % 75 = -1, while (-1 + 75) % 75 is 74, the opposite edge.
    static int at(int row, int column) { return ((row + side) % side) * side + (column + side) % side; }

    // Returns the heights the floor shows after this step.
    std::array<double, side * side> step(double delta, double now)
    {
        // Every step inside the window pushes again, so the depth depends on the number of frames.
        // The five cells are the middle one and its four diagonal neighbours.
        if (dropActive && now - dropStart < 0.15) {
            for (auto [dr, dc] : {std::pair{0, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}})
                current[at(37 + dr, 37 + dc)] -= 20;
        } else {
            dropActive = false;
        }
        // A separate buffer keeps the heights already computed in this step out of the sums for
        // later cells.
        std::array<double, side * side> next{};
        for (int r = 0; r < side; ++r) {
            for (int c = 0; c < side; ++c) {
                const double sum = current[at(r - 1, c)] + current[at(r + 1, c)] +
                                   current[at(r, c - 1)] + current[at(r, c + 1)];
                // After the first push on a flat pool, cell (36, 37) touches three pushed cells:
                // the sum is -60 and t is -30.
                const double t = std::trunc(sum / 2 - previous[at(r, c)]);
                // The factor is barely off 1, yet truncation makes it count. With a delta of 0.01,
                // a t of 30 becomes 29.9999991 and is cut to 29, while -30 becomes slightly larger
                // in size and is cut back to -30. Crests thus lose a unit per step and troughs
                // keep theirs.
                next[at(r, c)] = std::trunc(t * (1 - t * delta * 1e-7));
            }
        }
        // Taken after the push and before the buffers move on: a push shows in its own frame, the
        // ripple it causes one frame later.
        const auto shown = current;
        previous = current;
        current = next;
        return shown;
    }
};

struct Point3 {
    double x, y, z;
};

Point3 gridPoint(const std::array<double, side * side>& heights, int row, int column)
{
    // Cells lie 5 units apart around the middle cell, so both horizontal coordinates run from -185
    // to 185. The row gives x, the column y, and the height is z.
    return {(row - 37) * 5.0, (column - 37) * 5.0, heights[WaterModel::at(row, column)]};
}

// The water normal of pair `row` in `strip`, as the floor lights it.
Point3 expectedNormal(const std::array<double, side * side>& heights, int strip, int row)
{
    // These places have no neighbour at row - 1, row + 1 or strip - 1, so they get a plain upward
    // normal. The last strip needs no such case: strip 73 reads column 74, which still exists.
    if (strip == 0 || row == 0 || row == side - 1)
        return {0, 0, 1};
    const Point3 p = gridPoint(heights, row + 1, strip + 1);
    const Point3 q = gridPoint(heights, row - 1, strip - 1);
    const Point3 r = gridPoint(heights, row + 1, strip - 1);
    const Point3 u{p.x - q.x, p.y - q.y, p.z - q.z};
    const Point3 w{r.x - p.x, r.y - p.y, r.z - p.z};
    // The order of the cross product decides the side the normal points to. On flat water u is
    // (10, 10, 0) and w is (0, -10, 0), which gives (0, 0, 100), upwards.
    const Point3 n{w.y * u.z - w.z * u.y, w.z * u.x - w.x * u.z, w.x * u.y - w.y * u.x};
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return {n.x / length, n.y / length, n.z / length};
}

::testing::AssertionResult Near(const Vector3& actual, const Point3& expected, double tolerance)
{
    // The bounds are inclusive, so a tolerance of 0 asks for exact equality.
    if (std::abs(actual.x - expected.x) <= tolerance && std::abs(actual.y - expected.y) <= tolerance &&
        std::abs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                         << ") is not (" << expected.x << ", " << expected.y << ", "
                                         << expected.z << ")";
}

// Every strip vertex of the floor against the heights it should show.
::testing::AssertionResult StripsShow(const ChessFloor& floor, const std::array<double, side * side>& heights)
{
    for (int strip = 0; strip < 74; ++strip) {
        for (int row = 0; row < side; ++row) {
            for (int half = 0; half < 2; ++half) {
                // Strips follow one another in the buffer, and rows come as pairs within a strip:
                // strip 36, row 37, first half is 150 x 36 + 74 = 5474.
                const MeshVertex& vertex = floor.renderBuffer[150 * strip + 2 * row + half];
                // The first vertex of a pair lies on column strip + 1, the second on column strip.
                const Point3 place = gridPoint(heights, row, strip + 1 - half);
                auto result = Near(vertex.position, place, 0.0);
                // Positions must match exactly, since whole heights and multiples of 5 fit a
                // float. Normals pass through a square root and get a tolerance. Both vertices of
                // a pair share one normal.
                if (result)
                    result = Near(vertex.normal, expectedNormal(heights, strip, row), 1e-5);
                if (!result)
                    return result << " at strip " << strip << " row " << row << " vertex " << half;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(ChessFloor, StartsFlatWithUpwardNormalsAndItsDefaults)
{
    ChessFloor floor;
    floor.init();
    EXPECT_EQ(floor.renderBuffer.size(), 74u * 150u);
    EXPECT_TRUE(StripsShow(floor, WaterModel{}.current));
    EXPECT_FALSE(floor.dropActive);
    // The drop's place before any drop sync; once syncs have run, the ripple test expects 37 for
    // both.
    EXPECT_EQ(floor.dropRow, 30);
    EXPECT_EQ(floor.dropColumn, 25);
    EXPECT_FLOAT_EQ(floor.scrollSpeedS, 2.0f);
    EXPECT_FLOAT_EQ(floor.scrollSpeedT, 2.0f);

    FrameClock clock{0.25, 0.0, 3.0};
    for (int frame = 0; frame < 5; ++frame)
        floor.update(clock);
    EXPECT_TRUE(StripsShow(floor, WaterModel{}.current));  // still flat without a drop
    // Five updates of 0.25 s at speed 2 add up to 2.5.
    EXPECT_FLOAT_EQ(floor.scrollS, 2.5f);
}

// Drops at frames 0 and 20 (each pushing for 0.15 s) and a dent next to the
// first row spread rings; those leaving the grid come back at the opposite
// edge. At every frame the strips show the heights from before that frame's
// ripple step.
// Syncs read the time from the player's frame clock, as they do in a show;
// each test leaves it as it found it.
class ChessFloorTimed : public ::testing::Test {
protected:
    void TearDown() override { frameClock = saved; }

    // Copied when the fixture is constructed, before the test body can change the global clock.
    // The restore in TearDown also runs when an ASSERT ends the test early.
    const FrameClock saved = frameClock;
};

TEST_F(ChessFloorTimed, RipplesFollowTheTwoBufferMethodOnATorus)
{
    ChessFloor floor;
    floor.init();
    WaterModel model;
    // The dent goes into floor and model alike. The floor's own index function is used, so the
    // test does not rely on how the floor orders its cells.
    floor.currentHeights[ChessFloor::cellIndex(1, 20)].z = -300.0f;
    model.current[WaterModel::at(1, 20)] = -300.0;
    bool wrapped = false;
    for (int frame = 0; frame < 60; ++frame) {
        const FrameClock clock{0.01, 0.0, 1.0 + 0.01 * frame};
        // Must come before the sync, which takes its start time from the global clock; the update
        // gets the same time as an argument.
        frameClock = clock;
        if (frame == 0 || frame == 20) {
            // Sync 0 and sync 1 both start a drop. By frame 20 the clock is 0.2 s past the first
            // one, whose window has closed, so this is a second push.
            floor.sync(frame == 0 ? 0 : 1);
            model.dropActive = true;
            model.dropStart = clock.now;
        }
        floor.update(clock);
        const auto shown = model.step(clock.delta, clock.now);
        ASSERT_TRUE(StripsShow(floor, shown)) << "frame " << frame;
        // Holds the truncation in place: a height with a fraction would mean that the ripple step
        // no longer cuts to whole numbers.
        for (const Vector3& cell : floor.currentHeights)
            ASSERT_EQ(cell.z, std::trunc(cell.z)) << "frame " << frame;
        // Ripples move one cell per step. Row 72 is four cells from the dent at row 1 by way of
        // the edge (0, 74, 73, 72), but 71 the direct way.
        wrapped = wrapped || shown[WaterModel::at(side - 3, 20)] != 0;
    }
    EXPECT_EQ(floor.dropRow, 37);
    EXPECT_EQ(floor.dropColumn, 37);
    EXPECT_TRUE(wrapped);
}

// The drop's 0.15 s run from its sync, also when the floor's next update
// comes late (the floor disabled, or its scene left by the same sync 0).
TEST_F(ChessFloorTimed, ADropRunsFromItsSyncNotFromTheNextUpdate)
{
    const struct {
        const char* title;
        double updateAfter;  // seconds from the sync to the next update
        bool pushed;
    } cases[] = {
        {"same_frame", 0.0, true},
        {"inside_the_window", 0.1, true},
        {"window_passed", 0.2, false},
        {"long_after", 5.0, false},
    };
    for (const auto& c : cases) {
        ChessFloor floor;
        floor.init();
        frameClock = FrameClock{0.01, 2.99, 3.0};
        floor.sync(0);
        frameClock = FrameClock{0.01, 2.99 + c.updateAfter, 3.0 + c.updateAfter};
        floor.update(frameClock);
        // Strip 36's even vertex of row 37 is the pool's middle cell (37, 37),
        // as the update pressed it before its ripple step.
        const MeshVertex& middle = floor.renderBuffer[150 * 36 + 2 * ChessFloor::centreCell];
        // One update inside the window pushes once, so the depth is exactly 20 however late in the
        // window it comes.
        EXPECT_EQ(middle.position.z, c.pushed ? -20.0f : 0.0f) << c.title;
        // An update that comes too late must also end the drop, without having pushed.
        EXPECT_EQ(floor.dropActive, c.pushed) << c.title;
    }
}

TEST(ChessFloor, ScrollSyncsChangeOnlyTheSpeed)
{
    ChessFloor floor;
    floor.init();
    const FrameClock halfSecond{0.5, 0.0, 1.0};
    floor.update(halfSecond);
    // The rows run in order on one floor, so each starts from the speeds the row before left. Sync
    // 8, 255 and -1 expect the -2, -2 of sync 7, which shows that they change nothing, and sync 2
    // then brings back 2, 2.
    const struct {
        int32_t n;
        float s, t;
    } cases[] = {{3, 0, 2}, {4, 2, 0}, {5, -2, 2}, {6, 0, 0}, {7, -2, -2}, {8, -2, -2},
                 {255, -2, -2}, {-1, -2, -2}, {2, 2, 2}};
    // Half a second at the default speed of 2 has already moved both offsets by 1.
    float s = 1.0f, t = 1.0f;
    for (const auto& c : cases) {
        floor.sync(c.n);
        EXPECT_FLOAT_EQ(floor.scrollSpeedS, c.s) << c.n;
        EXPECT_FLOAT_EQ(floor.scrollSpeedT, c.t) << c.n;
        // Read between the sync and the update, so a sync that resets or jumps the offset is
        // caught before the next movement hides it.
        EXPECT_FLOAT_EQ(floor.scrollS, s) << "offsets kept at sync " << c.n;
        floor.update(halfSecond);
        s += c.s * 0.5f;
        t += c.t * 0.5f;
        EXPECT_FLOAT_EQ(floor.scrollT, t) << c.n;
    }
    EXPECT_FALSE(floor.dropActive);
}

// The knot's scalars and tube as the formulas give them, in single precision.
struct KnotModel {
    // The same start values the knot must have after init, since the two are compared before any
    // step.
    float p = 2, q = 1, targetP = 2, targetQ = 1, swell = 0, phase = 0;

    // Sums are formed in double and cut to float at each store, so rounding follows the stored
    // values. With a target of 3 and a delta of 0.1, p goes from 2 to 2.3. The swell factor has no
    // lower limit: 33.6 at a delta of 0.3 becomes 33.6 x (1 - 2.4) = -47.04.
    void step(double delta)
    {
        phase = static_cast<float>(phase + 8 * delta);
        swell = static_cast<float>(swell * (1 - 8 * delta));
        p = static_cast<float>(p + (targetP - p) * delta * 3);
        q = static_cast<float>(q + (targetQ - q) * delta * 3);
    }

    Vector3 curvePoint(int i) const
    {
        // 0.005 is one 200th of a turn, so i = 200 completes the turn. The distance r swings
        // between 16 and 48; at i = 0 it is 32 and the point is (32, 32, 0).
        const float t = i * 0.005f * 6.2831855f;
        const float r = (std::sin(q * t) + 2) * 16;
        return {r * std::cos(p * t), r * std::cos(q * t), r * std::sin(p * t)};
    }

    static Vector3 unit(const Vector3& v)
    {
        // The vector must not have zero length, as nothing here guards the division.
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return {v.x / length, v.y / length, v.z / length};
    }

    // Vertex of side n (20 down to 1) on ring c, with its normal and binormal.
    void vertex(int n, int c, MeshVertex& out, Vector3& nu, Vector3& bu) const
    {
        const float a = n * 0.05f * 6.2831855f;
        // Ring 200 is ring 0 again and ring 201 is ring 1, so the last strip joins the tube's end
        // to its beginning.
        const int cur = c % 200;
        const Vector3 pt = curvePoint(cur);
        const Vector3 nx = curvePoint((c + 1) % 200);
        const Vector3 t{nx.x - pt.x, nx.y - pt.y, nx.z - pt.z};
        const Vector3 m{nx.x + pt.x, nx.y + pt.y, nx.z + pt.z};
        // The binormal is the chord to the next point crossed with the sum of the two points, and
        // the normal is that binormal crossed with the chord. Both therefore stand at right angles
        // to the chord and span the plane of the ring.
        const Vector3 b{t.y * m.z - t.z * m.y, t.z * m.x - t.x * m.z, t.x * m.y - t.y * m.x};
        const Vector3 nn{b.y * t.z - b.z * t.y, b.z * t.x - b.x * t.z, b.x * t.y - b.y * t.x};
        bu = unit(b);
        nu = unit(nn);
        const float u = cur * 0.005f * 6.2831855f;
        // Two waves travel along the tube as the phase grows. Without swell the radius stays
        // between 7 - 5 = 2 and 7 + 5 = 12.
        const float radius = 3 * std::sin(2 * u - 0.5f * phase) + 2 * std::sin(15 * u + phase) + swell + 7;
        const Vector3 o{std::sin(a) * radius * bu.x + std::cos(a) * radius * nu.x,
                        std::sin(a) * radius * bu.y + std::cos(a) * radius * nu.y,
                        std::sin(a) * radius * bu.z + std::cos(a) * radius * nu.z};
        // The normal is the direction of the offset from the curve; it does not lean with the
        // slope of the waves.
        out.normal = unit(o);
        out.position = {pt.x + o.x, pt.y + o.y, pt.z + o.z};
    }
};

// "n2:" or "b:" directly followed by three numbers near `expected`.
::testing::AssertionResult DebugLine(const std::string& line, const char* label, const Vector3& expected)
{
    const std::string prefix(label);
    // The length is tested before the character after the label is read. A space there is refused,
    // because the stream below would skip it unnoticed.
    if (line.compare(0, prefix.size(), prefix) != 0 || line.size() <= prefix.size() || line[prefix.size()] == ' ')
        return ::testing::AssertionFailure() << "'" << line << "' does not start with " << label;
    std::istringstream numbers(line.substr(prefix.size()));
    float v[3];
    std::string rest;
    // A fourth item on the line counts as a failure too.
    if (!(numbers >> v[0] >> v[1] >> v[2]) || (numbers >> rest))
        return ::testing::AssertionFailure() << "'" << line << "' is not three numbers";
    if (std::abs(v[0] - expected.x) > 1e-5 || std::abs(v[1] - expected.y) > 1e-5 ||
        std::abs(v[2] - expected.z) > 1e-5)
        return ::testing::AssertionFailure() << "'" << line << "' is not (" << expected.x << ", "
                                             << expected.y << ", " << expected.z << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TubeMatches(const TorusKnot& knot, const KnotModel& model, const std::string& text)
{
    // The text is read in step with the vertices, two lines for each, so the order of the loops
    // below is also the order the knot must write in.
    std::istringstream lines(text);
    std::string normalLine, binormalLine;
    // 201 strips of 20 sides with 2 vertices make 8040 vertices and thus 16080 lines.
    for (int k = 0; k <= 200; ++k) {
        for (int n = 20; n >= 1; --n) {
            for (int c = k; c <= k + 1; ++c) {
                MeshVertex expected;
                Vector3 nu, bu;
                model.vertex(n, c, expected, nu, bu);
                // A strip has 40 vertices and sides count down from 20: strip 1, side 19, ring 2
                // is at 40 + 2 + 1 = 43.
                const MeshVertex& actual = knot.renderBuffer[40 * k + 2 * (20 - n) + (c - k)];
                auto result = Near(actual.position, {expected.position.x, expected.position.y, expected.position.z}, 1e-4);
                if (result)
                    result = Near(actual.normal, {expected.normal.x, expected.normal.y, expected.normal.z}, 1e-5);
                // Lines are consumed only while the vertex still matches. Reaching the next branch
                // with a good result therefore means that the text ran out.
                if (result && std::getline(lines, normalLine) && std::getline(lines, binormalLine)) {
                    result = DebugLine(normalLine, "n2:", nu);
                    if (result)
                        result = DebugLine(binormalLine, "b:", bu);
                } else if (result) {
                    result = ::testing::AssertionFailure() << "debugging lines end early";
                }
                if (!result)
                    return result << " at strip " << k << " side " << n << " ring " << c;
            }
        }
    }
    if (std::getline(lines, normalLine))
        return ::testing::AssertionFailure() << "more than 16080 debugging lines";
    return ::testing::AssertionSuccess();
}

// What the knot writes of its current shape when asked outside an update.
std::string WrittenDebugText(const TorusKnot& knot)
{
    StdoutCapture output;
    knot.writeDebugText(stdout);
    return output.finish();
}

struct KnotFrame {
    int32_t syncBefore;  // 0: none
    double delta;
};

TEST(TorusKnot, TubeAndDebugLinesFollowTheFormulasAsTheShapeMorphs)
{
    TorusKnot knot;
    std::string written;
    {
        StdoutCapture output;
        knot.init();
        written = output.finish();
    }
    EXPECT_EQ(written, "");  // only updates write debugging lines
    KnotModel model;
    EXPECT_TRUE(TubeMatches(knot, model, WrittenDebugText(knot)));

    // One knot and one model go through these frames in turn, so any drift between them adds up.
    // The first frame, with a delta of 0, must leave the shape as init made it.
    for (const KnotFrame& frame : {KnotFrame{0, 0.0}, KnotFrame{1, 0.1}, KnotFrame{3, 0.02},
                                   KnotFrame{2, 0.3}, KnotFrame{0, 0.016}}) {
        if (frame.syncBefore) {
            knot.sync(frame.syncBefore);
            // The comparisons add 1 or 0, so one sync moves one target. This comes before the
            // model's step because the knot gets its sync before its update.
            model.targetP += frame.syncBefore == 1;
            model.targetQ += frame.syncBefore == 2;
            model.swell += frame.syncBefore == 3 ? 40 : 0;
        }
        model.step(frame.delta);
        StdoutCapture output;
        knot.update(FrameClock{frame.delta, 0.0, 1.0});
        written = output.finish();
        EXPECT_FLOAT_EQ(knot.knotP, model.p);
        EXPECT_FLOAT_EQ(knot.knotQ, model.q);
        EXPECT_FLOAT_EQ(knot.swell, model.swell);
        EXPECT_FLOAT_EQ(knot.phase, model.phase);
        ASSERT_TRUE(TubeMatches(knot, model, written)) << "sync " << frame.syncBefore;
        // The text of an update must describe the shape after that update, the same one a later
        // request writes.
        EXPECT_EQ(written, WrittenDebugText(knot));
    }
}

// Frames stepped through without being drawn write no debugging lines; the
// first shown frame after them writes what it would after shown frames.
TEST(TorusKnot, WritesDebugLinesForShownFramesOnly)
{
    TorusKnot shownEachFrame;
    TorusKnot shownLast;
    shownEachFrame.init();
    shownLast.init();
    std::string expected;
    for (int frame = 0; frame < 4; ++frame) {
        if (frame == 1) {
            shownEachFrame.sync(3);
            shownLast.sync(3);
        }
        // Made anew in each pass, so the shown flag changed for the second knot does not carry
        // over to the first knot's next update.
        FrameClock clock{0.05, 0.0, 1.0};
        {
            StdoutCapture output;
            shownEachFrame.update(clock);
            expected = output.finish();
        }
        clock.shown = frame == 3;
        StdoutCapture output;
        shownLast.update(clock);
        EXPECT_EQ(output.finish(), clock.shown ? expected : "") << "frame " << frame;
    }
    // Equal texts could both be wrong, so the last one is also checked against the formulas. The
    // swell of 40 shrinks by 0.6 in three of the four steps, to 8.64.
    KnotModel model;
    for (int frame = 0; frame < 4; ++frame) {
        model.swell += frame == 1 ? 40 : 0;
        model.step(0.05);
    }
    EXPECT_TRUE(TubeMatches(shownLast, model, expected));
}

TEST(TorusKnot, ClosesWithWholeWindingsAndStepsTargetsBackToZeroPastTwelve)
{
    TorusKnot knot;
    knot.init();
    // The curve keeps 201 points. With whole windings the last one falls on the first again, apart
    // from rounding in the sines.
    const Vector3& first = knot.curvePoints[0];
    const Vector3& last = knot.curvePoints[200];
    EXPECT_TRUE(Near(last, {first.x, first.y, first.z}, 1e-4));

    const struct {
        int32_t n;
        int presses;
        float p, q, swell;
    } cases[] = {{1, 6, 8, 1, 0}, {1, 11, 0, 1, 0}, {1, 12, 1, 1, 0}, {2, 11, 2, 12, 0},
                 {2, 12, 2, 0, 0}, {3, 2, 2, 1, 80}, {0, 3, 2, 1, 0}, {4, 3, 2, 1, 0}};
    for (const auto& c : cases) {
        // Left without init, so the expected start values are those the constructor gives.
        TorusKnot fresh;
        for (int i = 0; i < c.presses; ++i)
            fresh.sync(c.n);
        EXPECT_FLOAT_EQ(fresh.targetKnotP, c.p) << c.presses << " x sync " << c.n;
        EXPECT_FLOAT_EQ(fresh.targetKnotQ, c.q) << c.presses << " x sync " << c.n;
        EXPECT_FLOAT_EQ(fresh.swell, c.swell) << c.presses << " x sync " << c.n;
        EXPECT_FLOAT_EQ(fresh.knotP, 2.0f);  // only the targets jump
    }
}

// A library of "first", "red", "green" and "blue" without textures.
class SymbolColumn : public ::testing::Test {
protected:
    void SetUp() override
    {
        nameLibrary({"first", "red", "green", "blue"});
        symbols.init();
    }

    // The library is global, so names left in it would reach later tests.
    void TearDown() override { materialLibrary.clear(); }

    static Material* named(const char* name) { return materialLibrary.lookup(name); }

    Symbols symbols;
};

TEST_F(SymbolColumn, LoadNamesUpToTenSymbolsAndKeepsHigherSlots)
{
    EXPECT_EQ(symbols.symbolCount, 0);
    symbols.load("red,green,blue");
    EXPECT_EQ(symbols.symbolCount, 3);
    EXPECT_EQ(symbols.symbolMaterials[0], named("red"));
    EXPECT_EQ(symbols.symbolMaterials[2], named("blue"));
    symbols.load("green");
    EXPECT_EQ(symbols.symbolCount, 1);
    EXPECT_EQ(symbols.symbolMaterials[0], named("green"));
    EXPECT_EQ(symbols.symbolMaterials[2], named("blue"));  // kept, no longer drawn
    // Twelve names are given; the tenth, "blue", is the last one taken.
    symbols.load("red,red,red,red,red,red,red,red,red,blue,green,nothing");
    EXPECT_EQ(symbols.symbolCount, 10);
    EXPECT_EQ(symbols.symbolMaterials[9], named("blue"));
    symbols.load("nothing");
    // A name the library does not hold gives the address of the library itself rather than null.
    EXPECT_EQ(symbols.symbolMaterials[0], &materialLibrary);
}

TEST_F(SymbolColumn, SymbolsFallAndWrapAboveTheTopByTheirCount)
{
    const struct {
        const char* names;
        std::vector<double> deltas;
        std::vector<float> heights;
    } cases[] = {
        {"red", {0.6, 0.1}, {0.0f}},                          // -1.3 wraps to the middle
        {"red,green,blue", {0.6, 0.1}, {0.6f, -0.9f, -0.5f}},  // back at (3 - 1) x 0.3
        {"red,green,blue", {0.6}, {-1.2f, -0.8f, -0.4f}},      // not yet below -1.25
        {"red,green,blue", {0.6, 0.1, 0.5}, {0.1f, 0.6f, -1.0f}},
    };
    for (const auto& c : cases) {
        // Puts the heights back to their start, since the rows share one symbol column.
        symbols.init();
        symbols.load(c.names);
        for (double delta : c.deltas)
            symbols.update(FrameClock{delta, 0.0, 0.0});
        for (size_t k = 0; k < c.heights.size(); ++k)
            EXPECT_NEAR(symbols.symbolHeights[k], c.heights[k], 1e-5) << c.names << " symbol " << k;
        // Slot 4 starts at -0.6 + 4 x 0.4 = 1.0 and lies beyond the loaded count in each row.
        EXPECT_FLOAT_EQ(symbols.symbolHeights[4], 1.0f);  // unused slots stand still
    }
}

}  // namespace
