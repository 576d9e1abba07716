/*
 * Uploads small textures and asks GL what it now holds: the name, size, wrapping and filters. The
 * two query helpers look at whatever is bound to GL_TEXTURE_2D, so they describe the latest
 * upload, which leaves its texture bound. Calls that bind something else in between would change
 * what they report.
 */
#include <GL/gl.h>

#include "assets/Texture.h"
#include "support/GlWindow.h"

namespace {

GLint boundTexture()
{
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

GLint parameter(GLenum which)
{
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, which, &value);
    return value;
}

// The sides are set first because allocatePixels takes no size of its own. A failed ASSERT here
// returns from this helper, not from the calling test.
void fillSolid(Texture& texture, int32_t width, int32_t height)
{
    texture.width = width;
    texture.height = height;
    ASSERT_TRUE(texture.allocatePixels());
    for (size_t i = 0; i < texture.pixelBytes(); ++i)
        texture.pixels[i] = 200;
}

using TextureUpload = GlTest;

// No parameters are set beforehand, so the values read back are the texture's defaults.
TEST_F(TextureUpload, NewTextureUploadsWithClampAndLinear)
{
    Texture texture;
    fillSolid(texture, 2, 2);
    texture.upload();
    ASSERT_NE(texture.textureName, 0u);
    EXPECT_EQ(boundTexture(), GLint(texture.textureName));
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), GL_CLAMP);
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_TRUE(texture.hasPixels());  // uploading keeps the picture
}

TEST_F(TextureUpload, StoredParametersReachGl)
{
    Texture texture;
    fillSolid(texture, 4, 4);
    // The two wraps differ, as do the two filters below, so a swapped pair would be noticed.
    texture.setWrap(GL_REPEAT, GL_CLAMP_TO_EDGE);
    texture.setFilters(GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST);
    texture.upload();
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

TEST_F(TextureUpload, SecondUploadReplacesTheFirstTexture)
{
    Texture texture;
    fillSolid(texture, 2, 2);
    texture.upload();
    const GLuint first = texture.textureName;
    texture.upload();
    EXPECT_TRUE(glIsTexture(texture.textureName));
    // GL may hand out a deleted name again. With equal names the old texture cannot be told from
    // the new one, so its deletion is checked when they differ.
    if (texture.textureName != first) {
        EXPECT_FALSE(glIsTexture(first));
    }
    texture.release();
    EXPECT_EQ(texture.textureName, 0u);
    EXPECT_FALSE(texture.hasPixels());
}

// The first texture is uploaded without a picture and still gets a name; binding the second, which
// has none, must not replace it with name 0.
TEST_F(TextureUpload, BindingWithoutATextureKeepsThePreviousBinding)
{
    Texture uploaded;
    uploaded.upload();
    Texture never;
    never.bind();
    EXPECT_EQ(boundTexture(), GLint(uploaded.textureName));
}

TEST_F(TextureUpload, SidesThatAreNoPowersOfTwoAreRescaled)
{
    Texture texture;
    fillSolid(texture, 100, 60);
    texture.upload();
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 100 & 99 is 96.
    // Zero would pass as well, hence the checks above.
    EXPECT_EQ(width & (width - 1), 0);
    EXPECT_EQ(height & (height - 1), 0);
}

TEST_F(TextureUpload, FailedImageStillGetsANameAndItsParameters)
{
    Texture texture;
    EXPECT_FALSE(texture.loadImage("no such file.png"));
    texture.setFilters(GL_NEAREST, GL_NEAREST);
    texture.upload();
    EXPECT_NE(texture.textureName, 0u);
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    // Starts at -1 so that the expected 0, GL's width for a level without an image, must have come
    // from the query.
    GLint width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 0);
}

}  // namespace
