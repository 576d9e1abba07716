#pragma once

#include <string>

#include "scene/SceneObject.h"

// Makes a new object for a "new" line's type keyword and names it. An unknown
// keyword makes nothing and returns activeCamera, name unchanged. The object
// is not linked or initialised; whoever links it owns it.
SceneObject* createObject(const std::string& type, const std::string& name);
