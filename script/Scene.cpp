/*
 * Runs a scene's action lists and keeps the scenes linked. A list runs in order: Select stores its
 * object in the global actionTarget and the other actions write to that object, so a list without
 * a Select carries on with the one an earlier list chose. Objects may hold pointers into other
 * objects and into actions, so a reload clears those pointers across the whole scene list before
 * anything is freed.
 */
#include "script/Scene.h"

#include <cmath>
#include <climits>
#include <unordered_set>

SceneObject* actionTarget = nullptr;

namespace {

// Truncation toward zero, held to the int32 range (a script can write "1e30"
// or "nan", which have no integer value).
int32_t truncateToInt(float value)
{
    // NaN fails both range tests below, and converting it to an integer is undefined.
    if (std::isnan(value))
        return 0;
    // As a float this constant rounds to 2147483648, so the test catches everything too large; the
    // next float down, 2147483520, still converts exactly.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

Vector3 valuesVector(const float (&values)[3])
{
    return {values[0], values[1], values[2]};
}

}  // namespace

void SceneAction::applyTo(SceneObject& object) const
{
    switch (opcode) {
    case ActionOp::Jump: object.curvePos = values[0]; break;
    case ActionOp::Speed: object.curveSpeed = values[0]; break;
    case ActionOp::LookAt: object.lookAt = vectorRef; break;
    case ActionOp::Rotation: object.rotation = valuesVector(values); break;
    case ActionOp::Rotating: object.rotating = flag; break;
    case ActionOp::Rotate: object.rotateSpeed = valuesVector(values); break;
    case ActionOp::Position: object.position = valuesVector(values); break;
    case ActionOp::Sync: object.sync(truncateToInt(values[0])); break;
    case ActionOp::Curve:
        // Taken when the action runs: a Position action earlier in the list moves this origin, a
        // later one does not.
        object.curveOrigin = object.position;
        object.curve = curve;
        break;
    case ActionOp::Looping: object.looping = flag; break;
    case ActionOp::Enabled: object.enabled = flag; break;
    case ActionOp::Visible: object.visible = flag; break;
    case ActionOp::Moving: object.moving = flag; break;
    // The object keeps a pointer to the action's vector, so the action must live as long as the
    // object refers to it. MinScale, MaxScale and ScaleSpeed copy instead.
    case ActionOp::Scale: object.scale = vectorRef; break;
    case ActionOp::MinScale: if (vectorRef) object.minScale = *vectorRef; break;
    case ActionOp::MaxScale: if (vectorRef) object.maxScale = *vectorRef; break;
    case ActionOp::ScaleSpeed: if (vectorRef) object.scaleSpeed = *vectorRef; break;
    case ActionOp::None:
    case ActionOp::Select: break;
    }
}

void ActionList::runActions() const
{
    for (const SceneAction& action : actions) {
        // Until a first Select has run, actionTarget is null and the other actions are skipped.
        if (action.opcode == ActionOp::Select)
            actionTarget = action.target;
        else if (actionTarget)
            action.applyTo(*actionTarget);
    }
}

Scene::~Scene()
{
    destroyFollowingScenes();
}

void Scene::destroyFollowingScenes()
{
    // Free the rest of the list in a loop: a globals file may declare
    // thousands of scenes.
    Scene* rest = next;
    next = nullptr;
    tail = nullptr;
    while (rest) {
        Scene* following = rest->next;
        // Cut the link before deleting, or the destructor of `rest` would destroy `following` as
        // well.
        rest->next = nullptr;
        delete rest;
        rest = following;
    }
}

void Scene::runSync(int n)
{
    if (n >= 0 && n < syncListCount)
        onSync[n].runActions();
}

void Scene::appendScene(Scene* scene)
{
    // Start from the scene appended last instead of walking the whole list
    // for every scene a globals file declares.
    Scene* last = tail ? tail : this;
    while (last->next)
        last = last->next;
    last->next = scene;
    scene->prev = last;
    tail = scene;
    scene->activate();
}

Scene* Scene::findScene(const std::string& text)
{
    // A scene that was never named matches no text, not even an empty one.
    for (Scene* scene = this; scene; scene = scene->next)
        if (scene->name && *scene->name == text)
            return scene;
    return this;
}

void Scene::clearAllLists()
{
    onLoad.clearActions();
    for (ActionList& list : onSync)
        list.clearActions();
}

// Collects the addresses about to be freed, clears the pointers that match them, and empties the
// lists last, when no object points into their vectors.
void Scene::forgetObjectsAndActions()
{
    std::unordered_set<const SceneObject*> doomedObjects;
    std::unordered_set<const Vector3*> doomedVectors;
    root.forEachObject([&](SceneObject* object) {
        // The root camera survives the reload, so references to it and to its position stay valid.
        if (object != root.rootCamera) {
            doomedObjects.insert(object);
            doomedVectors.insert(&object->position);
        }
    });
    auto collectVectors = [&](const ActionList& list) {
        for (const SceneAction& action : list.entries())
            if (action.ownedVector)
                doomedVectors.insert(action.ownedVector.get());
    };
    collectVectors(onLoad);
    for (const ActionList& list : onSync)
        collectVectors(list);

    if (doomedObjects.count(actionTarget))
        actionTarget = nullptr;

    // Lists without a Select of their own write into whatever object another
    // scene selected last, so references can cross scenes: check them all.
    Scene* first = this;
    while (first->prev)
        first = first->prev;
    // This scene is walked too, because its surviving camera may itself look at a doomed object or
    // use a doomed scale.
    for (Scene* scene = first; scene; scene = scene->next) {
        scene->root.forEachObject([&](SceneObject* object) {
            if (doomedVectors.count(object->lookAt))
                object->lookAt = nullptr;
            if (doomedVectors.count(object->scale))
                object->scale = nullptr;
        });
    }
    clearAllLists();
}
