/*
 * Draws scene objects into a GL window and compares chosen pixels, and in places the GL state left
 * behind, with values worked out by hand. A test makes materials, adds objects that point at them,
 * calls drawFrame and then samples the window through pixelAt, whose rows count from the top. The
 * order of the add calls matters, because a later object is drawn over, blended with or fogged by
 * what earlier ones left. Objects hold plain pointers to materials and scale vectors, so those
 * locals have to live until the last frame is drawn. The final test takes the longer way, from a
 * materials file and a script to a Scene it drives itself.
 */
#include <GL/gl.h>

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "assets/Material.h"
#include "objects/Background.h"
#include "objects/Cube.h"
#include "objects/Fog.h"
#include "objects/Foreground.h"
#include "objects/InvertedCube.h"
#include "objects/Skybox.h"
#include "objects/Square.h"
#include "scene/SceneRoot.h"
#include "script/Scene.h"
#include "shell/Player.h"
#include "support/GlWindow.h"
#include "support/ObjectDraw.h"
#include "support/TestFiles.h"

namespace {

TEST_F(ObjectDraw, BackgroundFillsTheWindowWithItsFirstRowAtTheTop)
{
    Texture picture;
    ASSERT_TRUE(picture.loadImage(std::string(TEST_DATA_DIR) + "/png/good/rgb8_4x4.png"));
    // Sixteen texels for the 4 x 4 picture. The loaded pixels are read in steps of four bytes, so
    // texel 5 starts at byte 20.
    std::vector<Texel> texels(16);
    for (size_t i = 0; i < texels.size(); ++i)
        std::copy(picture.pixels.get() + i * 4, picture.pixels.get() + i * 4 + 4, texels[i].begin());
    const auto material = pictureMaterial(4, 4, texels);
    // Magenta shows up wherever the background fails to cover the window.
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    add(new Background)->material = material.get();

    drawFrame();

    // 4 x 4 texels over 800 x 600 pixels: 200 x 150 pixels per texel, the
    // picture's first (top) row along the top edge.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const Texel& texel = texels[row * 4 + column];
            // Samples the middle of each texel's 200 x 150 block, far from its edges: column 3,
            // row 3 is read at (700, 525).
            EXPECT_TRUE(ColourNear(pixelAt(100 + 200 * column, 75 + 150 * row), texel[0],
                                   texel[1], texel[2], 1))
                << "texel " << column << ", " << row;
        }
    }
    // glClear obeys the depth mask, so if the layer left depth writes off, the next frame's depth
    // clear would do nothing.
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(ObjectDraw, BackgroundNeverHidesWhatIsDrawnAfterIt)
{
    const auto red = colourMaterial(1, 0, 0);
    const auto green = colourMaterial(0, 1, 0);
    add(new Background)->material = red.get();
    Square* square = add(new Square);
    square->material = green.get();
    // Three units ahead the square covers only the middle of the window, which leaves (20, 20) to
    // the background.
    square->position.z = -3.0f;
    // A second background after the square paints over it: depth 0 passes.
    drawFrame();
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 0, 255, 0));
    EXPECT_TRUE(ColourNear(pixelAt(20, 20), 255, 0, 0));

    // Added last and so drawn last: the same centre pixel that was green a frame ago has to turn
    // blue.
    const auto blue = colourMaterial(0, 0, 1);
    add(new Background)->material = blue.get();
    drawFrame();
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 0, 0, 255));
}

