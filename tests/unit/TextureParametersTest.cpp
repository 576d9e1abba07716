/*
 * Checks how Texture takes filter and wrap settings without making any OpenGL call itself. The two
 * setters treat a bad value differently: a filter is replaced by GL_LINEAR, a wrap mode leaves the
 * old one in place.
 */
#include <gtest/gtest.h>

#include "assets/Texture.h"

namespace {

struct FilterCase {
    GLenum min, mag;
    GLenum storedMin, storedMag;
};

class TextureFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(TextureFilters, StoreValidFiltersAndReplaceOthersWithLinear)
{
    Texture texture;
    texture.setFilters(GetParam().min, GetParam().mag);
    EXPECT_EQ(texture.minFilter, GetParam().storedMin);
    EXPECT_EQ(texture.magFilter, GetParam().storedMag);
}

// The two filters are judged apart: GL_LINEAR_MIPMAP_LINEAR is kept for shrinking but becomes
// GL_LINEAR for enlarging, where OpenGL has no mipmap filters.
INSTANTIATE_TEST_SUITE_P(Values, TextureFilters, ::testing::Values(
    FilterCase{GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST, GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST},
    FilterCase{GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_LINEAR},
    FilterCase{GL_NEAREST, GL_LINEAR, GL_NEAREST, GL_LINEAR},
    FilterCase{GL_NEAREST_MIPMAP_NEAREST, 0, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR},
    FilterCase{GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST},
    FilterCase{GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST},
    FilterCase{0, 0, GL_LINEAR, GL_LINEAR}));

TEST(TextureWrap, KeepsTheOldValueForAnythingButAWrapMode)
{
    Texture texture;
    EXPECT_EQ(texture.wrapS, GLenum(GL_CLAMP));
    EXPECT_EQ(texture.wrapT, GLenum(GL_CLAMP));
    // Each direction is judged by itself: the 0 leaves T at GL_CLAMP while S changes. The next
    // call does the reverse, with a filter constant as the bad value for S.
    texture.setWrap(GL_REPEAT, 0);
    EXPECT_EQ(texture.wrapS, GLenum(GL_REPEAT));
    EXPECT_EQ(texture.wrapT, GLenum(GL_CLAMP));
    texture.setWrap(GL_LINEAR, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texture.wrapS, GLenum(GL_REPEAT));
    EXPECT_EQ(texture.wrapT, GLenum(GL_CLAMP_TO_EDGE));
    texture.setWrap(GL_CLAMP, GL_REPEAT);
    EXPECT_EQ(texture.wrapS, GLenum(GL_CLAMP));
    EXPECT_EQ(texture.wrapT, GLenum(GL_REPEAT));
}

TEST(TextureDefaults, EmptyWithClampAndLinear)
{
    Texture texture;
    EXPECT_EQ(texture.textureName, 0u);
    EXPECT_FALSE(texture.hasPixels());
    EXPECT_EQ(texture.minFilter, GLenum(GL_LINEAR));
    EXPECT_EQ(texture.magFilter, GLenum(GL_LINEAR));
}

}  // namespace
