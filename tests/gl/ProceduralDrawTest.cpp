// The procedural mesh types drawn in the real window: what each shows, the GL
// state each leaves behind, and the vector ball's surface, whose `init` needs
// a GL context.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "objects/Square.h"
#include "procedural/ChessFloor.h"
#include "procedural/Symbols.h"
#include "procedural/TorusKnot.h"
#include "procedural/VectorBall.h"
#include "support/GlWindow.h"
#include "support/ObjectScene.h"
#include "support/TestMaterials.h"

namespace {

// Each test builds its objects under its own root camera, with the vector
// balls' shared clocks back at 0.
class ProceduralDraw : public ObjectSceneTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first. The clocks are a global that outlives a test, so
        // without the reset the expected wave times would depend on which tests ran before.
        ObjectSceneTest::SetUp();
        vectorBallClocks = VectorBallClocks{};
    }
};

// The picture's red half covers s from 0 to 0.5 and its blue half the rest. At the window's centre
// x is 0, so s equals the scroll: 0.25 lands in red and 0.75 in blue.
struct FloorCase {
    const char* title;
    bool textured;
    float scroll;
    int r, g, b;  // centre pixel, lit
};

void PrintTo(const FloorCase& c, std::ostream* out)
{
    *out << c.title;
}

class FloorLook : public ProceduralDraw, public ::testing::WithParamInterface<FloorCase> {};

// The floor faces the camera 400 units away; its own turn undoes the one its
// draw makes. Red and blue halves of the picture lie along s = 0.07 x + scrollS.
TEST_P(FloorLook, TexturesByFloorPositionPlusScrollAndIsLitFromItsCorner)
{
    const auto halves = pictureMaterial(2, 1, {{255, 0, 0, 255}, {0, 0, 255, 255}});
    ChessFloor* floor = add(new ChessFloor);
    // A null material is a valid case: the floor is still drawn and lit, and its 148, 133, 140 are
    // the light's own channels, the same values the red and blue halves show.
    floor->material = GetParam().textured ? halves.get() : nullptr;
    floor->position.z = -400.0f;
    floor->rotation.x = 90.0f;
    // With both speeds at 0, the update inside drawFrame cannot move scrollS away from the case's
    // value.
    floor->scrollSpeedS = floor->scrollSpeedT = 0.0f;
    floor->scrollS = GetParam().scroll;

    drawFrame();

    const FloorCase& expected = GetParam();
    EXPECT_TRUE(ColourNear(pixelAt(400, 300), expected.r, expected.g, expected.b, 12));
    EXPECT_TRUE(ColourNear(pixelAt(30, 30), 0, 0, 0));  // beyond the floor's edge
    EXPECT_TRUE(CapabilitiesAre({{GL_LIGHTING, false}, {GL_LIGHT0, false}, {GL_TEXTURE_GEN_S, false},
                                 {GL_TEXTURE_GEN_T, false}, {GL_CULL_FACE, true}, {GL_TEXTURE_2D, true}}));
    GLint mode = 0;
    // A draw that ended on another matrix stack would send the next object's transform there.
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

// Light: 0.9 x 0.8 diffuse at cos 0.73, plus ambient: about 0.58 of the texel.
INSTANTIATE_TEST_SUITE_P(Floors, FloorLook, ::testing::Values(
    FloorCase{"red_half", true, 0.25f, 148, 0, 0},
    FloorCase{"blue_half", true, 0.75f, 0, 0, 140},
    FloorCase{"untextured", false, 0.25f, 148, 133, 140}),
    [](const auto& tested) { return std::string(tested.param.title); });

TEST_F(ProceduralDraw, FloorDropShadesThePoolAndLeavesTheSurround)
{
    const auto grey = colourMaterial(0.8f, 0.8f, 0.8f);
    ChessFloor* floor = add(new ChessFloor);
    floor->material = grey.get();
    floor->position.z = -400.0f;
    floor->rotation.x = 90.0f;
    // The test sets the time step and moves the clock itself, so the ripple does not depend on how
    // fast the machine runs.
    clock.delta = 0.01;
    drawFrame();
    const std::vector<Pixel> flat = readFrame();

    // The only input between the two pictures apart from time: it starts the drop, and eight steps
    // of 0.01 then let the ripple spread.
    floor->sync(0);
    for (int frame = 0; frame < 8; ++frame) {
        clock.now += clock.delta;
        drawFrame();
    }
    const std::vector<Pixel> rippled = readFrame();

    // The pool spans 185 / 480 of the half width: pixels 246 to 554.
    int changedInPool = 0;
    // Row 300 is the middle of the window, and the frame is stored as rows of 800 pixels. Each
    // comparison adds 0 or 1, so this counts pixels whose red moved by more than 2 levels.
    for (int x = 250; x < 550; ++x)
        changedInPool += std::abs(flat[300 * 800 + x].r - rippled[300 * 800 + x].r) > 2;
    EXPECT_GT(changedInPool, 20);
    // Two points on either side of the pool, whose shade must stay within 1 level of the flat
    // frame.
    for (int x : {80, 200, 600, 720})
        EXPECT_TRUE(ColourNear(rippled[300 * 800 + x], flat[300 * 800 + x].r, flat[300 * 800 + x].g,
                               flat[300 * 800 + x].b, 1)) << x;
}

// The textured tube gives 102 in each of two passes, so 204. The untextured one is white and is
// already held at 255.
struct KnotCase {
    const char* title;
    bool textured;
    int brightest;  // green of the brightest pixel: opaque pass plus the same again
};

void PrintTo(const KnotCase& c, std::ostream* out)
{
    *out << c.title;
}

class KnotLook : public ProceduralDraw, public ::testing::WithParamInterface<KnotCase> {};

TEST_P(KnotLook, GlowPassAddsTheTubeOnceMoreAndStaysAdditive)
{
    // Texel green 0.4; the material's own colour is overridden by white.
    const auto dimGreen = pictureMaterial(1, 1, {{0, 102, 0, 255}});
    // If this colour were used, green would be about 10 a pass and 20 in all, far from the 204
    // expected.
    dimGreen->green = 0.1f;
    TorusKnot* knot = add(new TorusKnot);
    knot->material = GetParam().textured ? dimGreen.get() : nullptr;
    knot->position.z = -200.0f;

    drawFrame();

    int brightest = 0, covered = 0, othersMax = 0;
    // One walk over the frame gathers three facts: the strongest green, how many pixels the tube
    // covers, and the strongest red or blue. The texel has neither red nor blue, so with the
    // texture the last must be 0.
    for (const Pixel& p : readFrame()) {
        brightest = std::max<int>(brightest, p.g);
        covered += p.g > 0;
        othersMax = std::max<int>(othersMax, std::max(p.r, p.b));
    }
    EXPECT_NEAR(brightest, GetParam().brightest, 4);
    EXPECT_GT(covered, 5000);
    EXPECT_EQ(othersMax, GetParam().textured ? 0 : 255);
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    // Both factors stay at GL_ONE, so whatever is drawn next without setting its own blending is
    // added to the picture.
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE);
    EXPECT_TRUE(CapabilitiesAre({{GL_BLEND, true}, {GL_LIGHTING, true}, {GL_LIGHT0, true},
                                 {GL_TEXTURE_2D, true}, {GL_TEXTURE_GEN_S, false}}));
}

