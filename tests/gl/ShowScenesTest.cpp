/*
 * Loads the show's materials and scene scripts from its own folder and checks that they fit
 * together and draw. The fixture fills the global materialLibrary, which the tests then walk or
 * search by name. For each script, the scene test builds the objects, compares the names written
 * in the script with the library, checks the materials the objects ended up with, and then runs
 * syncs, updates and draws for three frames. The names are read from the script's text separately
 * from the engine's loader, so that a name the loader replaced can still be noticed.
 */
#include <GL/gl.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "assets/Material.h"
#include "base/FrameClock.h"
#include "base/WordList.h"
#include "objects/BoxObject.h"
#include "objects/ModelObject.h"
#include "objects/ScreenLayer.h"
#include "objects/Skybox.h"
#include "objects/Square.h"
#include "procedural/ChessFloor.h"
#include "procedural/Symbols.h"
#include "procedural/TorusKnot.h"
#include "script/Scene.h"
#include "sequence/ShowRun.h"
#include "shell/Player.h"
#include "support/GlWindow.h"
#include "support/TestFiles.h"

namespace {

// The bundled show, read from its own folder as the player does.
class BundledShowGl : public GlTest {
protected:
    // The base SetUp has to come first: it empties the material library and restores the window's
    // opening GL state, which would undo the two steps that follow it.
    void SetUp() override
    {
        GlTest::SetUp();
        setFixedGlState();
        materialLibrary.clear();
        loadMaterials("data\\materials.ksc");
    }

    // The library and the fog switch belong to the whole process and outlive the fixture, so they
    // are reset here.
    void TearDown() override
    {
        materialLibrary.clear();
        glDisable(GL_FOG);
        setFixedGlState();
    }

