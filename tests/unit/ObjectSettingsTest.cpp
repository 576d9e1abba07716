// Settings of the object types that need no GL context: the
// factory keywords, defaults, "load" arguments, "sync" and "update".
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "assets/FontTextures.h"
#include "assets/Material.h"
#include "objects/Background.h"
#include "objects/Cube.h"
#include "objects/Fog.h"
#include "objects/Foreground.h"
#include "objects/InvertedCube.h"
#include "objects/ModelObject.h"
#include "objects/Point.h"
#include "objects/Skybox.h"
#include "objects/Square.h"
#include "objects/TextObject.h"
#include "procedural/ChessFloor.h"
#include "procedural/Symbols.h"
#include "procedural/TorusKnot.h"
#include "procedural/VectorBall.h"
#include "scene/SceneRoot.h"
#include "script/ObjectFactory.h"
#include "support/Md3Bytes.h"
#include "support/TestFiles.h"
#include "support/TestMaterials.h"

namespace {

// Pairs a script keyword with a test of the object's dynamic type, as the factory hands back a
// plain SceneObject pointer.
struct KeywordCase {
    const char* keyword;
    std::function<bool(SceneObject*)> isExpectedType;
};

// Builds the type test for one row. dynamic_cast also accepts classes derived from T, so a row
// proves "is a T", not "is exactly a T".
template <typename T>
std::function<bool(SceneObject*)> isA()
{
    return [](SceneObject* object) { return dynamic_cast<T*>(object) != nullptr; };
}

class FactoryKeyword : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(FactoryKeyword, MakesANamedObjectOfItsType)
{
    SceneRoot root;
    // Must come before createObject, which answers with activeCamera when it makes nothing.
    root.activate();
    // The object is not added to the root, so the test owns it and deletes it.
    std::unique_ptr<SceneObject> object(createObject(GetParam().keyword, "thing"));
    // Checked first and fatally: for an unknown keyword the result would be the camera, and the
    // type and name checks would be about the wrong object.
    ASSERT_NE(object.get(), activeCamera);
    EXPECT_TRUE(GetParam().isExpectedType(object.get()));
    EXPECT_EQ(object->name, "thing");
}

INSTANTIATE_TEST_SUITE_P(Keywords, FactoryKeyword, ::testing::Values(
    KeywordCase{"cube", isA<Cube>()},
    KeywordCase{"point", isA<Point>()},
    KeywordCase{"invcube", isA<InvertedCube>()},
    KeywordCase{"background", isA<Background>()},
    KeywordCase{"foreground", isA<Foreground>()},
    KeywordCase{"fog", isA<Fog>()},
    KeywordCase{"skybox", isA<Skybox>()},
    KeywordCase{"square", isA<Square>()},
    KeywordCase{"vball", isA<VectorBall>()},
    KeywordCase{"chessfloor", isA<ChessFloor>()},
    KeywordCase{"torusknot", isA<TorusKnot>()},
    KeywordCase{"symbols", isA<Symbols>()},
    KeywordCase{"stdmodel", isA<ModelObject>()},
    KeywordCase{"text", isA<TextObject>()}),
    [](const auto& tested) { return std::string(tested.param.keyword); });

// Keywords are case-sensitive. The refused call returns the active camera and must not give it the
// requested name, so it is still "Camera" and not "x".
TEST(FactoryKeyword, CapitalisedKeywordMakesNothing)
{
    SceneRoot root;
    root.activate();
    EXPECT_EQ(createObject("Cube", "x"), activeCamera);
    EXPECT_EQ(activeCamera->name, "Camera");
}

// A library of "first", "clouds" and "blue", built by hand: no texture is
// uploaded, so nothing here needs GL.
class WithLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The names go in before any object is added, since objects look up their default
        // material, such as "clouds", when they join the root.
        nameLibrary({"first", "clouds", "blue", "top"});
        root.activate();
    }

    // The library is global, so its names would otherwise reach later tests in the same program.
    void TearDown() override { materialLibrary.clear(); }

    static Material* named(const char* name) { return materialLibrary.lookup(name); }

    SceneRoot root;
};

