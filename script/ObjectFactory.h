#pragma once

#include <string>

#include "scene/SceneObject.h"

// Makes a new object for a "new" line's type keyword and names it. An unknown
// keyword makes nothing and returns activeCamera, name unchanged. The object
// is not linked or initialised; whoever links it owns it.
SceneObject* createObject(const std::string& type, const std::string& name);

// Puts what all objects of a type share back as at program start (the vector
// balls' wave clocks), for a show read afresh in the same run: its objects
// then move as in a run of their own.
void resetSharedObjectState();
