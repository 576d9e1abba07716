// MD3 models and text drawn in the real window: the blended vertices GL
// receives, the model object's upright mirror-and-turn and its sphere map,
// and glyphs at their screen places.
#include <GL/gl.h>

#include <array>
#include <string>
#include <vector>

#include "assets/FontTextures.h"
#include "assets/Md3Model.h"
#include "objects/ModelObject.h"
#include "objects/Square.h"
#include "objects/TextObject.h"
#include "support/Md3Bytes.h"
#include "support/ObjectScene.h"
#include "support/TestFiles.h"
#include "support/TestMaterials.h"

namespace {

// The polygons GL would draw, captured in feedback mode as window x, y.
std::vector<std::vector<std::array<float, 2>>> capturePolygons(const Md3Model& model, int32_t a,
                                                                int32_t b, float f)
{
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    model.drawFrames(a, b, f);
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<std::vector<std::array<float, 2>>> polygons;
    for (GLint i = 0; i < used;) {
        if (buffer[size_t(i)] != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << buffer[size_t(i)];
            break;
        }
        const int count = int(buffer[size_t(i) + 1]);
        i += 2;
        polygons.emplace_back();
        for (int v = 0; v < count; ++v, i += 2)
            polygons.back().push_back({buffer[size_t(i)], buffer[size_t(i) + 1]});
    }
    return polygons;
}

class ModelDraw : public ObjectSceneTest {
protected:
    std::string write(const std::string& bytes) { return dir.write("model.md3", bytes); }

    TempDir dir;
};

TEST_F(ModelDraw, DrawFramesSendsBlendedTrianglesOnlyForFramesTheSurfaceHas)
{
    Md3TestSurface surface;
    surface.frameCount = 2;
    surface.texCoords = {{0, 0}, {1, 0}, {0, 1}};
    // Frame 0: (0, 0), (2, 0), (0, 2) model units; frame 1 moved by (-2, -2).
    surface.positions = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0},
                         {-128, -128, 0}, {0, -128, 0}, {-128, 0, 0}};
    surface.normals.assign(6, {0, 0});
    surface.triangles = {{0, 1, 2}};
    Md3Model model;
    ASSERT_EQ(model.loadFile(write(md3File(2, 0, {surface, surface}))), Md3Model::loaded);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glScalef(0.25f, 0.25f, 0.25f);  // model units 4 to the window's half width

    const auto halfway = capturePolygons(model, 0, 1, 0.5f);
    ASSERT_EQ(halfway.size(), 2u);  // one triangle of each surface
    ASSERT_EQ(halfway[0].size(), 3u);
    // Halfway, vertex 1 sits at (1, -1): window (400 + 100, 300 - 75).
    EXPECT_FLOAT_EQ(halfway[0][1][0], 500.0f);
    EXPECT_FLOAT_EQ(halfway[0][1][1], 225.0f);
    const auto second = capturePolygons(model, 1, 0, 0.0f);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_FLOAT_EQ(second[0][0][0], 200.0f);  // frame 1's vertex 0 at x -2
    EXPECT_TRUE(capturePolygons(model, 0, 2, 0.5f).empty());
    EXPECT_TRUE(capturePolygons(model, -1, 1, 0.5f).empty());

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// Object-space corner (x, y) on the z = 0 plane written as a file vertex:
// the object shows file (x, y, z) at (-x, z, -y), so this is (-x, 0, y).
std::array<int16_t, 3> fileCorner(int x, int y)
{
    return {int16_t(-64 * x), 0, int16_t(64 * y)};
}

// Two unit squares facing the viewer once drawn: one at object x -1..0,
// y 0..1 (upper left), textured at `upperLeft`, and one at x 0..1, y -1..0
// (lower right), textured at `lowerRight`.
Md3TestSurface twoSquares(std::array<float, 2> upperLeft, std::array<float, 2> lowerRight)
{
    Md3TestSurface surface;
    const int corners[2][4][2] = {{{-1, 0}, {0, 0}, {0, 1}, {-1, 1}},
                                  {{0, -1}, {1, -1}, {1, 0}, {0, 0}}};
    for (int square = 0; square < 2; ++square) {
        for (const auto& corner : corners[square]) {
            surface.positions.push_back(fileCorner(corner[0], corner[1]));
            surface.texCoords.push_back(square == 0 ? upperLeft : lowerRight);
            surface.normals.push_back({64, 191});  // file -y: the object's +z
        }
        // Counter-clockwise seen from +z in object space.
        const int32_t first = square * 4;
        surface.triangles.push_back({first, first + 1, first + 2});
        surface.triangles.push_back({first, first + 2, first + 3});
    }
    return surface;
}