TEST_F(WithLibrary, BoxesStartInFrontOfTheCameraWithClouds)
{
    // The casts give both elements one type, which the loop needs to deduce the type of the braced
    // list.
    for (BoxObject* box : {static_cast<BoxObject*>(new Cube), static_cast<BoxObject*>(new InvertedCube)}) {
        root.addObject(box);
        EXPECT_EQ(box->material, named("clouds"));
        EXPECT_FLOAT_EQ(box->position.x, 0.0f);
        EXPECT_FLOAT_EQ(box->position.z, -3.0f);
        EXPECT_TRUE(box->rotating);
    }
}

// 1 switches to blue, a following 2 leaves it blue, and 0 brings back the clouds.
TEST_F(WithLibrary, BoxSyncSwitchesBetweenBlueAndClouds)
{
    auto* cube = new Cube;
    root.addObject(cube);
    cube->sync(1);
    EXPECT_EQ(cube->material, named("blue"));
    cube->sync(2);
    EXPECT_EQ(cube->material, named("blue"));
    cube->sync(0);
    EXPECT_EQ(cube->material, named("clouds"));
}

TEST_F(WithLibrary, BoxAndSquareLoadTakeTheWholeArgumentAsTheName)
{
    auto* cube = new Cube;
    auto* square = new Square;
    root.addObject(cube);
    root.addObject(square);
    EXPECT_EQ(square->material, named("clouds"));
    cube->load("blue");
    EXPECT_EQ(cube->material, named("blue"));
    cube->load("blue,top");
    EXPECT_EQ(cube->material, &materialLibrary);
    square->load("top");
    EXPECT_EQ(square->material, named("top"));
    // Unlike the boxes, a square keeps its loaded material on a sync.
    square->sync(1);
    EXPECT_EQ(square->material, named("top"));
}

// In contrast to boxes, layers split the argument at commas and trim the blanks, so " blue , top"
// means "blue" and the second field is ignored. An unknown name still gives &materialLibrary and
// not null.
TEST_F(WithLibrary, LayersHaveNoMaterialUntilLoadedAndUseTheFirstField)
{
    auto* background = new Background;
    auto* foreground = new Foreground;
    root.addObject(background);
    root.addObject(foreground);
    EXPECT_EQ(background->material, nullptr);
    EXPECT_EQ(foreground->material, nullptr);
    background->load(" blue , top");
    foreground->load("nothing");
    EXPECT_EQ(background->material, named("blue"));
    EXPECT_EQ(foreground->material, &materialLibrary);
}

// The first field is for the walls, the second for the top. With a single field the top keeps what
// it had, so after "blue" it still shows the clouds.
TEST_F(WithLibrary, SkyboxLoadsWallsAndOptionallyTheTop)
{
    auto* sky = new Skybox;
    root.addObject(sky);
    EXPECT_EQ(sky->material, named("clouds"));
    EXPECT_EQ(sky->topMaterial, named("clouds"));
    sky->load("blue");
    EXPECT_EQ(sky->material, named("blue"));
    EXPECT_EQ(sky->topMaterial, named("clouds"));
    sky->load("clouds,top");
    EXPECT_EQ(sky->material, named("clouds"));
    EXPECT_EQ(sky->topMaterial, named("top"));
}

// The sky copies the camera's position on update, so the viewer stays at its centre. Once disabled
// it keeps the last copy: x stays 3 although the camera has gone to -1.
TEST_F(WithLibrary, SkyboxFollowsTheActiveCameraWhileEnabled)
{
    auto* sky = new Skybox;
    root.addObject(sky);
    root.rootCamera->position = Vector3{3.0f, 4.0f, 5.0f};
    root.update(FrameClock{});
    EXPECT_FLOAT_EQ(sky->position.x, 3.0f);
    EXPECT_FLOAT_EQ(sky->position.z, 5.0f);
    sky->enabled = false;
    root.rootCamera->position = Vector3{-1.0f, 0.0f, 0.0f};
    root.update(FrameClock{});
    EXPECT_FLOAT_EQ(sky->position.x, 3.0f);
}

// The argument and the state expected after it. Of the seven numbers in an argument the first is
// red, and the fifth to seventh are density, start and end.
struct FogCase {
    const char* argument;
    uint8_t fogOn;
    float red, density, start, end;
};