INSTANTIATE_TEST_SUITE_P(Knots, KnotLook, ::testing::Values(
    KnotCase{"sphere_mapped", true, 204}, KnotCase{"untextured", false, 255}),
    [](const auto& tested) { return std::string(tested.param.title); });

// The ball's vertex on latitude line m at step j, from the formulas.
MeshVertex expectedBallVertex(int m, int j, float wobble)
{
    // Reads the shared clocks at the moment of the call, so a surface must be compared before
    // another ball's update moves them on.
    const VectorBallClocks& c = vectorBallClocks;
    // Runs from 0 at one pole to 1 at the other over the 50 bands.
    const float v = m / 50.0f;
    const float w = 12.566371f * v;
    // At rest the radius is 60 at the poles and 40 at the equator. The waves are scaled by sin(pi
    // v), so the poles stay put, and by wobble, so a wobble of 0 gives the rest shape at any clock
    // time. The terms in j complete whole turns over 50 steps, three and one, so the surface
    // closes without a seam.
    const float radius = 40 + 20 * (1 - std::sin(3.1415927f * v)) +
                         wobble * std::sin(3.1415927f * v) *
                             (10 + 4 * std::sin(c.waveTimeA + 18.849556f * j / 50) +
                              12 * (std::sin(c.waveTimeB + 6.2831855f * j / 50) + std::cos(c.waveTimeB + w)) +
                              std::sin(c.waveTimeA + w));
    const float theta = 3.1415927f * m / 50;
    const float phi = 6.2831855f * j / 50;
    MeshVertex vertex;
    vertex.position = {radius * std::sin(theta) * std::sin(phi), radius * std::sin(theta) * std::cos(phi),
                       radius * std::cos(theta)};
    const float length = std::sqrt(vertex.position.x * vertex.position.x +
                                   vertex.position.y * vertex.position.y +
                                   vertex.position.z * vertex.position.z);
    // The normal is the direction from the ball's centre, not the true slope of the wavy surface.
    vertex.normal = vertex.position.multiply(1.0f / length);
    return vertex;
}

