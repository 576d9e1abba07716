/*
 * Keeps materials in a linked list whose head is a global object, not a heap node, so a failed
 * lookup can fall back on it even before any file is read.
 */
#include "assets/Material.h"

#include <GL/gl.h>

#include "base/ReaderNotes.h"

Material materialLibrary;

Material::~Material()
{
    // Frees the followers one by one: a long file must not turn into deep
    // recursion through the destructors.
    Material* follower = next;
    next = nullptr;
    while (follower) {
        Material* after = follower->next;
        // With both links cut, the follower's own destructor finds nothing to free or unlink, so
        // nesting stays one level deep.
        follower->next = nullptr;
        follower->prev = nullptr;
        delete follower;
        follower = after;
    }
    if (prev && prev->next == this)
        prev->next = nullptr;
}

void Material::apply() const
{
    glEnable(GL_TEXTURE_2D);
    texture.bind();
    glColor4f(red, green, blue, alpha);
}

Material* Material::lookup(const std::string& text)
{
    for (Material* node = this; node; node = node->next) {
        // A node without a name never matches, not even an empty `text`.
        if (node->name && *node->name == text)
            return node;
    }
    return nullptr;
}

void Material::append(Material* material)
{
    Material* last = this;
    // Called on the tail, as the materials reader does, this walk ends at once.
    while (last->next)
        last = last->next;
    last->next = material;
    material->prev = last;
}

void Material::clear()
{
    Material* follower = next;
    next = nullptr;
    if (follower) {
        follower->prev = nullptr;
        delete follower;
    }
    name.reset();
    texture.release();
    texture.wrapS = texture.wrapT = GL_CLAMP;
    texture.minFilter = texture.magFilter = GL_LINEAR;
    red = green = blue = alpha = 0.0f;
}

Material* findMaterial(const std::string& text)
{
    Material* found = materialLibrary.lookup(text);
    if (!found)
        noteHere([&] {
            return "no material named " + quoted(text) + ": the first material (" +
                   quoted(materialLibrary.name.value_or("")) + ") is used";
        });
    return found ? found : &materialLibrary;
}

void loadMaterials(const std::string& path)
{
    // Nothing is cleared first: on a filled list, the first record overwrites the head and later
    // ones follow the old tail.
    readMaterials(materialLibrary, path);
}
