/*
 * Turns a script's type keyword into a new object through a table of construction functions, so a
 * further type needs one row and its include. createObject scans the table and names what it
 * makes.
 */
#include "script/ObjectFactory.h"

#include <cstring>

#include "objects/Background.h"
#include "objects/Cube.h"
#include "objects/Fog.h"
#include "objects/Foreground.h"
#include "objects/InvertedCube.h"
#include "objects/ModelObject.h"
#include "objects/Point.h"
#include "objects/Skybox.h"
#include "objects/Square.h"
#include "objects/TextObject.h"
#include "procedural/ChessFloor.h"
#include "procedural/Symbols.h"
#include "procedural/TorusKnot.h"
#include "procedural/VectorBall.h"
#include "scene/Camera.h"

namespace {

template <typename T>
SceneObject* make()
{
    // Gives every type the same function signature, which the table's pointer needs.
    return new T;
}

struct ObjectType {
    const char* keyword;
    SceneObject* (*construct)();
};

// Type keywords in the order they are compared.
const ObjectType objectTypes[] = {
    {"camera", &make<Camera>},
    {"cube", &make<Cube>},
    {"point", &make<Point>},
    {"invcube", &make<InvertedCube>},
    {"vball", &make<VectorBall>},
    {"stdmodel", &make<ModelObject>},
    {"chessfloor", &make<ChessFloor>},
    {"torusknot", &make<TorusKnot>},
    {"background", &make<Background>},
    {"foreground", &make<Foreground>},
    {"text", &make<TextObject>},
    {"fog", &make<Fog>},
    {"skybox", &make<Skybox>},
    {"square", &make<Square>},
    {"symbols", &make<Symbols>},
};

}  // namespace

SceneObject* createObject(const std::string& type, const std::string& name)
{
    for (const ObjectType& entry : objectTypes) {
        // The match is exact and case-sensitive: "cube" makes a Cube, "Cube" matches no row.
        if (type == entry.keyword) {
            SceneObject* object = entry.construct();
            object->setName(name);
            return object;
        }
    }
    // ScriptRead::newObject tells a miss by comparing the result with this same global.
    return activeCamera;
}

void resetSharedObjectState()
{
    vectorBallClocks = VectorBallClocks{};
}
