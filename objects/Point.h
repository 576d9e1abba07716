#pragma once

#include "scene/SceneObject.h"

// An invisible transform node: it places, turns, scales or moves its children,
// or serves as a look-at target. Everything it does comes from SceneObject.
class Point : public SceneObject {};