TEST_F(ModelDraw, ModelStandsUprightWithFilePlusXTurnedToTheLeft)
{
    // Texel 0 red, texel 1 green.
    const auto picture = pictureMaterial(2, 1, {{255, 0, 0, 255}, {0, 255, 0, 255}});
    ModelObject* object = add(new ModelObject);
    object->load(write(md3File(1, 0, {twoSquares({0.25f, 0.5f}, {0.75f, 0.5f})})));
    object->material = picture.get();
    object->position.z = -3.0f;

    drawFrame();

    // One unit at distance 3 is about 111 pixels.
    EXPECT_TRUE(ColourNear(pixelAt(400 - 55, 300 - 55), 255, 0, 0));  // file +x, up
    EXPECT_TRUE(ColourNear(pixelAt(400 + 55, 300 + 55), 0, 255, 0));  // file -x, down
    EXPECT_TRUE(ColourNear(pixelAt(400 + 55, 300 - 55), 0, 0, 0));
    EXPECT_TRUE(ColourNear(pixelAt(400 - 55, 300 + 55), 0, 0, 0));
    EXPECT_TRUE(object->model.textured);
}

TEST_F(ModelDraw, SphereMappedModelTakesItsCoordinatesFromItsNormals)
{
    // Red border, blue 2 x 2 centre: a normal facing the viewer maps to the
    // centre, the file's own coordinates to the red corner.
    std::vector<Texel> texels(16, Texel{255, 0, 0, 255});
    for (int i : {5, 6, 9, 10})
        texels[size_t(i)] = Texel{0, 0, 255, 255};
    const auto picture = pictureMaterial(4, 4, texels);
    ModelObject* object = add(new ModelObject);
    object->load(write(md3File(1, 0, {twoSquares({0.05f, 0.05f}, {0.05f, 0.05f})})) + ",x,25,1");
    object->material = picture.get();
    object->position.z = -3.0f;

    drawFrame();
    EXPECT_TRUE(ColourNear(pixelAt(400 - 20, 300 - 20), 0, 0, 255));
    EXPECT_TRUE(ColourNear(pixelAt(400 + 20, 300 + 20), 0, 0, 255));
    EXPECT_FALSE(object->model.textured);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));

    object->envMap = false;
    drawFrame();
    EXPECT_TRUE(ColourNear(pixelAt(400 - 20, 300 - 20), 255, 0, 0));
}

// Text drawn from hand-made sheets whose cells are single texels, each a
// colour of its own; the real font files are not involved.
class TextDraw : public ObjectSceneTest {
protected:
    void SetUp() override
    {
        ObjectSceneTest::SetUp();
        fillSheet(fontTextures.first, 0);
        fillSheet(fontTextures.second, 1);
        fontTextures.pending = false;
    }

    void TearDown() override
    {
        fontTextures.release();
        ObjectSceneTest::TearDown();
    }

    // Cell (row, column) of sheet s is the colour (60 row + 20, 60 column + 20, 200 s + 20).
    static Texel cellColour(int sheet, int row, int column)
    {
        return {uint8_t(60 * row + 20), uint8_t(60 * column + 20), uint8_t(200 * sheet + 20), 255};
    }

    static void fillSheet(Texture& sheet, int index)
    {
        sheet.release();
        sheet.width = 4;
        sheet.height = 4;
        ASSERT_TRUE(sheet.allocatePixels());
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                const Texel colour = cellColour(index, row, column);
                std::copy(colour.begin(), colour.end(), sheet.pixels.get() + (row * 4 + column) * 4);
            }
        }
        sheet.setFilters(GL_NEAREST, GL_NEAREST);
        sheet.upload();
    }

    // A fully faded-in text object showing `shown` at `place` (text units).
    TextObject* showText(const std::string& shown, Vector3 place = {})
    {
        TextObject* text = add(new TextObject);
        text->load(shown);
        text->position = place;
        text->sync(2);
        clock.delta = 1.25;  // to the top of the fade
        return text;
    }

    ::testing::AssertionResult showsCell(int x, int y, int sheet, int row, int column)
    {
        const Texel c = cellColour(sheet, row, column);
        return ColourNear(pixelAt(x, y), c[0], c[1], c[2]);
    }
};

