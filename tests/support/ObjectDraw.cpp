/*
 * Builds materials from texels held in memory and draws objects under a root that is activated for
 * each test. The GL state is reset after the base class's set-up and once more at tear-down, so
 * fog, lighting or a clear colour changed by one test does not reach the next.
 */
#include "support/ObjectDraw.h"

#include <GL/gl.h>

#include <algorithm>

#include "shell/Player.h"

std::unique_ptr<Material> pictureMaterial(int32_t width, int32_t height,
                                          const std::vector<Texel>& texels, float alpha)
{
    auto material = std::make_unique<Material>();
    Texture& texture = material->texture;
    texture.width = width;
    texture.height = height;
    EXPECT_TRUE(texture.allocatePixels());
    // Texel i fills bytes 4i to 4i + 3, so `texels` must not hold more than width * height
    // entries.
    for (size_t i = 0; i < texels.size(); ++i)
        std::copy(texels[i].begin(), texels[i].end(), texture.pixels.get() + i * 4);
    texture.setFilters(GL_NEAREST, GL_NEAREST);
    texture.upload();
    material->red = material->green = material->blue = 1.0f;
    material->alpha = alpha;
    return material;
}

std::unique_ptr<Material> colourMaterial(float r, float g, float b, float a)
{
    auto material = pictureMaterial(1, 1, {{255, 255, 255, 255}});
    material->red = r;
    material->green = g;
    material->blue = b;
    material->alpha = a;
    return material;
}

void ObjectDraw::SetUp()
{
    GlTest::SetUp();
    resetState();
    root.activate();
}

void ObjectDraw::TearDown()
{
    resetState();
}

void ObjectDraw::resetState()
{
    setFixedGlState();
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void ObjectDraw::drawFrame()
{
    beginFrame();
    root.update(clock);
    root.draw(clock);
}
