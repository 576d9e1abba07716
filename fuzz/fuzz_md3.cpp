// MD3 files of any bytes: loaded, then stepped through frames the way the
// model object plays them. Drawing needs a GL context, so it is left to the
// tests; what the reader kept must still be in range for it.
#include <cstdlib>

#include "FuzzInput.h"
#include "assets/Md3Model.h"

namespace {

// What drawing relies on: every index below the vertex count, and each
// surface holding all of its frames' vertices.
void checkDrawable(const Md3Model& model)
{
    for (const Md3Surface& surface : model.surfaces()) {
        if (surface.frameCount != model.lastFrame + 1 ||
            surface.texCoords.size() != size_t(surface.vertexCount) ||
            surface.vertices.size() != size_t(surface.frameCount) * size_t(surface.vertexCount))
            std::abort();
        for (const Md3Triangle& triangle : surface.triangles) {
            for (int32_t index : triangle.index) {
                if (index < 0 || index >= surface.vertexCount)
                    std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Md3Model model;
    model.setFrame(0, 1, 0.0f);
    model.loadFile(writeFuzzInput(data, size, "model.md3"));
    checkDrawable(model);
    for (double delta : {0.04, 0.5, 7.3, 1e9})
        model.advance(delta);
    if (model.currentFrame < 0 || model.currentFrame > model.lastFrame ||
        model.nextFrame < 0 || model.nextFrame > model.lastFrame)
        std::abort();
    return 0;
}
