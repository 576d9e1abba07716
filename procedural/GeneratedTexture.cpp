/*
 * Brackets a draw with generated S and T texture coordinates, switching 2D texturing off in
 * between when the material is null.
 */
#include "procedural/GeneratedTexture.h"

#include "assets/Material.h"

void beginGeneratedTexture(const Material* material, GLint mode)
{
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    if (material)
        material->apply();
    else
        glDisable(GL_TEXTURE_2D);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
}

void endGeneratedTexture(const Material* material)
{
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    // Needs the same pointer as the begin call; texturing is switched on whatever its state was
    // before.
    if (!material)
        glEnable(GL_TEXTURE_2D);
}