::testing::AssertionResult SurfaceMatches(const VectorBall& ball, float wobble)
{
    for (int band = 0; band < 50; ++band) {
        for (int j = 0; j < 50; ++j) {
            for (int half = 0; half < 2; ++half) {
                const MeshVertex expected = expectedBallVertex(band + 1 - half, j, wobble);
                const MeshVertex& actual = ball.renderBuffer[100 * band + 2 * j + half];
                // Normals have unit length while positions run to tens of units, so the normals
                // get the tighter tolerance.
                for (auto [a, e, tolerance] : {std::tuple{actual.position, expected.position, 1e-4f},
                                               std::tuple{actual.normal, expected.normal, 1e-6f}}) {
                    if (std::abs(a.x - e.x) > tolerance || std::abs(a.y - e.y) > tolerance ||
                        std::abs(a.z - e.z) > tolerance)
                        return ::testing::AssertionFailure()
                               << "band " << band << " step " << j << " vertex " << half << ": ("
                               << a.x << ", " << a.y << ", " << a.z << ") is not (" << e.x << ", "
                               << e.y << ", " << e.z << ")";
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(ProceduralDraw, BallRestsUntilSyncOneThenGrowsWavesOnSharedClocks)
{
    VectorBall* ball = add(new VectorBall);
    // These are already in effect once the ball has been added, before anything is drawn.
    EXPECT_TRUE(CapabilitiesAre({{GL_COLOR_MATERIAL, true}, {GL_CULL_FACE, false}}));
    EXPECT_TRUE(ball->rotating);
    EXPECT_TRUE(SurfaceMatches(*ball, 0.0f));  // built by init, before any update
    const MeshVertex pole = ball->renderBuffer[1];
    EXPECT_NEAR(pole.position.z, 60.0f, 1e-4);

    FrameClock frame{0.5, 0.0, 1.0};
    // None of these numbers may start the waves; only 1 does.
    for (int32_t n : {0, 2, 7, 255})
        ball->sync(n);
    ball->update(frame);
    EXPECT_FLOAT_EQ(vectorBallClocks.waveTimeA, 5.0f);
    EXPECT_FLOAT_EQ(vectorBallClocks.waveTimeB, 4.0f);
    EXPECT_TRUE(SurfaceMatches(*ball, 0.0f));  // the same rest shape, whatever the clocks

    // A second ball advances the same clocks in its own update.
    VectorBall* other = add(new VectorBall);
    // The second call must change nothing: the wobble below still starts from 0 and advances once
    // per update.
    ball->sync(1);
    ball->sync(1);
    float wobbleTime = 0.0f;
    for (int step = 0; step < 4; ++step) {
        ball->update(frame);
        // The wobble uses the time from before this update's step, so the first pass gives 0 and
        // the second 1.5 x sin(0.05), about 0.075.
        const float wobble = 1.5f * std::sin(wobbleTime);
        // Added in double and rounded to float at each step, so that the running sum keeps the
        // same rounding as the expected value.
        wobbleTime = static_cast<float>(wobbleTime + 0.5 * 0.1);
        EXPECT_FLOAT_EQ(ball->wobble, wobble);
        EXPECT_TRUE(SurfaceMatches(*ball, wobble)) << "update " << step;
        // Comes after the surface check because it advances the shared wave clocks, which the
        // expected vertices are computed from.
        other->update(frame);
    }
    // One update before the loop and two in each of its four steps make nine, at 5 apiece. The
    // second ball never got sync 1, so it moves the wave clocks but neither wobbles nor advances
    // wobbleTime.
    EXPECT_FLOAT_EQ(vectorBallClocks.waveTimeA, 45.0f);
    EXPECT_FLOAT_EQ(vectorBallClocks.wobbleTime, wobbleTime);
    EXPECT_FLOAT_EQ(other->wobble, 0.0f);
}

TEST_F(ProceduralDraw, BallIsLitAndLeavesItsShellScaleOnTheMatrix)
{
    VectorBall* ball = add(new VectorBall);
    ball->position.z = -300.0f;
    ball->rotation.x = 90.0f;  // the equator towards the camera

    drawFrame();

    // Around the centre: lit surface between the dark blue wires.
    const std::vector<Pixel> frame = readFrame();
    // The square around the centre holds 41 x 41 = 1681 pixels. Lit surface is bright with more
    // blue than red, wire is blue with almost no red, and both must be well represented.
    int lit = 0, wire = 0;
    for (int y = 280; y <= 320; ++y) {
        for (int x = 380; x <= 420; ++x) {
            const Pixel& p = frame[y * 800 + x];
            lit += p.r > 100 && p.b > p.r;
            wire += p.r < 10 && p.b > 80;
        }
    }
    EXPECT_GT(lit, 200);
    EXPECT_GT(wire, 200);
    // The equator's 40 units grow to about 46 on the outer shell, roughly 51 pixels at this
    // distance, so 70 is outside.
    EXPECT_TRUE(ColourNear(pixelAt(400 + 70, 300), 0, 0, 0));  // beyond the outer shell

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Called directly on an identity matrix, without the object's own transform, so that the
    // matrix read back holds only what draw itself left there.
    ball->draw();
    GLfloat matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    // The scales multiply up to about 1.1588. Elements 0, 5 and 10 are the diagonal of GL's 4 x 4
    // matrix. A caller that draws more afterwards inherits this scale unless it saves and restores
    // the matrix.
    const float shells = 1.001f * 1.05f * 1.05f * 1.05f;
    for (int axis : {0, 5, 10})
        EXPECT_NEAR(matrix[axis], shells, 1e-5);
    glLoadIdentity();

    // Culling is on here although it was off right after the ball was added, and both lights stay
    // enabled while lighting itself is off.
    EXPECT_TRUE(CapabilitiesAre({{GL_LIGHTING, false}, {GL_TEXTURE_2D, false}, {GL_CULL_FACE, true},
                                 {GL_BLEND, true}, {GL_LIGHT0, true}, {GL_LIGHT1, true},
                                 {GL_COLOR_MATERIAL, true}}));
    GLfloat lineWidth = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    EXPECT_FLOAT_EQ(lineWidth, 2.0f);
    GLint destination = 0;
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(ProceduralDraw, SymbolsDrawOverTheSceneWhateverTheirTransform)
{
    const auto green = colourMaterial(0, 1, 0);
    Square* wall = add(new Square);
    wall->material = green.get();
    wall->position.z = -1.5f;  // in front of the symbols' depth, covering the window
    Vector3 big{4.0f, 4.0f, 1.0f};
    wall->scale = &big;
    Symbols* symbols = add(new Symbols);
    // An offset and a turn that would move the symbols well away if they were applied; the pixels
    // below expect them at their fixed place in the window.
    symbols->position = Vector3{5.0f, -3.0f, -20.0f};
    symbols->rotation.z = 45.0f;

    drawFrame();
    // symbolCount is still 0 here, so the wall must show where the first symbol will appear.
    EXPECT_TRUE(ColourNear(pixelAt(140, 460), 0, 255, 0));  // nothing before a load

    // Top row red, bottom row blue; the first symbol spans rows 450 to 540.
    const auto picture = pictureMaterial(1, 2, {{255, 0, 0, 255}, {0, 0, 255, 255}});
    // The slot is filled by hand in place of a load. The slot and the count go together, and the
    // material must live until the frame is drawn.
    symbols->symbolMaterials[0] = picture.get();
    symbols->symbolCount = 1;
    drawFrame();
    // Rows 460 and 530 fall in the upper and lower halves of the symbol, so the picture is
    // upright. Row 440 is just above it and column 220 is beside it, and both still show the wall.
    EXPECT_TRUE(ColourNear(pixelAt(140, 460), 255, 0, 0));
    EXPECT_TRUE(ColourNear(pixelAt(140, 530), 0, 0, 255));
    EXPECT_TRUE(ColourNear(pixelAt(140, 440), 0, 255, 0));
    EXPECT_TRUE(ColourNear(pixelAt(220, 460), 0, 255, 0));

    // The symbols were painted over a nearer wall, yet the depth test has to be on again for the
    // objects that follow.
    EXPECT_TRUE(CapabilitiesAre({{GL_DEPTH_TEST, true}, {GL_CULL_FACE, false}, {GL_BLEND, true},
                                 {GL_TEXTURE_2D, true}}));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

}  // namespace
