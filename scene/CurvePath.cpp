#include "scene/CurvePath.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/FilePath.h"
#include "base/ReaderNotes.h"

namespace {

// Paths are referred to by objects long after the action that loaded them is
// gone, so they are kept here for the whole run, one for each distinct file
// image (the 2564 bytes read). Nothing changes a path once read, so lines that
// read the same bytes share it: a script repeating a "curve" line, or reloaded
// again and again, holds one path per distinct file rather than one per line.
std::unordered_map<std::string, std::unique_ptr<CurvePath>>& curveStore()
{
    static std::unordered_map<std::string, std::unique_ptr<CurvePath>> store;
    return store;
}

int32_t int32At(const uint8_t* image, size_t offset)
{
    const uint32_t bits = uint32_t(image[offset]) | uint32_t(image[offset + 1]) << 8 |
                          uint32_t(image[offset + 2]) << 16 | uint32_t(image[offset + 3]) << 24;
    int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float floatAt(const uint8_t* image, size_t offset)
{
    const int32_t bits = int32At(image, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

Vector3 vectorAt(const uint8_t* image, size_t offset)
{
    return {floatAt(image, offset), floatAt(image, offset + 4), floatAt(image, offset + 8)};
}

}  // namespace

int CurvePath::usableSegments() const
{
    if (segmentCount < 0)
        return 0;
    return segmentCount > maxSegments ? maxSegments : segmentCount;
}

Vector3 CurvePath::evaluate(float t) const
{
    if (t > 1.0f || t < 0.0f)
        t = t - std::floor(t);
    // A non-finite parameter (a script can write "nan") has no place on the path.
    if (!(t >= 0.0f && t <= 1.0f))
        t = 0.0f;

    const int segments = usableSegments();
    const float x = t * static_cast<float>(segments);
    const int d = static_cast<int>(x);
    if (d >= segments)
        return keys[segments].point;  // t == 1: the last point, without key d + 1

    const float u = x - static_cast<float>(d);
    const float s = 1.0f - u;
    const CurveKey& from = keys[d];
    const CurveKey& to = keys[d + 1];
    const Vector3 b0 = from.point;
    const Vector3 b1 = from.point.add(from.outHandle);
    const Vector3 b2 = to.point.add(to.inHandle);
    const Vector3 b3 = to.point;
    const float three = 3.0f;
    return b0.multiply(s * s * s)
        .add(b1.multiply(three * s * s * u))
        .add(b2.multiply(three * s * u * u))
        .add(b3.multiply(u * u * u));
}

namespace {

void noteShortCurve(ReaderNotes& notes, const std::string& path, bool opened, size_t size)
{
    if (!opened)
        notes.addHere("curve file " + quoted(path) +
                      " cannot be read: the object stays at its curve origin");
    else if (size < CurvePath::fileBytes)
        notes.addHere("curve file " + quoted(path) + " has " + std::to_string(size) +
                      " bytes, not " + std::to_string(CurvePath::fileBytes) +
                      ": the keys it does not reach are zero");
}

// A curve file's image: its first 2564 bytes, zero past the end of a short or
// missing file, exactly as if the image had been zeroed and the file read
// over it.
std::string curveImage(const std::string& path)
{
    std::vector<uint8_t> bytes;
    const bool opened = readFileBytes(path, bytes, CurvePath::fileBytes);
    if (ReaderNotes* notes = installedNotes())
        noteShortCurve(*notes, path, opened, bytes.size());
    std::string image(CurvePath::fileBytes, '\0');
    if (!bytes.empty())
        std::memcpy(image.data(), bytes.data(), bytes.size());
    return image;
}

CurvePath pathFromImage(const std::string& text)
{
    const auto* image = reinterpret_cast<const uint8_t*>(text.data());
    CurvePath curve;
    curve.segmentCount = int32At(image, 0);
    for (int k = 0; k < CurvePath::keyCount; ++k) {
        const size_t base = 4 + size_t(k) * CurvePath::keyBytes;
        curve.keys[k].point = vectorAt(image, base);
        curve.keys[k].inHandle = vectorAt(image, base + 12);
        curve.keys[k].outHandle = vectorAt(image, base + 24);
    }
    return curve;
}

}  // namespace

CurvePath readCurveFile(const std::string& path)
{
    return pathFromImage(curveImage(path));
}

CurvePath* loadCurveFile(const std::string& path)
{
    const std::string image = curveImage(path);
    std::unique_ptr<CurvePath>& stored = curveStore()[image];
    if (!stored)
        stored = std::make_unique<CurvePath>(pathFromImage(image));
    return stored.get();
}
