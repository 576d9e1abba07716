// The show's memory budget: scripts that ask for more objects or bytes than
// it holds, and models shared by the bytes they decode to.
#include <gtest/gtest.h>

#include <malloc.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/Md3Model.h"
#include "base/MemoryBudget.h"
#include "base/ReaderNotes.h"
#include "objects/ModelObject.h"
#include "procedural/ChessFloor.h"
#include "procedural/TorusKnot.h"
#include "script/Scene.h"
#include "support/Md3Bytes.h"
#include "support/SceneScripts.h"
#include "support/TestFiles.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's own count of the heap, which its malloc keeps instead
// of glibc's.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the program holds on the heap now.
size_t heapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

struct BufferCase {
    const char* title;
    std::function<SceneObject*()> make;
    uint64_t mostBytes;  // what one object of the type may hold
};

void PrintTo(const BufferCase& c, std::ostream* out)
{
    *out << c.title;
}

class ObjectBuffers : public ::testing::TestWithParam<BufferCase> {};

// The budget counts what each type says it allocates, so that must be what
// init() takes; a torus knot once kept a whole frame's text (868 KB) besides.
TEST_P(ObjectBuffers, InitTakesWhatTheTypeCountsAgainstTheBudget)
{
    std::unique_ptr<SceneObject> object(GetParam().make());
    const size_t before = heapBytes();
    object->init();
    const size_t taken = heapBytes() - before;
    EXPECT_LE(taken, object->bufferBytes());
    EXPECT_GE(taken, object->bufferBytes() * 9 / 10);
    EXPECT_LE(object->bufferBytes(), GetParam().mostBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Types, ObjectBuffers,
    ::testing::Values(BufferCase{"TorusKnot", [] { return new TorusKnot; }, 420 * 1024},
                      BufferCase{"ChessFloor", [] { return new ChessFloor; }, 400 * 1024}));

// Limits a few objects reach, above whatever other code of the test program
// still holds; the player's limits come back afterwards.
class BudgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        actionTarget = nullptr;
        scene.activate();
    }
    void TearDown() override
    {
        actionTarget = nullptr;
        showBudget.setLimits(MemoryBudget::playerBytes, MemoryBudget::playerObjects);
    }

    void allowMore(uint64_t bytes, uint32_t objects)
    {
        showBudget.setLimits(showBudget.heldBytes() + bytes, showBudget.heldObjects() + objects);
    }

    // Reads `text` as a scene script; returns what went to standard error.
    std::string readScript(const std::string& text)
    {
        QuietStdout quiet;
        StderrCapture errors;
        loadScriptText(scene, dir, text, "many.ksc");
        return errors.finish();
    }

    TempDir dir;
    Scene scene;
};

uint64_t knotBytes()
{
    return TorusKnot().bufferBytes();
}

// `count` blocks of `type` named o0, o1, ..., each moved along x by its
// number, and then a point "tail" after them.
std::string blocks(const std::string& type, int count)
{
    std::string text = "on load\n";
    for (int i = 0; i < count; ++i)
        text += "new " + type + " o" + std::to_string(i) + "\nposition " + std::to_string(i) +
                " 0 0\nend new\n";
    return text + "new point tail\nend new\n";
}

struct OverBudgetCase {
    const char* title;
    std::string type;
    int blocks;
    uint64_t bytes;    // allowed above what is held
    uint32_t objects;  // allowed above what is held
    int made;          // of the blocks
    bool tailMade;
    bool pastObjectCount;  // the count, not the bytes, refuses the rest
};

// What standard error says for the limits in force.
std::string refusalLine(const std::string& path, bool pastObjectCount)
{
    const std::string reason =
        pastObjectCount ? "more than " + std::to_string(showBudget.maxObjects()) + " objects"
                        : "objects and models past " + std::to_string(showBudget.maxBytes()) + " bytes";
    return path + ": " + reason + "; its objects past that are not made\n";
}

void PrintTo(const OverBudgetCase& c, std::ostream* out)
{
    *out << c.title;
}

class OverBudget : public BudgetTest, public ::testing::WithParamInterface<OverBudgetCase> {};

TEST_P(OverBudget, MakesWhatFitsSaysSoOnceAndTheSceneStillRuns)
{
    const OverBudgetCase& c = GetParam();
    allowMore(c.bytes, c.objects);
    const uint64_t byteLimit = showBudget.maxBytes();
    const uint32_t objectLimit = showBudget.maxObjects();

    const std::string errors = readScript(blocks(c.type, c.blocks));

    EXPECT_LE(showBudget.heldBytes(), byteLimit);
    EXPECT_LE(showBudget.heldObjects(), objectLimit);
    EXPECT_EQ(errors, refusalLine(dir.path() + "/many.ksc", c.pastObjectCount));
    for (int i = 0; i < c.blocks; ++i)
        EXPECT_EQ(scene.root.findObject("o" + std::to_string(i)) != scene.root.rootCamera,
                  i < c.made)
            << i;
    // Each refused block closed again: "tail" stands at the top, not below the camera.
    EXPECT_EQ(countDescendants(*scene.root.rootCamera), c.made + (c.tailMade ? 1 : 0));
    if (c.tailMade) {
        EXPECT_EQ(topLevel(scene, c.made), scene.root.findObject("tail"));
    }
    // The refused blocks' lines moved the camera instead, the last one last.
    EXPECT_FLOAT_EQ(scene.root.rootCamera->position.x, float(c.blocks - 1));

    QuietStdout quiet;
    FrameClock clock;
    clock.startAt(0.0);
    clock.tickAt(0.02);
    scene.root.rootCamera->updateTree(clock);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, OverBudget,
    ::testing::Values(
        OverBudgetCase{"ObjectCap", "point", 9, 0, 5, 5, false, true},
        OverBudgetCase{"ByteBudget", "torusknot", 6, 3 * knotBytes() + 1000, 100, 3, true, false}));

