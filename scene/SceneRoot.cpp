/*
 * Links, finds and frees one scene's objects: the tree under the root camera and a separate loose
 * chain.
 */
#include "scene/SceneRoot.h"

Camera* activeCamera = nullptr;

SceneRoot::~SceneRoot()
{
    // Clears the global before its camera is deleted; another scene's active camera is left alone.
    if (activeCamera == rootCamera)
        activeCamera = nullptr;
    destroyObjectChain(looseObjects);
    delete rootCamera;
}

void SceneRoot::keepLoose(SceneObject* object)
{
    object->next = looseObjects;
    looseObjects = object;
}

SceneObject* SceneRoot::findObject(const std::string& name)
{
    if (SceneObject* found = rootCamera->findByName(name))
        return found;
    return activeCamera;
}

void SceneRoot::clearObjects()
{
    rootCamera->destroyChildren();
    destroyObjectChain(looseObjects);
    // Without this the destructor would destroy the same chain again.
    looseObjects = nullptr;
}
