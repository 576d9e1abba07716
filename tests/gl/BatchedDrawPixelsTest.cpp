// Text and MD3 models draw in few GL primitives (a run of glyphs from one
// sheet, a model surface): the pixels are those of drawing them one glyph and
// one triangle at a time, as they were drawn before. The references below are
// that glyph-by-glyph and triangle-by-triangle drawing, kept here alone.
#include <GL/gl.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/FontTextures.h"
#include "assets/Md3Model.h"
#include "objects/TextObject.h"
#include "scene/ScreenSpace.h"
#include "support/ObjectScene.h"
#include "support/TestFiles.h"

namespace {

struct Viewport {
    int x, y, width, height;
};

// The player's window, a capture's smaller 4:3 picture and an odd box whose
// pixels fall at other fractions of a glyph.
const Viewport batchViewports[] = {{0, 0, 800, 600}, {100, 75, 600, 450}, {13, 7, 777, 583}};

int differingPixels(const std::vector<Pixel>& a, const std::vector<Pixel>& b)
{
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        count += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a;
    return count;
}

// Pixels that differ from the first one, to see that something was drawn.
int pixelsOffBackground(const std::vector<Pixel>& frame)
{
    return differingPixels(frame, std::vector<Pixel>(frame.size(), frame.front()));
}

class BatchedDrawPixels : public ObjectSceneTest {
protected:
    void TearDown() override
    {
        glViewport(0, 0, 800, 600);
        ObjectSceneTest::TearDown();
    }

    // A frame cleared to a colour that blending shows through.
    std::vector<Pixel> drawnFrame(const Viewport& viewport, const std::function<void()>& draw)
    {
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        beginFrame();
        glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
        draw();
        return readFrame();
    }

    // Batched and reference drawing of the same thing, in every viewport.
    void expectSamePixels(const std::function<void()>& batched, const std::function<void()>& reference)
    {
        for (const Viewport& viewport : batchViewports) {
            const std::vector<Pixel> expected = drawnFrame(viewport, reference);
            const std::vector<Pixel> actual = drawnFrame(viewport, batched);
            EXPECT_GT(pixelsOffBackground(expected), 100) << "nothing drawn in " << viewport.width;
            EXPECT_EQ(differingPixels(actual, expected), 0) << "viewport " << viewport.x << ","
                                                            << viewport.y << " " << viewport.width
                                                            << "x" << viewport.height;
        }
    }
};

// --- Text -------------------------------------------------------------------

void drawGlyphAlone(unsigned char code)
{
    const GlyphCell cell = glyphCell(code);
    (cell.sheet == 0 ? fontTextures.first : fontTextures.second).bind();
    const float s0 = cell.column * 0.25f;
    const float s1 = (cell.column + 1) * 0.25f;
    const float t0 = cell.row * 0.25f;
    const float t1 = (cell.row + 1) * 0.25f;
    glBegin(GL_QUADS);
    glTexCoord2f(s1, t0);
    glVertex3f(1.0f, 1.0f, -1.0f);
    glTexCoord2f(s0, t0);
    glVertex3f(0.0f, 1.0f, -1.0f);
    glTexCoord2f(s0, t1);
    glVertex3f(0.0f, 0.0f, -1.0f);
    glTexCoord2f(s1, t1);
    glVertex3f(1.0f, 0.0f, -1.0f);
    glEnd();
}

// The text object's drawing one glyph at a time, each on its own matrix.
void drawTextGlyphByGlyph(const TextObject& text)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(text.red, text.green, text.blue, text.alpha);
    pushScreenSpace();
    beginOverlayState();
    glMatrixMode(GL_MODELVIEW);
    glScalef(0.1f, 0.1f, 0.1f);
    glTranslatef(text.position.x, text.position.y, text.position.z);
    glPushMatrix();
    glEnable(GL_TEXTURE_2D);
    float penX = 0.0f;
    for (const char c : text.text) {
        if (c == '\n' || c == '.') {
            glTranslatef(-penX, -1.0f, 0.0f);
            penX = 0.0f;
            continue;
        }
        if (c != ' ')
            drawGlyphAlone(static_cast<unsigned char>(c));
        glTranslatef(0.6f, 0.0f, 0.0f);
        penX += 0.6f;
    }
    glPopMatrix();
    endOverlayState();
    popScreenSpace();
}

struct TextCase {
    const char* load;  // the text object's load line
    float x, y, z;     // its place in text units
    float alpha;       // where its fade stands
};

// The bundled show's lines where they stand, and every glyph, capitals and
// line breaks at places that are no whole pixel, half faded over the
// background where the glyphs overlap.
const TextCase textCases[] = {
    {"greetings to all.demo makers,1,1,1", -5.0f, 7.0f, 0.0f, 1.0f},
    {"thanks for watching,1,0.8,0.3", -5.9f, -7.0f, 0.0f, 0.73f},
    {"kestova,1,0.9,0.5", -2.1f, 5.0f, 0.0f, 0.5f},
    {"models and text,0.6,0.8,1", -4.5f, -6.3f, 0.0f, 0.31f},
    {"abcdefghijklm.nopqrstuvwxyz,0.9,0.4,0.7", -9.7f, 3.33f, 0.0f, 0.6f},
    {"ABC xyz{|}~ aeiou. . end,1,1,1", -8.05f, -1.17f, 0.25f, 0.9f},
    {"mmmm wwww.iiii llll.zz zz,0.3,1,0.2", 0.37f, 8.9f, -0.5f, 0.45f},
};

