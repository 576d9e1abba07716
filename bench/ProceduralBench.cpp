// One update of each procedural mesh type against a straightforward version
// of the same update written here, vertex by vertex: every knot vertex works
// out its ring's frame and radius again, every ball vertex its own point
// (although neighbouring bands share their latitude lines), every floor
// vertex the normal of its pair.
//
//   BM_TorusKnotUpdate           ours; its debugging lines go to /dev/null
//   BM_TorusKnotPerVertexPrintf  per vertex, one printf a line to /dev/null
//   BM_TorusKnotPerVertexQuiet   per vertex, no output
//   BM_VectorBallUpdate          ours
//   BM_VectorBallPerVertex       per vertex
//   BM_ChessFloorUpdate          ours
//   BM_ChessFloorPerVertex       per vertex
//
// Each mesh starts from init and plays a second of 60 Hz frames with a few
// syncs (knot windings moving and a swell, a floor drop and a scroll change,
// the ball's waves started) before the timed updates, which go on at 60 Hz.
// Before a straightforward version is first timed, it and ours play the same
// frames from the same start and must give the same render buffer bit for
// bit after every update (the knot also the same debugging text); otherwise
// the program stops: a faster update that draws something else proves
// nothing.
//
// Standard output is /dev/null for the whole run; the report goes where it
// pointed at start. The vector ball's init sets GL state, so its benchmarks
// open the player's window (Xvfb will do):
//   xvfb-run -a -s "-screen 0 800x600x24 -noreset" build-bench/bench/procedural_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "base/Angles.h"
#include "procedural/ChessFloor.h"
#include "procedural/TorusKnot.h"
#include "procedural/VectorBall.h"
#include "shell/Player.h"

namespace {

// Single-precision constants, as the shapes have always been computed.
constexpr float pi = 3.1415927f;
constexpr float fourPi = 12.566371f;
constexpr float sixPi = 18.849556f;

// ---------------------------------------------------------------- frames

constexpr double frameSeconds = 1.0 / 60.0;
constexpr int32_t warmUpFrames = 60;
constexpr int32_t comparedFrames = 150;  // past the warm-up, into the timed state

// A frame clock at a steady 60 frames a second, ticked by hand.
struct SteadyClock {
    SteadyClock() { frame.delta = frameSeconds; }

    void tick()
    {
        ++ticks;
        frame.now = frame.previous = double(ticks) * frameSeconds;
    }