TEST_F(ObjectDraw, LayerWithoutMaterialDrawsNothingAndChangesNothing)
{
    // With no material on either layer, the blue clear colour must survive at the centre, and the
    // depth test must still be on afterwards.
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    Background* background = add(new Background);
    Foreground* foreground = add(new Foreground);
    drawFrame();
    EXPECT_EQ(background->material, nullptr);
    EXPECT_EQ(foreground->material, nullptr);
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 0, 0, 255));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(ObjectDraw, ForegroundShowsTheSceneThroughItsTransparentCentre)
{
    const auto red = colourMaterial(1, 0, 0);
    const auto green = colourMaterial(0, 1, 0);
    // 4 x 4 picture: opaque blue frame, fully transparent 2 x 2 centre.
    std::vector<Texel> frame(16, Texel{0, 0, 255, 255});
    // Indices 5, 6, 9 and 10 are columns 1 and 2 of rows 1 and 2. They are white with alpha 0, so
    // a layer drawn without blending would show white in the hole.
    for (int i : {5, 6, 9, 10})
        frame[i] = Texel{255, 255, 255, 0};
    const auto window = pictureMaterial(4, 4, frame);
    add(new Background)->material = red.get();
    Square* square = add(new Square);
    square->material = green.get();
    square->position.z = -3.0f;
    add(new Foreground)->material = window.get();

    drawFrame();

    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 0, 255, 0));   // the square, through the hole
    // The hole spans x 200 to 600 and y 150 to 450, while the square reaches only from about 289
    // to 511 across, so this point is inside the hole but beside the square.
    EXPECT_TRUE(ColourNear(pixelAt(215, 165), 255, 0, 0));   // background, through the hole
    EXPECT_TRUE(ColourNear(pixelAt(20, 20), 0, 0, 255));     // frame over the background
    EXPECT_TRUE(ColourNear(pixelAt(100, 300), 0, 0, 255));   // frame over the square's side
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(ObjectDraw, ForegroundMaterialAlphaBlendsTheWholeLayer)
{
    const auto red = colourMaterial(1, 0, 0);
    const auto halfBlue = colourMaterial(0, 0, 1, 0.5f);
    add(new Background)->material = red.get();
    add(new Foreground)->material = halfBlue.get();
    drawFrame();
    // Half of the red stays and half of the blue is added: 0.5 x 255 is about 128 in both
    // channels.
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 128, 0, 128, 2));
}

TEST_F(ObjectDraw, CubeAddsItsColourToWhatLiesBehind)
{
    glClearColor(0.4f, 0.0f, 0.0f, 1.0f);
    const auto green = colourMaterial(0, 0.5f, 0);
    Cube* cube = add(new Cube);
    cube->material = green.get();
    EXPECT_FLOAT_EQ(cube->position.z, -3.0f);
    EXPECT_TRUE(cube->rotating);

    drawFrame();

    // Additive blending keeps the red in full, 0.4 x 255 = 102, and adds green 0.5 x 255, about
    // 128. A second face of the cube showing through would double the green.
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 102, 128, 0, 2));
    EXPECT_TRUE(ColourNear(pixelAt(20, 20), 102, 0, 0, 2));
    GLint destination = 0;
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(destination, GL_ONE);  // left for whatever comes next
}

// One box type seen from within; the title becomes the last part of the test's name.
struct InsideCase {
    const char* title;
    bool inverted;
    bool visibleFromInside;
};

class BoxFromInside : public ObjectDraw, public ::testing::WithParamInterface<InsideCase> {};