class BatchedDrawPixelsText : public BatchedDrawPixels {
protected:
    void SetUp() override
    {
        BatchedDrawPixels::SetUp();
        fontTextures.release();
        WorkingDirectory inShow(SHOW_DIR);
        fontTextures.loadFonts("data\\fontv3-1.png", "data\\fontv3-2.png");
        ASSERT_NE(fontTextures.first.textureName, 0u);
        ASSERT_NE(fontTextures.second.textureName, 0u);
    }

    void TearDown() override
    {
        fontTextures.release();
        BatchedDrawPixels::TearDown();
    }
};

TEST_F(BatchedDrawPixelsText, GlyphRunsDrawThePixelsOfGlyphByGlyphDrawing)
{
    for (const TextCase& textCase : textCases) {
        SCOPED_TRACE(textCase.load);
        TextObject text;
        text.load(textCase.load);
        text.position = {textCase.x, textCase.y, textCase.z};
        text.alpha = textCase.alpha;
        expectSamePixels([&] { text.draw(); }, [&] { drawTextGlyphByGlyph(text); });
    }
}

// --- MD3 models -------------------------------------------------------------

// The model's surfaces one triangle to a primitive.
void drawModelTriangleByTriangle(const Md3Model& model, int32_t a, int32_t b, float f)
{
    for (const Md3Surface& surface : model.surfaces()) {
        if (surface.triangles.empty() || a < 0 || b < 0 || a >= surface.frameCount ||
            b >= surface.frameCount)
            continue;
        for (const Md3Triangle& triangle : surface.triangles) {
            glBegin(GL_TRIANGLES);
            for (const int32_t i : triangle.index) {
                if (model.textured)
                    glTexCoord2f(surface.texCoords[size_t(i)].s, surface.texCoords[size_t(i)].t);
                const Md3BlendedVertex drawn =
                    blendVertex(surface.vertex(a, i), surface.vertex(b, i), f);
                glNormal3fv(drawn.normal);
                glVertex3fv(drawn.position);
            }
            glEnd();
        }
    }
}

struct ModelPose {
    const Md3Model* model;
    int32_t a, b;
    float f;
    float turn;  // degrees about the vertical axis
};

// Lit, textured and seen in perspective, as the show draws its models.
void placeModel(const ModelPose& pose)
{
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_TEXTURE_2D);
    glColor4f(0.9f, 0.7f, 0.5f, 1.0f);
    glTranslatef(0.3f, 0.2f, -9.0f);
    glRotatef(pose.turn, 0.0f, 1.0f, 0.0f);
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
}


// A texture of many colours in small squares, sampled without smoothing, so
// that a texture coordinate off by a little picks another colour.
void fillPattern(Texture& texture)
{
    texture.width = 64;
    texture.height = 64;
    ASSERT_TRUE(texture.allocatePixels());
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint8_t* pixel = texture.pixels.get() + (y * 64 + x) * 4;
            pixel[0] = uint8_t(x * 37 + y * 11);
            pixel[1] = uint8_t(x * 5 + y * 53);
            pixel[2] = uint8_t((x ^ y) * 29);
            pixel[3] = 255;
        }
    }
    texture.setFilters(GL_NEAREST, GL_NEAREST);
    texture.setWrap(GL_REPEAT, GL_REPEAT);
    texture.upload();
}

using BatchedDrawPixelsModel = BatchedDrawPixels;

TEST_F(BatchedDrawPixelsModel, SurfacesDrawThePixelsOfTriangleByTriangleDrawing)
{
    WorkingDirectory inShow(SHOW_DIR);
    Md3Model logo;
    Md3Model blob;
    ASSERT_EQ(logo.loadFile("data\\models\\logo.md3"), Md3Model::loaded);
    ASSERT_EQ(blob.loadFile("data\\models\\blob.md3"), Md3Model::loaded);
    Texture pattern;
    fillPattern(pattern);

    Md3Model untextured;
    ASSERT_EQ(untextured.loadFile("data\\models\\blob.md3"), Md3Model::loaded);
    untextured.textured = false;
    const ModelPose poses[] = {
        {&logo, 0, 0, 0.0f, 0.0f},
        {&logo, 0, logo.lastFrame, 0.37f, 33.0f},
        {&blob, 1, 2, 0.5f, -71.0f},
        {&blob, blob.lastFrame, 0, 0.9f, 150.0f},
        {&untextured, 0, 1, 0.25f, 12.0f},
    };
    for (const ModelPose& pose : poses) {
        SCOPED_TRACE(pose.turn);
        pattern.bind();
        expectSamePixels(
            [&] {
                placeModel(pose);
                pose.model->drawFrames(pose.a, pose.b, pose.f);
            },
            [&] {
                placeModel(pose);
                drawModelTriangleByTriangle(*pose.model, pose.a, pose.b, pose.f);
            });
    }
}

}  // namespace