class FogLoad : public ::testing::TestWithParam<FogCase> {};

// Each case starts from a fog switched off with colour red 0.25.
TEST_P(FogLoad, ReadsEndOrStartAndSevenNumbers)
{
    Fog fog;
    fog.init();
    // init() leaves the fog on and white, so both are changed here to make visible whether load()
    // wrote them: a red of 0.25 afterwards means that no colour was read.
    fog.fogOn = 0;
    fog.fogColor[0] = 0.25f;
    fog.load(GetParam().argument);
    EXPECT_EQ(fog.fogOn, GetParam().fogOn);
    EXPECT_FLOAT_EQ(fog.fogColor[0], GetParam().red);
    EXPECT_FLOAT_EQ(fog.fogDensity, GetParam().density);
    EXPECT_FLOAT_EQ(fog.fogStart, GetParam().start);
    EXPECT_FLOAT_EQ(fog.fogEnd, GetParam().end);
}

// Nothing is stored unless all seven numbers are there, so "start" with three changes nothing and
// does not even switch the fog on. With all seven, "start" switches it on and another first word
// leaves the switch alone while the numbers still count. Blanks around a number, exponents such as
// .5e-1, an unreadable field among the others and an extra eighth one are accepted.
INSTANTIATE_TEST_SUITE_P(Arguments, FogLoad, ::testing::Values(
    FogCase{"start,0.5,0.5,0.6,1,0.02,0,100", 1, 0.5f, 0.02f, 0, 100},
    FogCase{"start,0.5,0.5,0.6", 0, 0.25f, 0, 0, 0},
    FogCase{"other,0.1,0,0,1,0.3,2,9", 0, 0.1f, 0.3f, 2, 9},
    FogCase{"start, 0.7 ,x,0,1,.5e-1,1,2,extra", 1, 0.7f, 0.05f, 1, 2},
    FogCase{"end", 0, 0.25f, 0, 0, 0},
    FogCase{"end,1,1,1,1,1,1,1", 0, 1, 1, 1, 1},
    FogCase{"", 0, 0.25f, 0, 0, 0}));

TEST(Fog, StartsSwitchedOnAndWhiteWithNoDensity)
{
    Fog fog;
    fog.init();
    EXPECT_EQ(fog.fogOn, 1);
    for (float component : fog.fogColor)
        EXPECT_FLOAT_EQ(component, 1.0f);
    EXPECT_FLOAT_EQ(fog.fogDensity, 0.0f);
}

// A triangle model with `frames` key frames, written to `dir`.
std::string modelFile(const TempDir& dir, int32_t frames)
{
    Md3TestSurface surface;
    surface.frameCount = frames;
    surface.texCoords = {{0, 0}, {1, 0}, {0, 1}};
    // Positions and normals grow together, frame by frame, which is the order md3File gets them in
    // elsewhere. The frame number goes into y, so no two frames are alike.
    for (int32_t frame = 0; frame < frames; ++frame) {
        for (int16_t corner = 0; corner < 3; ++corner) {
            surface.positions.push_back({int16_t(corner * 64), int16_t(frame), 0});
            surface.normals.push_back({0, 0});
        }
    }
    surface.triangles = {{0, 1, 2}};
    return dir.write("model.md3", md3File(frames, 0, {surface}));
}

TEST_F(WithLibrary, ModelStartsBlueOnThePairZeroOneAtTwentyFive)
{
    auto* object = new ModelObject;
    // Set before addObject on purpose: the check below that it is false shows that joining the
    // root puts the defaults in place.
    object->envMap = true;
    root.addObject(object);
    EXPECT_EQ(object->material, named("blue"));
    EXPECT_FALSE(object->envMap);
    EXPECT_EQ(object->model.currentFrame, 0);
    EXPECT_EQ(object->model.nextFrame, 1);
    EXPECT_EQ(object->model.frameFraction, 0.0f);
    EXPECT_EQ(object->model.framesPerSecond, 25);
    EXPECT_TRUE(object->model.isEmpty());
}