TEST_P(BoxFromInside, OnlyTheInvertedCubeShowsItsInnerFaces)
{
    const auto blue = colourMaterial(0, 0, 1);
    // The branches give pointers to different classes, so both are cast to the common base to give
    // the conditional one type.
    BoxObject* box = GetParam().inverted ? static_cast<BoxObject*>(add(new InvertedCube))
                                         : static_cast<BoxObject*>(add(new Cube));
    box->material = blue.get();
    box->position = Vector3{};
    // The box keeps a pointer to this vector, not a copy, so it must outlive drawFrame.
    Vector3 fifty{50.0f, 50.0f, 50.0f};
    box->scale = &fifty;

    drawFrame();

    // The centre and two opposite corners: the inner faces must fill the window, while the outward
    // cube must leave it black at the same points.
    for (const auto& spot : {std::array<int, 2>{400, 300}, {20, 20}, {780, 580}}) {
        const int blueSeen = GetParam().visibleFromInside ? 255 : 0;
        EXPECT_TRUE(ColourNear(pixelAt(spot[0], spot[1]), 0, 0, blueSeen));
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxFromInside, ::testing::Values(
    InsideCase{"inverted", true, true}, InsideCase{"outward", false, false}),
    [](const auto& tested) { return std::string(tested.param.title); });

// A turn about y and whether the green face still shows. 30 degrees keeps the front towards the
// camera; 180 degrees presents the back, which must not be drawn.
struct SquareCase {
    float turnDegrees;
    bool visible;
};

class SquareFacing : public ObjectDraw, public ::testing::WithParamInterface<SquareCase> {};

TEST_P(SquareFacing, IsSeenFromPlusZOnly)
{
    const auto green = colourMaterial(0, 1, 0);
    Square* square = add(new Square);
    square->material = green.get();
    square->position.z = -3.0f;
    square->rotation.y = GetParam().turnDegrees;

    drawFrame();

    // 2 x 2 units at distance 3: about 222 pixels wide around the centre.
    const Pixel centre = pixelAt(400, 300);
    EXPECT_TRUE(GetParam().visible ? ColourNear(centre, 0, 255, 0) : ColourNear(centre, 0, 0, 0));
    // Half of 222 is 111, so the unturned square ends near x = 511 and 540 is clear of it.
    EXPECT_TRUE(ColourNear(pixelAt(400 + 140, 300), 0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Turns, SquareFacing,
                         ::testing::Values(SquareCase{0.0f, true}, SquareCase{180.0f, false},
                                           SquareCase{30.0f, true}));

TEST_F(ObjectDraw, SquareTopEdgeShowsTheFirstRowOfItsPicture)
{
    const auto picture = pictureMaterial(1, 2, {{255, 0, 0, 255}, {0, 0, 255, 255}});
    Square* square = add(new Square);
    square->material = picture.get();
    square->position.z = -3.0f;
    drawFrame();
    // The square runs from about y = 189 to 411, so its two texels are centred near 244 and 356.
    // The samples at 250 and 350 sit close to those centres, away from the border between them.
    EXPECT_TRUE(ColourNear(pixelAt(400, 250), 255, 0, 0));
    EXPECT_TRUE(ColourNear(pixelAt(400, 350), 0, 0, 255));
}

struct SkyCase {
    const char* title;
    bool follows;       // skybox enabled, so its update follows the camera
    float pitch;        // camera rotation about x in degrees
    Texel centre;       // colour expected in the middle of the window
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints; a failing case is then reported by its title.
void PrintTo(const SkyCase& c, std::ostream* out)
{
    *out << c.title;
}

void PrintTo(const InsideCase& c, std::ostream* out)
{
    *out << c.title;
}

void PrintTo(const SquareCase& c, std::ostream* out)
{
    *out << "turned " << c.turnDegrees;
}

class SkyboxView : public ObjectDraw, public ::testing::WithParamInterface<SkyCase> {};

TEST_P(SkyboxView, StaysAroundTheCameraWithWallsAndTop)
{
    const auto walls = colourMaterial(0, 0, 1);
    const auto top = colourMaterial(1, 1, 0);
    // Moving the camera 100 units sideways tells a skybox that follows from one left at its
    // starting place, which the camera no longer sees.
    root.rootCamera->position = Vector3{100.0f, 0.0f, 0.0f};
    root.rootCamera->rotation.x = GetParam().pitch;
    Skybox* sky = add(new Skybox);
    sky->material = walls.get();
    sky->topMaterial = top.get();
    sky->enabled = GetParam().follows;
    Vector3 ten{10.0f, 10.0f, 10.0f};
    sky->scale = &ten;

    drawFrame();

    // The position is set by the update that drawFrame runs, so it is checked only when the skybox
    // is enabled.
    if (GetParam().follows) {
        EXPECT_FLOAT_EQ(sky->position.x, 100.0f);
    }
    const Texel& c = GetParam().centre;
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), c[0], c[1], c[2]));
}

// Pitch 90 looks up at the yellow top and -90 looks down, where black is expected because the box
// has no floor.
INSTANTIATE_TEST_SUITE_P(Views, SkyboxView, ::testing::Values(
    SkyCase{"wall_ahead", true, 0.0f, {0, 0, 255, 255}},
    SkyCase{"top_above", true, 90.0f, {255, 255, 0, 255}},
    SkyCase{"no_floor", true, -90.0f, {0, 0, 0, 255}},
    SkyCase{"left_behind", false, 0.0f, {0, 0, 0, 255}}),
    [](const auto& tested) { return std::string(tested.param.title); });

TEST_F(ObjectDraw, FogColoursLaterObjectsAndTheNextFramesClear)
{
    const auto white = colourMaterial(1, 1, 1);
    Fog* fog = add(new Fog);
    // The fog is added before the square, so it is already on when the square is drawn.
    fog->load("start, 0.5, 0.5, 0.6, 1, 0.02, 0, 100");
    Square* far = add(new Square);
    far->material = white.get();
    far->position.z = -100.0f;
    Vector3 fifty{50.0f, 50.0f, 1.0f};
    far->scale = &fifty;

    drawFrame();
    // exp2 fog at distance 100 with density 0.02 leaves exp(-4) of the white.
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 130, 130, 155, 3));
    EXPECT_TRUE(ColourNear(pixelAt(5, 5), 0, 0, 0));  // this frame was cleared before

    drawFrame();
    // The fog's draw set the clear colour during the first frame, so the corner takes it only from
    // the second: 0.5 and 0.6 of 255 give 128 and 153.
    EXPECT_TRUE(ColourNear(pixelAt(5, 5), 128, 128, 153, 1));

    fog->load("end");
    drawFrame();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 255, 255, 255));
    EXPECT_TRUE(ColourNear(pixelAt(5, 5), 128, 128, 153, 1));  // clear colour stays
}