TEST_F(BudgetTest, ObjectsGiveTheirShareBackWhenAReloadReplacesThem)
{
    allowMore(3 * knotBytes(), 100);
    const uint64_t heldBefore = showBudget.heldBytes();
    const uint32_t objectsBefore = showBudget.heldObjects();
    for (int reload = 0; reload < 3; ++reload) {
        EXPECT_EQ(readScript(blocks("torusknot", 3)), "") << reload;
        EXPECT_EQ(showBudget.heldBytes(), heldBefore + 3 * knotBytes());
        EXPECT_EQ(showBudget.heldObjects(), objectsBefore + 4);
    }
    readScript("");
    EXPECT_EQ(showBudget.heldBytes(), heldBefore);
    EXPECT_EQ(showBudget.heldObjects(), objectsBefore);
}

TEST_F(BudgetTest, TheScriptCheckerNotesARefusedNewAtItsLine)
{
    allowMore(0, 1);
    ReaderNotes notes;
    {
        const ReaderNotesScope noting(notes);
        readScript("on load\nnew point kept\nend new\nnew cube refused\nend new\n");
    }
    ASSERT_EQ(notes.notes().size(), 1u);
    EXPECT_EQ(notes.notes()[0].line, 4);
    EXPECT_EQ(notes.notes()[0].message,
              "more than " + std::to_string(showBudget.maxObjects()) +
                  " objects in the show: no object is made, and the lines of its block act on "
                  "the scene's camera");
}

// A model file of `frames` key frames whose one surface has the given
// triangles over four vertices.
std::string modelBytes(int32_t frames, std::vector<std::array<int32_t, 3>> triangles)
{
    Md3TestSurface surface;
    surface.frameCount = frames;
    surface.texCoords.assign(4, {0.5f, 0.5f});
    for (int32_t frame = 0; frame < frames; ++frame)
        for (int16_t corner = 0; corner < 4; ++corner)
            surface.positions.push_back({int16_t(64 * corner), int16_t(frame), 0});
    surface.normals.assign(surface.positions.size(), {0, 0});
    surface.triangles = std::move(triangles);
    return md3File(frames, 0, {surface});
}

TEST_F(BudgetTest, ModelsOfTheSameBytesShareOneMeshAndAChangedFileGetsItsOwn)
{
    const std::string path = dir.write("model.md3", modelBytes(3, {{0, 1, 2}}));
    std::vector<std::unique_ptr<ModelObject>> objects;
    const uint64_t heldBefore = showBudget.heldBytes();
    for (int i = 0; i < 20; ++i) {
        objects.push_back(std::make_unique<ModelObject>());
        objects.back()->load(path);
        objects.back()->model.advance(0.01 * i);  // each plays on its own
    }
    const uint64_t oneMesh = showBudget.heldBytes() - heldBefore;
    EXPECT_GT(oneMesh, 0u);
    for (const auto& object : objects) {
        EXPECT_TRUE(object->model.sharesMeshWith(objects[0]->model));
        EXPECT_EQ(object->model.surfaces()[0].triangles.size(), 1u);
    }
    EXPECT_NE(objects[1]->model.frameFraction, objects[2]->model.frameFraction);

    dir.write("model.md3", modelBytes(3, {{0, 1, 2}, {1, 2, 3}}));
    ModelObject changed;
    changed.load(path);
    EXPECT_FALSE(changed.model.sharesMeshWith(objects[0]->model));
    EXPECT_EQ(changed.model.surfaces()[0].triangles.size(), 2u);
    EXPECT_GT(showBudget.heldBytes(), heldBefore + oneMesh);

    changed.model.release();
    objects.clear();
    EXPECT_EQ(showBudget.heldBytes(), heldBefore);  // the last holder gave it back
}

TEST_F(BudgetTest, AModelPastTheBudgetLoadsNothingAndSaysSoOnce)
{
    const std::string path = dir.write("big.md3", modelBytes(40, {{0, 1, 2}}));
    allowMore(1000, 10);
    ModelObject first;
    ModelObject second;
    StderrCapture errors;
    first.load(path);
    second.load(path);
    EXPECT_EQ(errors.finish(), path + ": objects and models past " +
                                   std::to_string(showBudget.maxBytes()) +
                                   " bytes; the model is not loaded\n");
    EXPECT_TRUE(first.model.isEmpty());
    EXPECT_TRUE(second.model.isEmpty());
    EXPECT_LE(showBudget.heldBytes(), showBudget.maxBytes());
    first.model.draw();  // draws nothing, so needs no GL
}

}  // namespace