    FrameClock frame;
    int32_t ticks = 0;
};

// Sync `n` arrives in frame `frame`, before that frame's update.
struct SyncAt {
    int32_t frame;
    int32_t n;
};
using SyncScript = std::vector<SyncAt>;

// Knot: p steps up, then q, then the tube swells, all still gliding at the end.
const SyncScript knotSyncs = {{0, 1}, {20, 2}, {45, 3}};
// Floor: a drop, a scroll change, a second drop while the first rings spread.
const SyncScript floorSyncs = {{0, 1}, {25, 5}, {40, 0}};
// Ball: the waves start.
const SyncScript ballSyncs = {{0, 1}};

// One frame: the clock ticks, the syncs due arrive (reading the player's
// frame clock, as they do in a show), the mesh updates.
template <typename Mesh>
void playFrame(Mesh& mesh, SteadyClock& clock, const SyncScript& syncs)
{
    clock.tick();
    frameClock = clock.frame;
    for (const SyncAt& sync : syncs)
        if (sync.frame == clock.ticks - 1)
            mesh.sync(sync.n);
    mesh.update(clock.frame);
}

template <typename Mesh>
void warmUp(Mesh& mesh, SteadyClock& clock, const SyncScript& syncs)
{
    for (int32_t frame = 0; frame < warmUpFrames; ++frame)
        playFrame(mesh, clock, syncs);
}

// Updates `mesh` once an iteration, its clock going on at 60 Hz.
template <typename Mesh>
void timeUpdates(benchmark::State& state, Mesh& mesh, SteadyClock& clock, int32_t vertexCount)
{
    for (auto _ : state) {
        clock.tick();
        mesh.update(clock.frame);
        benchmark::DoNotOptimize(mesh.renderBuffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * vertexCount);
}

[[noreturn]] void stopOnMismatch(const char* mesh, const char* what, int32_t frame)
{
    std::fprintf(stderr,
                 "procedural_bench: the per-vertex %s differs from ours in its %s after "
                 "update %d; its timing would compare different work\n",
                 mesh, what, int(frame + 1));
    std::abort();
}

bool sameBytes(const std::vector<MeshVertex>& a, const std::vector<MeshVertex>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(MeshVertex)) == 0;
}

// The first time it is called for a mesh type: plays the same frames on
// ours and on the per-vertex version from their start, and stops the program
// at the first update after which their render buffers differ in any bit or
// `sameOtherwise(ours, perVertex)` says they differ in anything else.
template <typename Ours, typename PerVertex, typename SameOtherwise>
void compareOnce(const char* mesh, const SyncScript& syncs, SameOtherwise sameOtherwise)
{
    static bool compared = false;
    if (compared)
        return;
    Ours ours;
    ours.init();
    PerVertex perVertex;
    SteadyClock oursClock;
    SteadyClock perVertexClock;
    for (int32_t frame = 0; frame < comparedFrames; ++frame) {
        playFrame(ours, oursClock, syncs);
        playFrame(perVertex, perVertexClock, syncs);
        if (!sameBytes(ours.renderBuffer, perVertex.renderBuffer))
            stopOnMismatch(mesh, "render buffer", frame);
        if (!sameOtherwise(ours, perVertex))
            stopOnMismatch(mesh, "debugging text", frame);
    }
    compared = true;
}

// For the meshes whose render buffer is all they make.
template <typename Ours, typename PerVertex>
bool nothingElse(const Ours&, const PerVertex&)
{
    return true;
}

// ---------------------------------------------------------------- torus knot

// Where the per-vertex knot's two lines per vertex go.
struct PrintfLines {
    void operator()(const Vector3& n, const Vector3& b)
    {
        std::printf("n2:%g %g %g\n", double(n.x), double(n.y), double(n.z));
        std::printf("b:%g %g %g\n", double(b.x), double(b.y), double(b.z));
    }
};

struct NoLines {
    void operator()(const Vector3&, const Vector3&) {}
};

// The same lines, kept for comparing with ours.
struct KeptLines {
    void operator()(const Vector3& n, const Vector3& b)
    {
        char line[128];
        text.append(line, size_t(std::snprintf(line, sizeof line, "n2:%g %g %g\n", double(n.x),
                                               double(n.y), double(n.z))));
        text.append(line, size_t(std::snprintf(line, sizeof line, "b:%g %g %g\n", double(b.x),
                                               double(b.y), double(b.z))));
    }
    std::string text;
};

// The knot as the formulas read: the curve sampled, then for every vertex
// of every strip its ring's frame and rippling radius from scratch, and its
// two debugging lines written one by one.
template <typename WriteLines>
class PerVertexKnot {
public:
    void sync(int32_t n)
    {
        if (n == 1)
            stepWinding(targetKnotP);
        else if (n == 2)
            stepWinding(targetKnotQ);
        else if (n == 3)
            swell += 40.0f;
    }

    void update(const FrameClock& clock)
    {
        phase = float(phase + 8 * clock.delta);
        swell = float(swell * (1 - 8 * clock.delta));
        knotP = float(knotP + (targetKnotP - knotP) * clock.delta * 3);
        knotQ = float(knotQ + (targetKnotQ - knotQ) * clock.delta * 3);
        sampleCurve();
        MeshVertex* out = renderBuffer.data();
        for (int32_t k = 0; k < TorusKnot::stripCount; ++k) {
            for (int32_t n = TorusKnot::sideCount; n >= 1; --n) {
                const float a = float(n) * 0.05f * twoPi;
                const float sinA = std::sin(a);
                const float cosA = std::cos(a);
                *out++ = tubeVertex(k, sinA, cosA);
                *out++ = tubeVertex(k + 1, sinA, cosA);
            }
        }
    }

    std::vector<MeshVertex> renderBuffer = std::vector<MeshVertex>(TorusKnot::vertexCount);
    WriteLines writeLines;

private:
    static void stepWinding(float& target)
    {
        target += 1.0f;
        if (target > 12.0f)
            target = 0.0f;
    }