    // Built with the fixture, before SetUp runs, so the relative paths used there and in the tests
    // start from the show's folder.
    WorkingDirectory inShow{SHOW_DIR};
};

TEST_F(BundledShowGl, EveryMaterialHasItsPictureAndItsOwnName)
{
    std::set<std::string> names;
    int count = 0;
    // The first node is materialLibrary itself, and the walk stops at the node that has no next
    // without visiting it; a lone node therefore gives a count of 0.
    for (const Material* material = &materialLibrary; material->next; material = material->next) {
        // Must stop the test on failure, as the lines below dereference the name.
        ASSERT_TRUE(material->name);
        EXPECT_TRUE(material->texture.hasPixels()) << *material->name;
        EXPECT_NE(material->texture.textureName, 0u) << *material->name;
        // insert reports false in second when the name is already in the set.
        EXPECT_TRUE(names.insert(*material->name).second) << "twice: " << *material->name;
        ++count;
    }
    EXPECT_GE(count, 2);
    EXPECT_TRUE(names.count("clouds"));  // the boxes' and squares' default
    EXPECT_TRUE(names.count("blue"));    // the boxes' sync 7
}

// The first matching cast decides. A type not listed gives an empty list, so the caller checks no
// material for it.
std::vector<const Material*> materialsOf(const SceneObject* object)
{
    if (auto* box = dynamic_cast<const BoxObject*>(object))
        return {box->material};
    if (auto* layer = dynamic_cast<const ScreenLayer*>(object))
        return {layer->material};
    if (auto* square = dynamic_cast<const Square*>(object))
        return {square->material};
    if (auto* model = dynamic_cast<const ModelObject*>(object))
        return {model->material};
    if (auto* sky = dynamic_cast<const Skybox*>(object))
        return {sky->material, sky->topMaterial};
    if (auto* floor = dynamic_cast<const ChessFloor*>(object))
        return {floor->material};
    if (auto* knot = dynamic_cast<const TorusKnot*>(object))
        return {knot->material};
    // Takes the first symbolCount entries, not the whole container.
    if (auto* symbols = dynamic_cast<const Symbols*>(object))
        return {symbols->symbolMaterials.begin(), symbols->symbolMaterials.begin() + symbols->symbolCount};
    return {};
}

// Which fields of a "load" line name materials, by the type of the object
// the line belongs to: all of them, none (fog settings, text), or only the
// second (a model's path comes first, then its material).
std::vector<std::string> materialFields(const std::string& type, const WordList& fields)
{
    if (type == "fog" || type == "text")
        return {};
    // A model given by its path alone names no material.
    if (type == "stdmodel")
        return fields.wordCount >= 2 ? std::vector<std::string>{fields.wordAt(1)}
                                     : std::vector<std::string>{};
    std::vector<std::string> names;
    for (int32_t i = 0; i < fields.wordCount; ++i)
        names.push_back(fields.wordAt(i));
    return names;
}

// Material names given on the script's "load" lines.
std::vector<std::string> loadedNames(const std::string& script)
{
    std::ifstream in(script);
    std::vector<std::string> names;
    // Kept from line to line: a "load" line belongs to the latest "new" line above it. After "new
    // fog" the fields of a "load" are skipped, until another "new" changes the type.
    std::string type;
    for (std::string line; std::getline(in, line);) {
        WordList words;
        words.splitWords(line);
        if (words.wordCount >= 2 && words.wordAt(0) == "new")
            type = words.wordAt(1);
        // Checks the count before looking at the words, so blank lines and a "load" without fields
        // are passed over.
        if (words.wordCount < 2 || words.wordAt(0) != "load")
            continue;
        WordList fields;
        fields.splitFields(words.wordAt(1));
        for (const std::string& name : materialFields(type, fields))
            names.push_back(name);
    }
    return names;
}

class BundledScene : public BundledShowGl, public ::testing::WithParamInterface<const char*> {};

TEST_P(BundledScene, BuildsItsObjectsWithNamedMaterialsAndDrawsAPicture)
{
    Scene scene;
    scene.activate();
    {
        // The inner block ends this capture as soon as the script is loaded, before the checks and
        // before the second capture further down.
        StdoutCapture echo;
        // The engine's loader gets a backslash path, while loadedNames opens the same script
        // through std::ifstream and so uses a forward slash.
        scene.loadScript(std::string("data\\") + GetParam());
    }
    // Unknown names would silently fall back to the first material.
    for (const std::string& name : loadedNames(std::string("data/") + GetParam()))
        EXPECT_NE(materialLibrary.lookup(name), nullptr) << name;
    int objects = 0;
    // A failed ASSERT inside this lambda leaves the lambda alone: the rest of that object's
    // materials are skipped, but the test goes on.
    scene.root.forEachObject([&](SceneObject* object) {
        ++objects;
        if (auto* model = dynamic_cast<const ModelObject*>(object)) {
            EXPECT_FALSE(model->model.isEmpty()) << object->name.value_or("?");
        }
        for (const Material* material : materialsOf(object)) {
            ASSERT_NE(material, nullptr) << object->name.value_or("?");
            EXPECT_TRUE(material->texture.hasPixels()) << object->name.value_or("?");
        }
    });
    EXPECT_GE(objects, 4);

    // A fixed step for all three frames, so the picture does not depend on how fast the test runs.
    clock.delta = 0.5;
    StdoutCapture debugLines;  // the torus knot's
    for (int frame = 0; frame < 3; ++frame) {
        // Syncs 0 to 8 are all fired before each update, so every frame is drawn with their
        // effects applied, and each sync is also repeated on a scene that has already had it.
        for (int sync = 0; sync < 9; ++sync)
            scene.runSync(sync);
        // Clears the previous picture, so the samples below come from the third frame alone.
        beginFrame();
        scene.update(clock);
        scene.draw(clock);
    }
    // Something was drawn: the picture is not one flat colour.
    std::set<uint32_t> colours;
    // Samples a grid of 6 rows (50 to 550) by 8 columns (50 to 750), 48 pixels in all.
    for (int y = 50; y < 600; y += 100) {
        for (int x = 50; x < 800; x += 100) {
            const Pixel p = pixelAt(x, y);
            // Packs the channels into separate bytes, so different colours never share a key: (1,
            // 2, 3) becomes 0x010203. Alpha is left out.
            colours.insert(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
        }
    }
    EXPECT_GT(colours.size(), 4u);
}

// Each script becomes a test of its own with a fresh fixture. The names carry no folder, because
// the test puts it in front.
INSTANTIATE_TEST_SUITE_P(Scripts, BundledScene,
                         ::testing::Values("boxes.ksc", "skyfog.ksc", "orbit.ksc", "tunnel.ksc",
                                           "flyby.ksc", "floor.ksc", "knot.ksc", "vball.ksc",
                                           "symbols.ksc", "models.ksc", "greetings.ksc"));

}  // namespace
