#include "script/ObjectFactory.h"

#include <cstring>

#include "scene/Camera.h"

namespace {

template <typename T>
SceneObject* make()
{
    return new T;
}

struct ObjectType {
    const char* keyword;
    SceneObject* (*construct)();
};

// Type keywords in the order they are compared.
const ObjectType objectTypes[] = {
    {"camera", &make<Camera>},
};

}  // namespace

SceneObject* createObject(const std::string& type, const std::string& name)
{
    for (const ObjectType& entry : objectTypes) {
        if (type == entry.keyword) {
            SceneObject* object = entry.construct();
            object->setName(name);
            return object;
        }
    }
    return activeCamera;
}