    void sampleCurve()
    {
        for (int32_t i = 0; i < TorusKnot::curvePointCount; ++i) {
            const float t = float(i) * 0.005f * twoPi;
            const float r = (std::sin(knotQ * t) + 2.0f) * 16.0f;
            points[i] = {r * std::cos(knotP * t), r * std::cos(knotQ * t), r * std::sin(knotP * t)};
        }
    }

    // The vertex at side angle a on the ring around curve point c mod 200.
    MeshVertex tubeVertex(int32_t c, float sinA, float cosA)
    {
        const int32_t cur = c % TorusKnot::ringCount;
        const int32_t next = (c + 1) % TorusKnot::ringCount;
        const Vector3& p = points[cur];
        const Vector3 t = difference(points[next], p);
        const Vector3 b = cross(t, points[next].add(p));
        const Vector3 bu = unitLength(b);
        const Vector3 nu = unitLength(cross(b, t));
        const float u = float(cur) * 0.005f * twoPi;
        const float radius =
            3.0f * std::sin(2.0f * u - 0.5f * phase) + 2.0f * std::sin(15.0f * u + phase) + swell + 7.0f;
        const Vector3 o = bu.multiply(sinA * radius).add(nu.multiply(cosA * radius));
        writeLines(nu, bu);
        return {unitLength(o), p.add(o)};
    }

    Vector3 points[TorusKnot::curvePointCount];
    float knotP = 2.0f;
    float knotQ = 1.0f;
    float targetKnotP = 2.0f;
    float targetKnotQ = 1.0f;
    float swell = 0.0f;
    float phase = 0.0f;
};

// The lines of the latest update, which the per-vertex knot gathers only
// here, against ours.
bool sameDebugText(const TorusKnot& ours, PerVertexKnot<KeptLines>& perVertex)
{
    std::string& text = perVertex.writeLines.text;
    char* written = nullptr;
    size_t writtenLength = 0;
    std::FILE* memory = open_memstream(&written, &writtenLength);
    ours.writeDebugText(memory);
    std::fclose(memory);
    const bool same = text == std::string(written, writtenLength);
    std::free(written);
    text.clear();
    return same;
}

void BM_TorusKnotUpdate(benchmark::State& state)
{
    TorusKnot knot;
    knot.init();
    SteadyClock clock;
    warmUp(knot, clock, knotSyncs);
    timeUpdates(state, knot, clock, TorusKnot::vertexCount);
}

template <typename WriteLines>
void timePerVertexKnot(benchmark::State& state)
{
    compareOnce<TorusKnot, PerVertexKnot<KeptLines>>("torus knot", knotSyncs, sameDebugText);
    PerVertexKnot<WriteLines> knot;
    SteadyClock clock;
    warmUp(knot, clock, knotSyncs);
    timeUpdates(state, knot, clock, TorusKnot::vertexCount);
}

void BM_TorusKnotPerVertexPrintf(benchmark::State& state)
{
    timePerVertexKnot<PrintfLines>(state);
}

void BM_TorusKnotPerVertexQuiet(benchmark::State& state)
{
    timePerVertexKnot<NoLines>(state);
}

// ---------------------------------------------------------------- vector ball

// The ball as the formulas read: all 5000 vertices of the strip worked out
// one by one, each latitude line twice (once for each band it borders).
// Its clocks are its own, starting where the shared ones start.
class PerVertexBall {
public:
    void sync(int32_t n)
    {
        if (n == 1)
            wobbleActive = true;
    }

    void update(const FrameClock& clock)
    {
        clocks.waveTimeA = float(clocks.waveTimeA + clock.delta * 10);
        clocks.waveTimeB = float(clocks.waveTimeB + clock.delta * 8);
        if (wobbleActive) {
            wobble = 1.5f * std::sin(clocks.wobbleTime);
            clocks.wobbleTime = float(clocks.wobbleTime + clock.delta * 0.1);
        }
        MeshVertex* out = renderBuffer.data();
        for (int32_t i = 0; i < VectorBall::ringCount; ++i) {
            for (int32_t j = 0; j < VectorBall::segmentCount; ++j) {
                *out++ = ballVertex(i + 1, j);
                *out++ = ballVertex(i, j);
            }
        }
    }

