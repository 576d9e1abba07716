#pragma once

#include <string>
#include <vector>

#include "scene/Camera.h"

// A scene's object tree: a root camera named "Camera" with every top-level
// object as its child, plus the loose objects a script made outside any
// tree (after surplus "end new" lines), kept only so they are freed.
class SceneRoot {
public:
    SceneRoot() : rootCamera(new Camera) {}
    ~SceneRoot();
    SceneRoot(const SceneRoot&) = delete;
    SceneRoot& operator=(const SceneRoot&) = delete;

    // Links a top-level object as the camera's last child (calls its init()).
    void addObject(SceneObject* object) { rootCamera->addChild(object); }
    // Keeps an object that belongs to no tree: never updated or drawn.
    void keepLoose(SceneObject* object);
    void activate() { activeCamera = rootCamera; }
    // Every change of the frame: the objects' motion and their own updates,
    // then the facing and spinning, so that drawing only shows the result.
    void update(const FrameClock& clock)
    {
        rootCamera->updateTree(clock);
        rootCamera->turnTree(clock);
    }
    // Draws the state the last update left; needs a GL context.
    void draw(bool shownFrame = true) { rootCamera->drawTree(shownFrame); }
    // Object named `name` in the tree, camera first; activeCamera on a miss.
    SceneObject* findObject(const std::string& name);
    // Destroys every object but the root camera, which keeps all its state.
    void clearObjects();

    // Calls visit(object) for the root camera, every object below it and
    // every loose object.
    template <typename Visit>
    void forEachObject(Visit visit) const;

    Camera* const rootCamera;

private:
    SceneObject* looseObjects = nullptr;  // owned chain, linked through `next`
};

template <typename Visit>
void SceneRoot::forEachObject(Visit visit) const
{
    std::vector<SceneObject*> pending{rootCamera, looseObjects};
    while (!pending.empty()) {
        SceneObject* object = pending.back();
        pending.pop_back();
        if (!object)
            continue;
        visit(object);
        // The root camera has no siblings; loose objects and children do.
        pending.push_back(object->next);
        pending.push_back(object->firstChild);
    }
}
