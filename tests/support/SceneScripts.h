#pragma once

#include <string>

#include "script/Scene.h"
#include "support/TestFiles.h"

// Number of objects below an object (children and their subtrees).
int countDescendants(const SceneObject& object);
// The n-th top-level object of a scene (0 is the first), or nullptr.
SceneObject* topLevel(const Scene& scene, int n);
// Writes `text` as a scene script in `dir` and reads it into `scene`.
void loadScriptText(Scene& scene, const TempDir& dir, const std::string& text,
                    const std::string& file = "scene.ksc");