    std::vector<MeshVertex> renderBuffer = std::vector<MeshVertex>(VectorBall::vertexCount);

private:
    // The vertex on latitude line m at step j around the axis.
    MeshVertex ballVertex(int32_t m, int32_t j) const
    {
        const float r = float(VectorBall::ringCount);
        const float s = float(VectorBall::segmentCount);
        const float v = float(m) / r;
        const float w = fourPi * v;
        const float radius =
            40.0f + 20.0f * (1.0f - std::sin(pi * v)) +
            wobble * std::sin(pi * v) *
                (10.0f + 4.0f * std::sin(clocks.waveTimeA + sixPi * float(j) / s) +
                 12.0f * (std::sin(clocks.waveTimeB + twoPi * float(j) / s) + std::cos(clocks.waveTimeB + w)) +
                 std::sin(clocks.waveTimeA + w));
        const float theta = pi * float(m) / r;
        const float phi = twoPi * float(j) / s;
        const Vector3 position = {radius * std::sin(theta) * std::sin(phi),
                                  radius * std::sin(theta) * std::cos(phi), radius * std::cos(theta)};
        return {unitLength(position), position};
    }

    VectorBallClocks clocks;
    float wobble = 0.0f;
    bool wobbleActive = false;
};

void BM_VectorBallUpdate(benchmark::State& state)
{
    openWindowForDrawing();  // VectorBall::init sets GL state
    vectorBallClocks = VectorBallClocks{};  // as at program start
    VectorBall ball;
    ball.init();
    SteadyClock clock;
    warmUp(ball, clock, ballSyncs);
    timeUpdates(state, ball, clock, VectorBall::vertexCount);
}

void BM_VectorBallPerVertex(benchmark::State& state)
{
    openWindowForDrawing();  // VectorBall::init sets GL state
    vectorBallClocks = VectorBallClocks{};  // ours starts where the per-vertex ball does
    compareOnce<VectorBall, PerVertexBall>("vector ball", ballSyncs, nothingElse<VectorBall, PerVertexBall>);
    PerVertexBall ball;
    SteadyClock clock;
    warmUp(ball, clock, ballSyncs);
    timeUpdates(state, ball, clock, VectorBall::vertexCount);
}

// ---------------------------------------------------------------- chess floor

// The floor as the formulas read: the ripple step over every cell, then each
// strip vertex with its own copy of its pair's normal. A drop takes its start
// time from the player's frame clock.
class PerVertexFloor {
public:
    static constexpr int32_t side = ChessFloor::gridSide;

    PerVertexFloor()
    {
        for (int32_t row = 0; row < side; ++row)
            for (int32_t column = 0; column < side; ++column)
                current[cell(row, column)] = previous[cell(row, column)] = {
                    float(row - 37) * 5.0f, float(column - 37) * 5.0f, 0.0f};
    }

    void sync(int32_t n)
    {
        if (n == 0 || n == 1) {
            dropActive = true;
            dropStartTime = frameClock.now;
            dropRow = dropColumn = 37;
            return;
        }
        switch (n) {
        case 2: setScrollSpeed(2.0f, 2.0f); break;
        case 3: setScrollSpeed(0.0f, 2.0f); break;
        case 4: setScrollSpeed(2.0f, 0.0f); break;
        case 5: setScrollSpeed(-2.0f, 2.0f); break;
        case 6: setScrollSpeed(0.0f, 0.0f); break;
        case 7: setScrollSpeed(-2.0f, -2.0f); break;
        default: break;
        }
    }

    void update(const FrameClock& frame)
    {
        scrollS = float(scrollS + scrollSpeedS * frame.delta);
        scrollT = float(scrollT + scrollSpeedT * frame.delta);
        pushDrop(frame.now);
        stepRipple(frame.delta);
        for (int32_t s = 0; s < ChessFloor::stripCount; ++s) {
            for (int32_t v = 0; v < ChessFloor::stripVertices; ++v) {
                const int32_t m = v / 2;
                MeshVertex& vertex = renderBuffer[size_t(s * ChessFloor::stripVertices + v)];
                vertex.normal = pairNormal(s, m);
                vertex.position = current[cell(m, v % 2 == 0 ? s + 1 : s)];
            }
        }
        current.swap(previous);
    }

    std::vector<MeshVertex> renderBuffer =
        std::vector<MeshVertex>(size_t(ChessFloor::stripCount) * ChessFloor::stripVertices);

private:
    static int32_t cell(int32_t row, int32_t column) { return side * row + column; }

