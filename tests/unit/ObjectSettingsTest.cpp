// Settings of the object types that need no GL context: the
// factory keywords, defaults, "load" arguments, "sync" and "update".
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "assets/Material.h"
#include "objects/Background.h"
#include "objects/Cube.h"
#include "objects/Fog.h"
#include "objects/Foreground.h"
#include "objects/InvertedCube.h"
#include "objects/Point.h"
#include "objects/Skybox.h"
#include "objects/Square.h"
#include "procedural/ChessFloor.h"
#include "procedural/Symbols.h"
#include "procedural/TorusKnot.h"
#include "procedural/VectorBall.h"
#include "scene/SceneRoot.h"
#include "script/ObjectFactory.h"
#include "support/TestMaterials.h"

namespace {

struct KeywordCase {
    const char* keyword;
    std::function<bool(SceneObject*)> isExpectedType;
};

template <typename T>
std::function<bool(SceneObject*)> isA()
{
    return [](SceneObject* object) { return dynamic_cast<T*>(object) != nullptr; };
}

class FactoryKeyword : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(FactoryKeyword, MakesANamedObjectOfItsType)
{
    SceneRoot root;
    root.activate();
    std::unique_ptr<SceneObject> object(createObject(GetParam().keyword, "thing"));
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
    KeywordCase{"symbols", isA<Symbols>()}),
    [](const auto& tested) { return std::string(tested.param.keyword); });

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
        nameLibrary({"first", "clouds", "blue", "top"});
        root.activate();
    }

    void TearDown() override { materialLibrary.clear(); }

    static Material* named(const char* name) { return materialLibrary.lookup(name); }

    SceneRoot root;
};

TEST_F(WithLibrary, BoxesStartInFrontOfTheCameraWithClouds)
{
    for (BoxObject* box : {static_cast<BoxObject*>(new Cube), static_cast<BoxObject*>(new InvertedCube)}) {
        root.addObject(box);
        EXPECT_EQ(box->material, named("clouds"));
        EXPECT_FLOAT_EQ(box->position.x, 0.0f);
        EXPECT_FLOAT_EQ(box->position.z, -3.0f);
        EXPECT_TRUE(box->rotating);
    }
}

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
    square->sync(1);
    EXPECT_EQ(square->material, named("top"));
}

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
    fog.fogOn = 0;
    fog.fogColor[0] = 0.25f;
    fog.load(GetParam().argument);
    EXPECT_EQ(fog.fogOn, GetParam().fogOn);
    EXPECT_FLOAT_EQ(fog.fogColor[0], GetParam().red);
    EXPECT_FLOAT_EQ(fog.fogDensity, GetParam().density);
    EXPECT_FLOAT_EQ(fog.fogStart, GetParam().start);
    EXPECT_FLOAT_EQ(fog.fogEnd, GetParam().end);
}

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

}  // namespace