// The fields follow the path in the order material, rate, mapping, and a row may stop after any of
// them.
struct ModelLoadCase {
    const char* title;
    const char* fieldsAfterPath;
    const char* material;  // expected, from a start on "top"
    int32_t rate;          // expected, from a start at 7
    bool envMap;           // expected, from a start with mapping on
};

class ModelLoad : public WithLibrary, public ::testing::WithParamInterface<ModelLoadCase> {};

TEST_P(ModelLoad, SetsOnlyTheFieldsGiven)
{
    TempDir dir;
    auto* object = new ModelObject;
    root.addObject(object);
    // These start values differ from the defaults (blue, 25, mapping off), so a field that the row
    // leaves out can be seen to survive the load, and not be reset.
    object->material = named("top");
    object->model.framesPerSecond = 7;
    object->envMap = true;
    object->load(modelFile(dir, 2) + GetParam().fieldsAfterPath);
    EXPECT_EQ(object->model.surfaces().size(), 1u);
    // A null lookup is read as the head of the library, which is what an object gets for a name
    // that is not there.
    const Material* expected = named(GetParam().material);
    EXPECT_EQ(object->material, expected ? expected : &materialLibrary);
    EXPECT_EQ(object->model.framesPerSecond, GetParam().rate);
    EXPECT_EQ(object->envMap, GetParam().envMap);
    // Has to be the opposite of envMap right after load(), even when the row gives no mapping
    // field.
    EXPECT_EQ(object->model.textured, !GetParam().envMap) << "sends its own coordinates before any draw";
}

// Fields are trimmed, and a negative rate is taken as it stands. For mapping any number but 0
// counts as on, as the 2 shows. Text that is no number reads as 0, so "x" stops the animation and
// "y" turns mapping off.
INSTANTIATE_TEST_SUITE_P(Fields, ModelLoad, ::testing::Values(
    ModelLoadCase{"path_only", "", "top", 7, true},
    ModelLoadCase{"material", " , clouds ", "clouds", 7, true},
    ModelLoadCase{"rate", ",clouds,50", "clouds", 50, true},
    ModelLoadCase{"mapping_off", ",clouds,50,0", "clouds", 50, false},
    ModelLoadCase{"mapping_on", ",clouds, -3 ,2", "clouds", -3, true},
    ModelLoadCase{"not_numbers", ",nothing,x,y", "first", 0, false}),
    [](const auto& tested) { return std::string(tested.param.title); });

// One update of the given length at the given rate, and the frame pair and fraction it must lead
// to.
struct AdvanceCase {
    const char* title;
    int32_t rate;
    double seconds;
    int32_t currentFrame, nextFrame;
    float fraction;
};

class ModelAdvance : public WithLibrary, public ::testing::WithParamInterface<AdvanceCase> {};

// A ten-frame model from the pair (0, 1) at fraction 0, one update.
TEST_P(ModelAdvance, MovesByRateTimesTheFrameTime)
{
    TempDir dir;
    auto* object = new ModelObject;
    root.addObject(object);
    // The rate goes in as the third field of the argument, so the case covers the way from script
    // text to movement.
    object->load(modelFile(dir, 10) + ",blue," + std::to_string(GetParam().rate));
    FrameClock clock;
    clock.delta = GetParam().seconds;
    root.update(clock);
    EXPECT_EQ(object->model.currentFrame, GetParam().currentFrame);
    EXPECT_EQ(object->model.nextFrame, GetParam().nextFrame);
    EXPECT_FLOAT_EQ(object->model.frameFraction, GetParam().fraction);
}

// 25 * 0.1 = 2.5 gives two steps and a half. 50 * 0.1 = 5 gives four steps and a fraction of 1,
// because a whole number keeps its last step as the fraction. 25 * 0.42 = 10.5 takes ten steps
// through ten frames and is back at the pair (0, 1).
INSTANTIATE_TEST_SUITE_P(Rates, ModelAdvance, ::testing::Values(
    AdvanceCase{"rate_25", 25, 0.1, 2, 3, 0.5f},
    AdvanceCase{"rate_50", 50, 0.1, 4, 5, 1.0f},
    AdvanceCase{"frozen", 0, 0.1, 0, 1, 0.0f},
    AdvanceCase{"wraps_after_ten_frames", 25, 0.42, 0, 1, 0.5f}),
    [](const auto& tested) { return std::string(tested.param.title); });

