#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "scene/CurvePath.h"
#include "support/TestFiles.h"

namespace {

// Builds the bytes of a curve file: segment count, then 64 keys of point,
// in-handle, out-handle and four unused bytes.
class CurveFileBuilder {
public:
    explicit CurveFileBuilder(int32_t segments) : bytes(CurvePath::fileBytes, 0)
    {
        std::memcpy(bytes.data(), &segments, 4);
    }
    CurveFileBuilder& key(int k, Vector3 point, Vector3 in = {}, Vector3 out = {})
    {
        const size_t base = 4 + size_t(k) * 40;
        put(base, point);
        put(base + 12, in);
        put(base + 24, out);
        return *this;
    }
    std::string text(size_t length = CurvePath::fileBytes) const
    {
        return std::string(bytes.begin(), bytes.begin() + length);
    }

private:
    void put(size_t offset, Vector3 v) { std::memcpy(bytes.data() + offset, &v, 12); }
    std::vector<char> bytes;
};

void expectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

CurvePath* loadFrom(const TempDir& dir, const std::string& bytes)
{
    return loadCurveFile(dir.write("path.crv", bytes));
}

TEST(CurvePath, PassesThroughItsKeysAndWrapsTheParameter)
{
    TempDir dir;
    CurveFileBuilder file(4);
    for (int k = 0; k <= 4; ++k)
        file.key(k, {float(k * 10), float(k), 0.0f});
    const CurvePath* path = loadFrom(dir, file.text());

    struct Case {
        float t;
        Vector3 expected;
    };
    const Case cases[] = {
        {0.0f, {0, 0, 0}},     // first key
        {1.0f, {40, 4, 0}},    // last key, without reading key 5
        {0.5f, {20, 2, 0}},    // key 2
        {1.25f, {10, 1, 0}},   // wraps to 0.25, key 1
        {2.0f, {0, 0, 0}},     // wraps to 0
        {-0.25f, {30, 3, 0}},  // wraps to 0.75, key 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        expectNear(path->evaluate(c.t), c.expected);
    }
}

TEST(CurvePath, ChoosesTheSegmentAndItsLocalParameter)
{
    TempDir dir;
    CurveFileBuilder file(4);
    for (int k = 0; k <= 4; ++k)
        file.key(k, {float(k * 10), 0, 0});
    const CurvePath* path = loadFrom(dir, file.text());
    // t = 0.6: segment 2 (keys 2 and 3) at u = 0.4; zero handles give the
    // eased straight line 3u^2 - 2u^3 of the way from key 2 to key 3.
    const float u = 0.4f;
    const float eased = 3 * u * u - 2 * u * u * u;
    expectNear(path->evaluate(0.6f), {20 + 10 * eased, 0, 0}, 1e-3f);
}

TEST(CurvePath, MidpointOfOneSegmentAndHandlesBendIt)
{
    TempDir dir;
    const CurvePath* straight =
        loadFrom(dir, CurveFileBuilder(1).key(0, {0, 0, 0}).key(1, {2, 4, 6}).text());
    expectNear(straight->evaluate(0.5f), {1, 2, 3});

    // Handles pulling up at both ends lift the middle by 3/4 of their height.
    const CurvePath* bent = loadFrom(
        dir, CurveFileBuilder(1).key(0, {0, 0, 0}, {}, {0, 4, 0}).key(1, {2, 0, 0}, {0, 4, 0}).text());
    expectNear(bent->evaluate(0.5f), {1, 3, 0});
}

TEST(CurvePath, OutOfRangeSegmentCountsStayWithinTheKeys)
{
    TempDir dir;
    for (int32_t count : {0, -1, -2147483647, 64, 65, 1000000, 2147483647}) {
        SCOPED_TRACE(count);
        CurveFileBuilder file(count);
        for (int k = 0; k < 64; ++k)
            file.key(k, {float(k), 0, 0});
        const CurvePath* path = loadFrom(dir, file.text());
        for (float t : {0.0f, 0.3f, 0.999f, 1.0f}) {
            const Vector3 p = path->evaluate(t);
            EXPECT_GE(p.x, 0.0f);
            EXPECT_LE(p.x, 63.0f);
        }
        if (count <= 0)
            expectNear(path->evaluate(0.7f), {0, 0, 0});
    }
}

// The one place the stored count is held, for the player and the tools alike.
TEST(CurvePath, HoldsItsStoredSegmentCountToTheKeys)
{
    const struct {
        int32_t stored;
        int usable;
    } cases[] = {
        {-2147483647 - 1, 0}, {-1, 0}, {0, 0}, {1, 1}, {62, 62}, {63, 63}, {64, 63}, {2147483647, 63},
    };
    for (const auto& c : cases) {
        CurvePath path;
        path.segmentCount = c.stored;
        EXPECT_EQ(path.usableSegments(), c.usable) << c.stored;
    }
}

TEST(CurvePath, NonFiniteParametersGiveTheFirstKey)
{
    TempDir dir;
    const CurvePath* path =
        loadFrom(dir, CurveFileBuilder(1).key(0, {5, 5, 5}).key(1, {9, 9, 9}).text());
    for (float t : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()})
        expectNear(path->evaluate(t), {5, 5, 5});
}

