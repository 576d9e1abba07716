// Loading and drawing the largest MD3 model tools/make_models.py writes
// (400 key frames, 3,072 triangles, about 5 MB): load speed against the file
// size, and the time of one drawn frame. Drawing is immediate mode, one
// begin/end pair per triangle; ImmediateModeFloor sends the same calls with
// fixed values, so what DrawBlended costs above it is the per-vertex work of
// ours (table lookups and the blend). Needs an X display (Xvfb will do):
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench/model_bench
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/Md3Model.h"
#include "shell/Player.h"

namespace {

class LargeModel {
public:
    LargeModel()
    {
        char pattern[] = "/tmp/kestova-bench-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        folder = pattern;
        const std::string command = std::string("python3 \"") + TOOLS_DIR +
                                    "/make_models.py\" --large \"" + folder + "\"";
        if (std::system(command.c_str()) != 0)
            std::abort();
        path = folder + "/large.md3";
        bytes = int64_t(std::filesystem::file_size(path));
    }

    ~LargeModel() { std::filesystem::remove_all(folder); }

    std::string folder;
    std::string path;
    int64_t bytes = 0;
};

const LargeModel& largeModel()
{
    static LargeModel model;
    return model;
}

// The player's window and GL state, with the model in view.
void openWindow()
{
    openWindowForDrawing();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -12.0f);
}

int64_t triangleCount(const Md3Model& model)
{
    int64_t count = 0;
    for (const Md3Surface& surface : model.surfaces())
        count += int64_t(surface.triangles.size());
    return count;
}

void LoadLarge(benchmark::State& state)
{
    const LargeModel& file = largeModel();
    for (auto _ : state) {
        Md3Model model;
        if (model.loadFile(file.path) != Md3Model::loaded)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(model.surfaces().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * file.bytes);
}

// One frame: every triangle blended halfway between two key frames,
// finished by GL.
void DrawBlended(benchmark::State& state)
{
    openWindow();
    Md3Model model;
    if (model.loadFile(largeModel().path) != Md3Model::loaded)
        state.SkipWithError("load failed");
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        model.drawFrames(0, 1, 0.5f);
        glFinish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * triangleCount(model));
}

// Every corner of every triangle as drawn: s, t, normal, position.
std::vector<float> blendedCorners(const Md3Model& model)
{
    std::vector<float> corners;
    for (const Md3Surface& surface : model.surfaces()) {
        for (const Md3Triangle& triangle : surface.triangles) {
            for (int32_t i : triangle.index) {
                const Md3BlendedVertex v =
                    blendVertex(surface.vertex(0, i), surface.vertex(1, i), 0.5f);
                corners.insert(corners.end(), {surface.texCoords[size_t(i)].s,
                                               surface.texCoords[size_t(i)].t});
                corners.insert(corners.end(), v.normal, v.normal + 3);
                corners.insert(corners.end(), v.position, v.position + 3);
            }
        }
    }
    return corners;
}

// The same GL calls and the same picture as DrawBlended, from corners worked
// out beforehand: the floor that immediate mode sets.
void ImmediateModeFloor(benchmark::State& state)
{
    openWindow();
    Md3Model model;
    if (model.loadFile(largeModel().path) != Md3Model::loaded)
        state.SkipWithError("load failed");
    const std::vector<float> corners = blendedCorners(model);
    constexpr size_t cornerFloats = 8;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (size_t at = 0; at < corners.size(); at += 3 * cornerFloats) {
            glBegin(GL_TRIANGLES);
            for (size_t c = at; c < at + 3 * cornerFloats; c += cornerFloats) {
                glTexCoord2fv(&corners[c]);
                glNormal3fv(&corners[c + 2]);
                glVertex3fv(&corners[c + 5]);
            }
            glEnd();
        }
        glFinish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * triangleCount(model));
}

BENCHMARK(LoadLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawBlended)->Unit(benchmark::kMillisecond);
BENCHMARK(ImmediateModeFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