struct GlyphCase {
    const char* title;
    unsigned char code;
    GlyphCell cell;
};

class Glyph : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Glyph, LiesInItsSheetRowAndColumn)
{
    const GlyphCell cell = glyphCell(GetParam().code);
    EXPECT_EQ(cell.sheet, GetParam().cell.sheet);
    EXPECT_EQ(cell.row, GetParam().cell.row);
    EXPECT_EQ(cell.column, GetParam().cell.column);
}

// The number is the code minus 'a' (97), kept as a signed byte. Eight glyphs make a row, four on
// each sheet: '~' is 126 - 97 = 29, so row 3, place 5, which is sheet 1, column 1. Division rounds
// toward zero, so codes below 'a' give negative cells: '0' is -49, row -6, column -1. For 255 the
// difference 158 wraps to -98, which gives row -12, column -2.
INSTANTIATE_TEST_SUITE_P(Codes, Glyph, ::testing::Values(
    GlyphCase{"a", 'a', {0, 0, 0}},
    GlyphCase{"d", 'd', {0, 0, 3}},
    GlyphCase{"e", 'e', {1, 0, 0}},
    GlyphCase{"i", 'i', {0, 1, 0}},
    GlyphCase{"z", 'z', {0, 3, 1}},
    GlyphCase{"bar", '|', {0, 3, 3}},
    GlyphCase{"tilde", '~', {1, 3, 1}},
    GlyphCase{"code_128", 128, {1, 3, 3}},
    GlyphCase{"code_129_below_grid", 129, {0, 4, 0}},
    GlyphCase{"capital_a_above_grid", 'A', {0, -4, 0}},
    GlyphCase{"digit_zero_left_of_grid", '0', {0, -6, -1}},
    GlyphCase{"code_255_wraps_as_signed", 255, {0, -12, -2}}),
    [](const auto& tested) { return std::string(tested.param.title); });

// Text objects whose fonts count as loaded, so that nothing needs GL.
class TextSettings : public WithLibrary {
protected:
    void SetUp() override
    {
        WithLibrary::SetUp();
        // Comes before addObject, so that the text object finds no font upload left to do when it
        // joins the scene.
        fontTextures.pending = false;
        root.addObject(text);
    }
    void TearDown() override
    {
        // The flag is global too; later tests must find the fonts pending again.
        fontTextures.pending = true;
        WithLibrary::TearDown();
    }

    // One update of the scene lasting `seconds`.
    void step(double seconds)
    {
        FrameClock clock;
        clock.delta = seconds;
        root.update(clock);
    }

    // Created with the fixture, one for each test, and given to the root in SetUp().
    TextObject* text = new TextObject;
};

TEST_F(TextSettings, StartsEmptyWhiteAndAtTheEndOfItsFade)
{
    EXPECT_EQ(text->text, "");
    EXPECT_FLOAT_EQ(text->fadePhase, 1.0f);
    EXPECT_FLOAT_EQ(text->fadeSpeed, 0.0f);
    EXPECT_FLOAT_EQ(text->red, 1.0f);
    EXPECT_FLOAT_EQ(text->alpha, 1.0f);
    step(0.5);
    // Alpha starts at 1, but an update derives it from the phase as sin(2 * pi * phase), which is
    // 0 at phase 1.
    EXPECT_NEAR(text->alpha, 0.0f, 1e-6);  // invisible until a sync
}

// The fields are the text, then red, green, blue and alpha. Only the outer blanks of the text are
// trimmed, fields that are not given keep their values, and an unreadable number becomes 0, as
// green does.
TEST_F(TextSettings, LoadTakesTheTextAndTheColoursGiven)
{
    text->load("hello.world");
    EXPECT_EQ(text->text, "hello.world");
    text->load(" two  words , 0.5, .25 ");
    EXPECT_EQ(text->text, "two  words");
    EXPECT_FLOAT_EQ(text->red, 0.5f);
    EXPECT_FLOAT_EQ(text->green, 0.25f);
    EXPECT_FLOAT_EQ(text->blue, 1.0f);
    text->load("");
    EXPECT_EQ(text->text, "two  words");
    text->load("x,1,x,0,0.3");
    EXPECT_FLOAT_EQ(text->green, 0.0f);
    EXPECT_FLOAT_EQ(text->alpha, 0.3f);
    // Even an update of no length works out alpha again, so a loaded alpha lasts only until the
    // next update.
    step(0.0);
    EXPECT_NEAR(text->alpha, 0.0f, 1e-6);  // the fade curve decides again
}