// Text units: the window spans -10..10 across (40 pixels a unit) and up
// (30 pixels a unit); a glyph at the origin covers pixels x 400..440 and
// y 270..300.
TEST_F(TextDraw, GlyphsAdvanceBySixTenthsAndBreakLinesOnAFullStop)
{
    showText("ae.z");
    drawFrame();
    EXPECT_TRUE(showsCell(410, 285, 0, 0, 0));  // a, its right part covered by e
    EXPECT_TRUE(showsCell(455, 285, 1, 0, 0));  // e from x 0.6 to 1.6
    EXPECT_TRUE(ColourNear(pixelAt(470, 285), 0, 0, 0));
    EXPECT_TRUE(showsCell(420, 315, 0, 3, 1));  // z one line down, back at x 0
    EXPECT_TRUE(ColourNear(pixelAt(455, 315), 0, 0, 0));
}

TEST_F(TextDraw, SpacesAndCharactersOutsideTheGridMoveThePen)
{
    showText("a  e", {-5.0f, 3.0f, 0.0f});
    TextObject* capitals = showText("AAe", {0.0f, -5.0f, 0.0f});
    drawFrame();
    EXPECT_TRUE(showsCell(220, 195, 0, 0, 0));          // a at (-5, 3)
    EXPECT_TRUE(ColourNear(pixelAt(244, 195), 0, 0, 0));  // two spaces: 1.2 units
    EXPECT_TRUE(showsCell(280, 195, 1, 0, 0));          // e from x -3.8
    // Capitals read clamped edge texels of the first sheet, then e follows
    // at 1.2 units.
    EXPECT_TRUE(showsCell(400 + 70, 450 - 15, 1, 0, 0));
    EXPECT_TRUE(showsCell(410, 450 - 15, 0, 0, 0));
    EXPECT_NEAR(capitals->alpha, 1.0f, 1e-6);
}

TEST_F(TextDraw, DrawsOverTheSceneWithoutDepthAndLeavesBlendingOn)
{
    const auto grey = colourMaterial(0.5f, 0.5f, 0.5f);
    Square* square = add(new Square);
    square->material = grey.get();
    square->position.z = -3.0f;
    showText("a");
    glEnable(GL_LIGHTING);  // lit, the glyph would come out dark
    drawFrame();
    EXPECT_TRUE(showsCell(420, 285, 0, 0, 0));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(TextDraw, HalfFadedTextBlendsWithTheBackground)
{
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    TextObject* text = showText("a");
    text->load("a,1,1,1");
    text->sync(0);
    clock.delta = 2.5 / 3.0;  // phase 1/12: alpha sin(30 degrees) = 0.5
    drawFrame();
    const Texel a = cellColour(0, 0, 0);
    EXPECT_TRUE(ColourNear(pixelAt(420, 285), a[0] / 2, a[1] / 2, (a[2] + 255) / 2, 2));
}

// Each test starts and ends with the fonts not loaded yet.
class FontLoading : public ObjectSceneTest {
protected:
    void SetUp() override
    {
        ObjectSceneTest::SetUp();
        fontTextures.release();
    }
    void TearDown() override
    {
        fontTextures.release();
        ObjectSceneTest::TearDown();
    }
};

TEST_F(FontLoading, ShowFontsLoadOnceForAllTextObjects)
{
    WorkingDirectory inShow(SHOW_DIR);
    add(new TextObject);
    EXPECT_TRUE(fontTextures.first.hasPixels());
    EXPECT_TRUE(fontTextures.second.hasPixels());
    const GLuint firstName = fontTextures.first.textureName;
    fontTextures.first.pixels.reset();  // a second load would bring them back
    add(new TextObject);
    EXPECT_EQ(fontTextures.first.textureName, firstName);
    EXPECT_FALSE(fontTextures.first.hasPixels());
    EXPECT_EQ(fontTextures.first.magFilter, GLenum(GL_NEAREST));
    EXPECT_EQ(fontTextures.first.wrapS, GLenum(GL_CLAMP));
}

TEST_F(FontLoading, MissingFontFilesGiveQuadsInTheTextColour)
{
    TempDir empty;
    WorkingDirectory inEmpty(empty.path());
    TextObject* text = add(new TextObject);
    EXPECT_FALSE(fontTextures.pending);
    EXPECT_NE(fontTextures.first.textureName, 0u);
    text->load("m,1,0.5,0");
    text->sync(2);
    clock.delta = 1.25;
    drawFrame();
    EXPECT_TRUE(ColourNear(pixelAt(420, 285), 255, 128, 0, 2));
    EXPECT_TRUE(ColourNear(pixelAt(460, 285), 0, 0, 0));
}

}  // namespace