    void setScrollSpeed(float s, float t)
    {
        scrollSpeedS = s;
        scrollSpeedT = t;
    }

    void pushDrop(double now)
    {
        if (!dropActive || now - dropStartTime >= 0.15) {
            dropActive = false;
            return;
        }
        current[cell(dropRow, dropColumn)].z -= 20.0f;
        current[cell(dropRow - 1, dropColumn - 1)].z -= 20.0f;
        current[cell(dropRow - 1, dropColumn + 1)].z -= 20.0f;
        current[cell(dropRow + 1, dropColumn - 1)].z -= 20.0f;
        current[cell(dropRow + 1, dropColumn + 1)].z -= 20.0f;
    }

    void stepRipple(double delta)
    {
        for (int32_t r = 0; r < side; ++r) {
            for (int32_t c = 0; c < side; ++c) {
                const float sum = current[cell((r + side - 1) % side, c)].z + current[cell((r + 1) % side, c)].z +
                                  current[cell(r, (c + side - 1) % side)].z + current[cell(r, (c + 1) % side)].z;
                float& older = previous[cell(r, c)].z;
                const double t = std::trunc(0.5 * sum - older);
                older = float(std::trunc(t * (1 - t * delta * 0.0000001)));
            }
        }
    }

    Vector3 pairNormal(int32_t s, int32_t m) const
    {
        if (s == 0 || m == 0 || m == side - 1)
            return {0.0f, 0.0f, 1.0f};
        const Vector3& p = current[cell(m + 1, s + 1)];
        const Vector3& q = current[cell(m - 1, s - 1)];
        const Vector3& r = current[cell(m + 1, s - 1)];
        return unitLength(cross(difference(r, p), difference(p, q)));
    }

    std::vector<Vector3> previous = std::vector<Vector3>(ChessFloor::cellCount);
    std::vector<Vector3> current = std::vector<Vector3>(ChessFloor::cellCount);
    int32_t dropRow = 30;
    int32_t dropColumn = 25;
    double dropStartTime = 0.0;
    bool dropActive = false;
    float scrollS = 0.0f;
    float scrollT = 0.0f;
    float scrollSpeedS = 2.0f;
    float scrollSpeedT = 2.0f;
};

void BM_ChessFloorUpdate(benchmark::State& state)
{
    ChessFloor floor;
    floor.init();
    SteadyClock clock;
    warmUp(floor, clock, floorSyncs);
    timeUpdates(state, floor, clock, int32_t(floor.renderBuffer.size()));
}

void BM_ChessFloorPerVertex(benchmark::State& state)
{
    compareOnce<ChessFloor, PerVertexFloor>("chess floor", floorSyncs, nothingElse<ChessFloor, PerVertexFloor>);
    PerVertexFloor floor;
    SteadyClock clock;
    warmUp(floor, clock, floorSyncs);
    timeUpdates(state, floor, clock, int32_t(floor.renderBuffer.size()));
}

BENCHMARK(BM_TorusKnotUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TorusKnotPerVertexPrintf)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TorusKnotPerVertexQuiet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorBallUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorBallPerVertex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChessFloorUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChessFloorPerVertex)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- report

// Writes to a stdio stream: the report's way to the standard output the
// program started with.
class StdioBuffer : public std::streambuf {
public:
    explicit StdioBuffer(FILE* target) : file(target) {}

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        return std::fputc(traits_type::to_char_type(c), file) == EOF ? traits_type::eof() : c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        return std::streamsize(std::fwrite(text, 1, size_t(count), file));
    }
    int sync() override { return std::fflush(file); }

private:
    FILE* file;
};

}  // namespace

int main(int argc, char** argv)
{
    // The knot writes 16,080 debugging lines to standard output every update:
    // they go to /dev/null, as in a run whose output nobody keeps, and the
    // report goes where standard output pointed at start.
    FILE* report = fdopen(dup(STDOUT_FILENO), "w");
    if (!report || !std::freopen("/dev/null", "w", stdout)) {
        std::perror("procedural_bench: standard output");
        return EXIT_FAILURE;
    }
    StdioBuffer reportBuffer(report);
    std::streambuf* const standardBuffer = std::cout.rdbuf(&reportBuffer);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::cout.flush();
    std::cout.rdbuf(standardBuffer);
    std::fclose(report);
    return EXIT_SUCCESS;
}