TEST_F(TextSettings, TakesTheActiveCameraAnglesEachUpdate)
{
    // Three different angles, so that swapped axes would be noticed.
    root.rootCamera->rotation = Vector3{10.0f, 20.0f, 30.0f};
    step(0.1);
    EXPECT_FLOAT_EQ(text->rotation.x, 10.0f);
    EXPECT_FLOAT_EQ(text->rotation.y, 20.0f);
    EXPECT_FLOAT_EQ(text->rotation.z, 30.0f);
}

struct FadeCase {
    const char* title;
    int32_t sync;
    double seconds;  // one update after the sync
    float phase;
    float alpha;
};

class TextFade : public TextSettings, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(TextFade, FollowsTheSineArchFromWhereTheSyncStartsIt)
{
    text->sync(GetParam().sync);
    step(GetParam().seconds);
    EXPECT_NEAR(text->fadePhase, GetParam().phase, 1e-5);
    // Wider than the phase tolerance because the expected alphas are rounded to three decimals,
    // such as 0.951 for sin(0.6 * pi).
    EXPECT_NEAR(text->alpha, GetParam().alpha, 1e-3);
}

// Syncs 0 and 1 both run at 0.1 per second, from phase 0 and 0.3: 0.3 + 2 * 0.1 = 0.5, where the
// sine is back at 0. Sync 3 covers the same 0.2 in two thirds of a second, so 0.3 per second. Past
// phase 0.5 the sine is negative and alpha is stored that way, down to -1 at 0.75. Other numbers
// leave the phase resting at 1.
INSTANTIATE_TEST_SUITE_P(Syncs, TextFade, ::testing::Values(
    FadeCase{"sync0_start", 0, 0.0, 0.0f, 0.0f},
    FadeCase{"sync0_full_at_2_5s", 0, 2.5, 0.25f, 1.0f},
    FadeCase{"sync0_gone_at_5s", 0, 5.0, 0.5f, 0.0f},
    FadeCase{"sync0_clamped_below_zero", 0, 7.5, 0.75f, -1.0f},
    FadeCase{"sync1_starts_near_full", 1, 0.0, 0.3f, 0.951f},
    FadeCase{"sync1_gone_after_2s", 1, 2.0, 0.5f, 0.0f},
    FadeCase{"sync2_full_at_1_25s", 2, 1.25, 0.25f, 1.0f},
    FadeCase{"sync3_starts_near_full", 3, 0.0, 0.3f, 0.951f},
    FadeCase{"sync3_gone_after_two_thirds", 3, 2.0 / 3.0, 0.5f, 0.0f},
    FadeCase{"sync4_changes_nothing", 4, 1.0, 1.0f, 0.0f},
    FadeCase{"negative_changes_nothing", -1, 1.0, 1.0f, 0.0f}),
    [](const auto& tested) { return std::string(tested.param.title); });

// At 0.1 per second the two steps reach 0.9 and then 1.05. The overshoot is kept for that update,
// so alpha rises to about 0.31 for one frame; the next update sets the phase to 1 and the speed to
// 0, which ends the fade.
TEST_F(TextSettings, PhasePassesOneForAFrameThenRestsThere)
{
    text->sync(0);
    step(9.0);
    step(1.5);
    EXPECT_NEAR(text->fadePhase, 1.05f, 1e-5);
    EXPECT_NEAR(text->alpha, std::sin(1.05f * 6.28318548f), 1e-5);
    step(0.1);
    EXPECT_FLOAT_EQ(text->fadePhase, 1.0f);
    EXPECT_FLOAT_EQ(text->fadeSpeed, 0.0f);
}

}  // namespace
