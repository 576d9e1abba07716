// The MD3 reader on tiny files written field by field, its normal table,
// frame blending and frame stepping, and its refusal of damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "assets/Md3Model.h"
#include "support/Md3Bytes.h"
#include "support/TestFiles.h"

namespace {

// A triangle whose vertex 0 moves from (64, 0, 0) to (128, -64, 32) stored
// units between the two key frames, and whose first normal turns from
// (0, 0, 1) to (sin 64k, 0, cos 64k).
Md3TestSurface movingTriangle()
{
    Md3TestSurface surface;
    surface.frameCount = 2;
    surface.texCoords = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 1.0f}};
    // Entries run frame by frame: the first three are the vertices of frame 0, the last three
    // those of frame 1, so vertex(1, 0) is the fourth. Stored units are 64 to one model unit, so
    // 64 reads as 1.0 and 128 as 2.0.
    surface.positions = {{64, 0, 0}, {0, 64, 0}, {0, 0, 64},
                         {128, -64, 32}, {0, 64, 0}, {0, 0, -64}};
    // Same order as the positions. The pair {64, 0} in fourth place is vertex 0 of frame 1, the
    // turned normal that the blend cases expect.
    surface.normals = {{0, 0}, {0, 0}, {0, 0}, {64, 0}, {0, 0}, {128, 0}};
    surface.triangles = {{0, 1, 2}};
    return surface;
}