TEST(CurvePath, ShortAndMissingFilesKeepUnreadKeysAtZero)
{
    TempDir dir;
    const std::string full =
        CurveFileBuilder(1).key(0, {1, 2, 3}).key(1, {7, 8, 9}).text();

    // Only the count and key 0's point: key 1 stays at the origin.
    const CurvePath* shortPath = loadFrom(dir, full.substr(0, 16));
    EXPECT_EQ(shortPath->segmentCount, 1);
    expectNear(shortPath->evaluate(0.0f), {1, 2, 3});
    expectNear(shortPath->evaluate(1.0f), {0, 0, 0});

    // Fewer than 4 bytes, nothing at all, or no file: a still path at zero.
    for (const std::string& bytes : {full.substr(0, 3), std::string()}) {
        const CurvePath* path = loadFrom(dir, bytes);
        expectNear(path->evaluate(0.5f), {0, 0, 0});
    }
    const CurvePath* missing = loadCurveFile(dir.path() + "/no-such.crv");
    EXPECT_EQ(missing->segmentCount, 0);
    expectNear(missing->evaluate(0.5f), {0, 0, 0});
}

// Each "curve" line reads its file anew, but a script that repeats the line,
// or is reloaded for hours, must not pile up a path per read: reads of the
// same bytes share one. A file changed between reads gives a new path, and the
// old one stays as it was for the objects still following it.
TEST(CurvePath, ReadsOfTheSameBytesShareOnePath)
{
    TempDir dir;
    const std::string up = CurveFileBuilder(1).key(1, {0, 10, 0}).text();
    CurvePath* first = loadFrom(dir, up);
    for (int read = 0; read < 100; ++read)
        ASSERT_EQ(loadFrom(dir, up), first);

    CurvePath* changed = loadFrom(dir, CurveFileBuilder(1).key(1, {5, 0, 0}).text());
    EXPECT_NE(changed, first);
    expectNear(changed->evaluate(1.0f), {5, 0, 0});
    expectNear(first->evaluate(1.0f), {0, 10, 0});
    expectNear(readCurveFile(dir.path() + "/path.crv").evaluate(1.0f), {5, 0, 0});

    // Every missing file reads as the same all-zero image.
    EXPECT_EQ(loadCurveFile(dir.path() + "/a.crv"), loadCurveFile(dir.path() + "/b.crv"));
}

TEST(CurvePath, ScriptPathsWithBackslashesOpen)
{
    TempDir dir;
    dir.write("data/up.crv", CurveFileBuilder(1).key(1, {0, 10, 0}).text());
    WorkingDirectory inside(dir.path());
    expectNear(loadCurveFile("data\\up.crv")->evaluate(1.0f), {0, 10, 0});
}

}  // namespace
