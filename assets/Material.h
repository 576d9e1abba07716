#pragma once

#include <optional>
#include <string>

#include "assets/Texture.h"

// A named texture with an RGBA colour. All materials of a run form one doubly
// linked list headed by `materialLibrary`, filled once from the materials file.
// A node owns its successor.
class Material {
public:
    Material() = default;
    // Frees the name, the texture and every following node, and clears the
    // predecessor's link to this node.
    ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // Texturing on, the texture bound (when it has a GL name), the colour set.
    void apply() const;
    // First node from this one on whose name is `text`; nullptr on a miss.
    Material* lookup(const std::string& text);
    // Links `material` (taking ownership) behind the last node of the list.
    void append(Material* material);
    // Destroys every following node and returns this node to its unread state.
    void clear();

    std::optional<std::string> name;
    Texture texture;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;
    Material* next = nullptr;  // owned
    Material* prev = nullptr;
};

// Head of the material library: receives the first record of the file.
extern Material materialLibrary;

// Reads a materials file (path as scripts spell it) into the list headed by
// `head`, which should be unread. Needs a current GL context: each record
// uploads its texture. A file that cannot be opened leaves `head` as it was.
void readMaterials(Material& head, const std::string& path);
// Reads the program's materials file into `materialLibrary`.
void loadMaterials(const std::string& path);
// The first library material named `text`; the library's first material when
// none is. Never null.
Material* findMaterial(const std::string& text);
