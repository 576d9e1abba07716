// MD3 models written by other tools: the weapon and item models of a game
// data package (openarena-081-misc, which tools/install-deps.sh installs)
// load and draw. Skipped where the package is absent.
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/Md3Model.h"
#include "objects/ModelObject.h"
#include "support/ObjectScene.h"
#include "support/TestFiles.h"
#include "support/TestMaterials.h"

namespace fs = std::filesystem;

namespace {

const char* const gameArchive = "/usr/share/games/openarena/baseoa/pak5-TA.pk3";

// Unpacks every .md3 of the archive (a zip file) below `folder`.
std::vector<std::string> unpackModels(const std::string& folder)
{
    const std::string command =
        std::string("python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                    "[z.extract(n, sys.argv[2]) for n in z.namelist() "
                    "if n.lower().endswith('.md3')]\" ") +
        gameArchive + " \"" + folder + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() == ".md3")
            paths.push_back(entry.path().string());
    }
    return paths;
}

// Largest distance of a frame-0 vertex from the model's origin.
float radius(const Md3Model& model)
{
    float largest = 0.0f;
    for (const Md3Surface& surface : model.surfaces()) {
        for (int32_t i = 0; i < surface.vertexCount; ++i) {
            const Md3BlendedVertex v = blendVertex(surface.vertex(0, i), surface.vertex(0, i), 0.0f);
            largest = std::fmax(largest, std::sqrt(v.position[0] * v.position[0] +
                                                   v.position[1] * v.position[1] +
                                                   v.position[2] * v.position[2]));
        }
    }
    return largest;
}

class RealModels : public ObjectSceneTest {
protected:
    // Pixels off the black background in a coarse grid over the window.
    int litPixels()
    {
        int lit = 0;
        for (int y = 0; y < 600; y += 10) {
            for (int x = 0; x < 800; x += 10) {
                const Pixel p = pixelAt(x, y);
                lit += (p.r | p.g | p.b) != 0;
            }
        }
        return lit;
    }
};

TEST_F(RealModels, GameModelsLoadAndDraw)
{
    if (!fs::exists(gameArchive))
        GTEST_SKIP() << "openarena-081-misc is not installed";
    TempDir dir;
    const std::vector<std::string> paths = unpackModels(dir.path());
    ASSERT_GE(paths.size(), 40u);
    const auto white = colourMaterial(1, 1, 1);
    int withSurfaces = 0;
    int tagsOnly = 0;
    for (const std::string& path : paths) {
        ModelObject* object = add(new ModelObject);
        object->material = white.get();
        ASSERT_EQ(object->model.loadFile(path), Md3Model::loaded) << path;
        if (object->model.isEmpty()) {
            ++tagsOnly;  // hand models: attachment points only
            root.clearObjects();
            continue;
        }
        ++withSurfaces;
        // Scaled to a radius of one unit, three units away, seen from both sides.
        Vector3 fit;
        fit.x = fit.y = fit.z = 1.0f / std::fmax(radius(object->model), 1e-3f);
        object->scale = &fit;
        object->position.z = -3.0f;
        int lit = 0;
        for (float turn : {0.0f, 180.0f}) {
            object->rotation.y = turn;
            drawFrame();
            lit += litPixels();
        }
        EXPECT_GT(lit, 0) << path;
        root.clearObjects();
    }
    EXPECT_GT(withSurfaces, 30);
    EXPECT_GT(tagsOnly, 0);
}

}  // namespace