TEST_F(ObjectDraw, BackgroundSwitchesOffFogDrawnBeforeIt)
{
    const auto grey = colourMaterial(0.2f, 0.2f, 0.2f);
    Fog* fog = add(new Fog);
    // Red fog this dense would swamp the grey, so 51, which is 0.2 x 255, proves that the fog was
    // off when the background was drawn. The arguments are read here without spaces and above with
    // them.
    fog->load("start,1,0,0,1,10,0,100");
    add(new Background)->material = grey.get();
    drawFrame();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), 51, 51, 51));
}

// The whole path from the materials file and a scene script to the screen.
TEST_F(ObjectDraw, SceneScriptBuildsTheObjectsByKeyword)
{
    TempDir scratch;
    scratch.write("data/materials.ksc",
                  "sky,missing.png,GL_CLAMP,GL_CLAMP,GL_LINEAR,GL_LINEAR,0,0,1,1;\n"
                  "clouds,missing.png,GL_CLAMP,GL_CLAMP,GL_LINEAR,GL_LINEAR,0,0.5,0,1;\n");
    scratch.write("scene.ksc",
                  "on load\n"
                  "new background bg\n"
                  "load sky\n"
                  "end new\n"
                  "new cube box\n"
                  "end new\n"
                  "new square panel\n"
                  "load sky\n"
                  "visable f\n"
                  "end new\n");
    // The script, the materials file and the image names are relative paths, so the working
    // directory must change before anything is loaded.
    WorkingDirectory inScratch(scratch.path());
    // The library is shared by the whole program: emptied here so that only the two scratch
    // materials exist, and again at the end so that they do not reach other tests.
    materialLibrary.clear();
    loadMaterials("data\\materials.ksc");
    {
        // The inner block destroys the scene before the library is cleared, so no object outlives
        // the material it points at.
        Scene scene;
        scene.activate();
        StdoutCapture echo;
        scene.loadScript("scene.ksc");
        // One line for each "load sky"; the cube has no load line and prints nothing.
        EXPECT_EQ(echo.finish(), "sky\nsky\n");
        beginFrame();
        scene.update(clock);
        scene.draw(clock);
        // An image that failed to load draws untextured in the material's colour.
        EXPECT_TRUE(ColourNear(pixelAt(400, 300), 0, 128, 255, 2));
        EXPECT_TRUE(ColourNear(pixelAt(10, 10), 0, 0, 255));
    }
    materialLibrary.clear();
    // The scene made itself the active one, so the fixture's root has to be made active again.
    root.activate();
}

}  // namespace