// One frame with uneven values, and a triangle listed backwards as 2, 1, 0, so that a swapped
// coordinate, index or normal byte shows up in the load test. In a model of two frames its single
// frame makes the file invalid, which the prefix test uses.
Md3TestSurface stillTriangle()
{
    Md3TestSurface surface;
    surface.frameCount = 1;
    surface.texCoords = {{0.25f, 0.75f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    surface.positions = {{-32, 16, 8}, {0, 64, 0}, {0, 0, 64}};
    surface.normals = {{0, 0}, {10, 20}, {30, 40}};
    surface.triangles = {{2, 1, 0}};
    return surface;
}

// Two key frames, one tag, one surface.
std::string twoFrameModel()
{
    return md3File(2, 1, {movingTriangle()});
}

// Gives each test its own directory and a loader that goes through a real file, as loadFile takes
// a path and not bytes.
class Md3File : public ::testing::Test {
protected:
    int load(Md3Model& model, const std::string& bytes)
    {
        // The file name is the same for every call, so a later load in one test replaces the
        // earlier file on disk. The caller checks the returned status, because refusals are
        // expected results here.
        return model.loadFile(dir.write("model.md3", bytes));
    }

    TempDir dir;
};

TEST_F(Md3File, OneFrameModelLoadsItsArraysAndStaysOnFrameZero)
{
    Md3Model model;
    // The pair is chosen before any file is loaded; the checks after the load show that it still
    // ends up inside the one-frame range.
    model.setFrame(0, 1, 0.0f);
    ASSERT_EQ(load(model, md3File(1, 0, {stillTriangle()})), Md3Model::loaded);
    ASSERT_EQ(model.surfaces().size(), 1u);
    const Md3Surface& surface = model.surfaces()[0];
    EXPECT_EQ(surface.frameCount, 1);
    EXPECT_EQ(surface.vertexCount, 3);
    ASSERT_EQ(surface.triangles.size(), 1u);
    EXPECT_EQ(surface.triangles[0].index[0], 2);
    EXPECT_EQ(surface.triangles[0].index[2], 0);
    EXPECT_FLOAT_EQ(surface.texCoords[0].s, 0.25f);
    EXPECT_FLOAT_EQ(surface.texCoords[0].t, 0.75f);
    EXPECT_EQ(surface.vertex(0, 0).x, -32);
    EXPECT_EQ(surface.vertex(0, 0).y, 16);
    EXPECT_EQ(surface.vertex(0, 2).normalA, 30);
    EXPECT_EQ(surface.vertex(0, 2).normalB, 40);
    EXPECT_EQ(std::string(model.header.magic, 4), "IDP3");
    EXPECT_EQ(model.header.frameCount, 1);

    EXPECT_EQ(model.lastFrame, 0);
    // The pair (0, 1) has no frame 1 here: it wraps to 0 like a step would.
    EXPECT_EQ(model.nextFrame, 0);
    // At 25 frames per second this is 2506.25 frames, so both indices step thousands of times and
    // must wrap to 0 on every step.
    model.advance(100.25);
    EXPECT_EQ(model.currentFrame, 0);
    EXPECT_EQ(model.nextFrame, 0);
}

struct BlendCase {
    float fraction;
    float position[3];  // vertex 0, model units
    float normal[3];    // vertex 0
};

// Joins the file fixture with WithParamInterface and not TestWithParam, since the latter would
// bring in ::testing::Test a second time.
class Md3Blend : public Md3File, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(Md3Blend, GivesFrameAAtZeroFrameBAtOneAndTheMidpointBetween)
{
    Md3Model model;
    ASSERT_EQ(load(model, twoFrameModel()), Md3Model::loaded);
    const Md3Surface& surface = model.surfaces()[0];
    const Md3BlendedVertex drawn =
        blendVertex(surface.vertex(0, 0), surface.vertex(1, 0), GetParam().fraction);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_FLOAT_EQ(drawn.position[axis], GetParam().position[axis]) << axis;
        // The expected normals are rounded to five decimals, hence a tolerance here, while the
        // positions are exact multiples of 1/64.
        EXPECT_NEAR(drawn.normal[axis], GetParam().normal[axis], 1e-5) << axis;
    }
}

// At one half, x is (64 + 128) / 2 / 64 = 1.5 and y is -32 / 64 = -0.5. The normal is the plain
// average of both ends, (1 - 0.00616) / 2 = 0.49692 for z, and is not brought back to length 1.
INSTANTIATE_TEST_SUITE_P(Fractions, Md3Blend, ::testing::Values(
    BlendCase{0.0f, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    BlendCase{0.5f, {1.5f, -0.5f, 0.25f}, {0.49999f, 0.0f, 0.49692f}},
    BlendCase{1.0f, {2.0f, -1.0f, 0.5f}, {0.99998f, 0.0f, -0.00616f}}));

struct NormalCase {
    int a, b;
    float x, y, z;
};

class Md3Normal : public ::testing::TestWithParam<NormalCase> {};

TEST_P(Md3Normal, TableHoldsTheDecodedAngles)
{
    // Nothing reads this object. It is constructed ahead of the lookup because the test relies on
    // that to have the table filled.
    Md3Model fillsTheTable;
    const float* entry = md3NormalTable[GetParam().a][GetParam().b];
    EXPECT_NEAR(entry[0], GetParam().x, 1e-5);
    EXPECT_NEAR(entry[1], GetParam().y, 1e-5);
    EXPECT_NEAR(entry[2], GetParam().z, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Entries, Md3Normal, ::testing::Values(
    NormalCase{0, 0, 0.0f, 0.0f, 1.0f},
    NormalCase{64, 0, 0.99998f, 0.0f, -0.00616f},
    NormalCase{128, 0, -0.01232f, 0.0f, -0.99992f},
    NormalCase{64, 64, -0.00616f, 0.99996f, -0.00616f},
    NormalCase{255, 255, 0.0f, 0.0f, 1.0f}));

// The first four values go in, the last three are what the model must hold afterwards. lastFrame
// is the highest frame index, one less than the number of frames.
struct StepCase {
    const char* title;
    int32_t lastFrame;
    int32_t a, b;
    float x;
    int32_t storedA, storedB;
    float storedX;
};

class Md3SetFrame : public ::testing::TestWithParam<StepCase> {};

TEST_P(Md3SetFrame, StepsBothFramesByEveryWholeStepAndWraps)
{
    const StepCase& c = GetParam();
    Md3Model model;
    // Set by hand so that no file is needed, and before setFrame, whose wrapping depends on it.
    model.lastFrame = c.lastFrame;
    model.setFrame(c.a, c.b, c.x);
    EXPECT_EQ(model.currentFrame, c.storedA);
    EXPECT_EQ(model.nextFrame, c.storedB);
    EXPECT_FLOAT_EQ(model.frameFraction, c.storedX);
}

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinite = std::numeric_limits<float>::infinity();

// Whole steps are taken off while the fraction is above 1, so 2.5 moves the pair (3, 4) twice, to
// (4, 0) and then (0, 1), and leaves 0.5. A fraction of exactly 1 stays, which is why 3.0 gives
// two steps and 1.0. Negative, infinite and NaN fractions become 0 without a step. The huge value
// is 2 to the 40th: a float of that size does not change when 1 is subtracted, so a plain
// countdown would not end. An index past the last goes to 0 on its first step: 7, 0, 1.
INSTANTIATE_TEST_SUITE_P(Pairs, Md3SetFrame, ::testing::Values(
    StepCase{"within_one", 4, 1, 2, 0.75f, 1, 2, 0.75f},
    StepCase{"exactly_one_stays", 4, 1, 2, 1.0f, 1, 2, 1.0f},
    StepCase{"two_steps_wrap", 4, 3, 4, 2.5f, 0, 1, 0.5f},
    StepCase{"just_over_one", 4, 4, 0, 1.25f, 0, 1, 0.25f},
    StepCase{"whole_number_keeps_one", 4, 0, 1, 3.0f, 2, 3, 1.0f},
    StepCase{"negative", 4, 2, 3, -0.1f, 2, 3, 0.0f},
    StepCase{"not_a_number", 4, 2, 3, notANumber, 2, 3, 0.0f},
    StepCase{"infinite", 4, 2, 3, infinite, 2, 3, 0.0f},
    StepCase{"huge_ends_at_once", 4, 0, 1, 1099511627776.0f, 0, 1, 1.0f},
    StepCase{"single_frame", 0, 0, 0, 7.5f, 0, 0, 0.5f},
    StepCase{"past_last_wraps_first", 2, 7, 1, 2.5f, 1, 0, 0.5f}),
    [](const auto& tested) { return std::string(tested.param.title); });

TEST_F(Md3File, AdvanceMovesByRateTimesDelta)
{
    Md3Model model;
    ASSERT_EQ(load(model, md3File(2, 0, {movingTriangle()})), Md3Model::loaded);
    model.setFrame(0, 1, 0.0f);
    model.advance(0.02);  // 25 per second: half a frame
    EXPECT_EQ(model.currentFrame, 0);
    EXPECT_FLOAT_EQ(model.frameFraction, 0.5f);
    model.advance(0.04);  // one more frame
    // 0.5 + 25 * 0.04 = 1.5, so one step is taken and 0.5 is left; frame 1 is the last, so the
    // next one is 0 again.
    EXPECT_EQ(model.currentFrame, 1);
    EXPECT_EQ(model.nextFrame, 0);
    EXPECT_NEAR(model.frameFraction, 0.5f, 1e-6);
    // Still fits a 32-bit integer, yet the product with the time below is far too large for a
    // float.
    model.framesPerSecond = 2000000000;
    model.advance(1e300);  // beyond the float range: refused, not looped over
    EXPECT_EQ(model.frameFraction, 0.0f);
}

// isEmpty() is true both here and after a refusal, so only the returned status tells the two
// apart. lastFrame still follows the header: three frames give 2.
TEST_F(Md3File, TagsWithoutSurfacesAreAValidModelThatDrawsNothing)
{
    Md3Model model;
    EXPECT_EQ(load(model, md3File(3, 2, {})), Md3Model::loaded);
    EXPECT_TRUE(model.isEmpty());
    EXPECT_EQ(model.lastFrame, 2);
}

// The second model has fewer surfaces and frames than the first, so anything left over from the
// first load would show in the counts.
TEST_F(Md3File, SecondLoadReplacesAndReleaseEmpties)
{
    Md3Model model;
    ASSERT_EQ(load(model, md3File(2, 0, {movingTriangle(), movingTriangle()})), Md3Model::loaded);
    EXPECT_EQ(model.surfaces().size(), 2u);
    EXPECT_EQ(model.lastFrame, 1);
    ASSERT_EQ(load(model, md3File(1, 0, {stillTriangle()})), Md3Model::loaded);
    EXPECT_EQ(model.surfaces().size(), 1u);
    EXPECT_EQ(model.lastFrame, 0);
    model.release();
    EXPECT_TRUE(model.isEmpty());
    EXPECT_EQ(model.lastFrame, 0);
}

TEST_F(Md3File, MissingFileLeavesTheModelAsItWas)
{
    Md3Model model;
    ASSERT_EQ(load(model, md3File(1, 0, {stillTriangle()})), Md3Model::loaded);
    EXPECT_EQ(model.loadFile(dir.path() + "/absent.md3"), Md3Model::cannotOpen);
    EXPECT_EQ(model.loadFile(""), Md3Model::cannotOpen);
    EXPECT_EQ(model.surfaces().size(), 1u);
}

TEST_F(Md3File, EveryShorterPrefixOfAValidFileIsRefused)
{
    const std::string whole = md3File(2, 1, {movingTriangle(), stillTriangle()});
    // The second surface has one frame where the model has two.
    const std::string valid = md3File(2, 1, {movingTriangle(), movingTriangle()});
    Md3Model model;
    EXPECT_EQ(load(model, whole), Md3Model::notAModel);
    // The loop needs a loaded model to start from and does not load it again, so once a prefix has
    // emptied the model it stays empty.
    ASSERT_EQ(load(model, valid), Md3Model::loaded);
    for (size_t length = 0; length < valid.size(); ++length) {
        ASSERT_EQ(load(model, valid.substr(0, length)), Md3Model::notAModel) << length;
        // Prefixes of 0 to 107 bytes lack a whole header and are refused before the model is
        // touched. From 108 bytes on the header can be read, and the refusal must leave the model
        // empty.
        EXPECT_TRUE(model.isEmpty() || length < 108) << length;  // a header alone keeps it
    }
}

// One field of a valid file (twoFrameModel) damaged per row.
struct DamageCase {
    const char* title;
    std::function<void(std::string&)> damage;
    bool keepsEarlierModel;  // refused on the header alone
};

// GoogleTest finds this overload by the type of the parameter and prints the title; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.title;
}

// The arguments repeat the frame and tag counts of twoFrameModel(), and must change with them, or
// the surface rows would damage other bytes.
constexpr size_t firstSurfaceAt = md3Offsets::firstSurface(2, 1);

std::function<void(std::string&)> field(size_t offset, int32_t value)
{
    // Captures by value, because the closure runs inside the test, long after this call has
    // returned.
    return [=](std::string& bytes) { putInt32(bytes, offset, value); };
}

// Here the offset counts from the start of the first surface, not of the file.
std::function<void(std::string&)> surfaceField(size_t offset, int32_t value)
{
    return field(firstSurfaceAt + offset, value);
}

std::function<void(std::string&)> cutTo(size_t length)
{
    return [=](std::string& bytes) { bytes.resize(length); };
}

class Md3Damaged : public Md3File, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(Md3Damaged, IsRefusedWithoutReadingOutsideTheFile)
{
    Md3Model model;
    // A sound model is in place first, so that the test can tell a refusal that keeps it from one
    // that empties it.
    ASSERT_EQ(load(model, md3File(1, 0, {stillTriangle()})), Md3Model::loaded);
    std::string bytes = twoFrameModel();
    GetParam().damage(bytes);
    EXPECT_EQ(load(model, bytes), Md3Model::notAModel);
    if (GetParam().keepsEarlierModel) {
        EXPECT_EQ(model.surfaces().size(), 1u);
    } else {
        EXPECT_TRUE(model.isEmpty());
        EXPECT_EQ(model.lastFrame, 0);
    }
    model.drawFrames(0, 1, 0.5f);  // draws nothing, so needs no GL
}

using namespace md3Offsets;

// The rows marked true fail on length, magic or version, before the earlier model is dropped. In
// the others those three pass and a count, offset or index is wrong. The surface takes 108 bytes
// of header, 12 of triangles, 24 of texture coordinates and 2 * 3 * 8 = 48 of vertices, 192 in
// all, so an end of 193 lies one byte past the file and vertices at 150 would run to 198. Index 3
// is the first one out of range for three vertices.
INSTANTIATE_TEST_SUITE_P(Fields, Md3Damaged, ::testing::Values(
    DamageCase{"magic", [](std::string& b) { b[3] = '4'; }, true},
    DamageCase{"magic_case", [](std::string& b) { b[0] = 'i'; }, true},
    DamageCase{"version_14", field(version, 14), true},
    DamageCase{"version_16", field(version, 16), true},
    DamageCase{"empty", cutTo(0), true},
    DamageCase{"header_cut", cutTo(107), true},
    DamageCase{"frame_count_zero", field(frameCount, 0), false},
    DamageCase{"frame_count_negative", field(frameCount, -1), false},
    DamageCase{"frames_past_end", field(frameCount, 1000), false},
    DamageCase{"tag_count_negative", field(tagCount, -1), false},
    DamageCase{"tags_past_end", field(tagCount, 50), false},
    DamageCase{"frames_times_tags_overflow", [](std::string& b) {
        // The product is 2 to the 60th, which comes out as 0 in 32 bits, as does this many frames
        // of 56 bytes. Sizes computed that way would seem to fit.
        putInt32(b, frameCount, 0x40000000);
        putInt32(b, tagCount, 0x40000000);
    }, false},
    DamageCase{"tags_times_size_overflow", [](std::string& b) {
        // With one frame the tag total stays 0x7FFFFFFF; times 112 bytes per tag it wraps to -112
        // in 32 bits, which would pass a simple check against the file's end.
        putInt32(b, frameCount, 1);
        putInt32(b, tagCount, 0x7FFFFFFF);
    }, false},
    DamageCase{"surface_count_negative", field(surfaceCount, -1), false},
    DamageCase{"surface_count_huge", field(surfaceCount, 0x7FFFFFFF), false},
    DamageCase{"second_surface_past_end", field(surfaceCount, 2), false},
    DamageCase{"surface_header_cut", cutTo(firstSurfaceAt + 100), false},
    DamageCase{"surface_frames_fewer", surfaceField(surfaceFrameCount, 1), false},
    DamageCase{"surface_frames_more", surfaceField(surfaceFrameCount, 3), false},
    DamageCase{"vertex_count_negative", surfaceField(surfaceVertexCount, -1), false},
    DamageCase{"vertex_count_huge", surfaceField(surfaceVertexCount, 0x7FFFFFFF), false},
    DamageCase{"vertex_count_past_surface", surfaceField(surfaceVertexCount, 4), false},
    DamageCase{"triangle_count_negative", surfaceField(surfaceTriangleCount, -1), false},
    DamageCase{"triangle_count_huge", surfaceField(surfaceTriangleCount, 0x7FFFFFFF), false},
    DamageCase{"triangles_offset_negative", surfaceField(surfaceTriangles, -12), false},
    DamageCase{"triangles_offset_past_end", surfaceField(surfaceTriangles, 0x7FFFFFF0), false},
    DamageCase{"tex_coords_offset_past_end", surfaceField(surfaceTexCoords, 190), false},
    DamageCase{"vertices_offset_negative", surfaceField(surfaceVertices, -8), false},
    DamageCase{"vertices_offset_past_end", surfaceField(surfaceVertices, 150), false},
    DamageCase{"surface_end_zero", surfaceField(surfaceEnd, 0), false},
    DamageCase{"surface_end_inside_header", surfaceField(surfaceEnd, 107), false},
    DamageCase{"surface_end_before_arrays", surfaceField(surfaceEnd, 150), false},
    DamageCase{"surface_end_past_file", surfaceField(surfaceEnd, 193), false},
    DamageCase{"triangle_index_negative", surfaceField(surfaceHeaderSize, -1), false},
    DamageCase{"triangle_index_at_vertex_count", surfaceField(surfaceHeaderSize + 8, 3), false},
    DamageCase{"triangle_index_huge", surfaceField(surfaceHeaderSize + 4, 0x7FFFFFFF), false}),
    [](const auto& tested) { return std::string(tested.param.title); });

}  // namespace
