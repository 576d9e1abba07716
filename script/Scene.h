#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scene/SceneRoot.h"

// What an action does when its list runs. The numbers are part of the
// action record's layout and never change.
enum class ActionOp : int32_t {
    None = 0,     // does nothing
    Select = 1,   // actionTarget = target
    Jump = 2,     // curvePos = values[0]
    Speed = 3,    // curveSpeed = values[0]
    LookAt = 4,   // lookAt = vectorRef (another object's position, or none)
    Rotation = 5, // rotation = values
    Rotating = 6, // rotating = flag
    Rotate = 7,   // rotateSpeed = values
    Position = 8, // position = values
    Sync = 9,     // target->sync(values[0] truncated)
    Curve = 10,   // curveOrigin = position, then curve = curve
    Looping = 11, // looping = flag
    Enabled = 12, // enabled = flag
    Visible = 13, // visible = flag
    Moving = 14,  // moving = flag
    Scale = 15,   // scale = vectorRef (the action's own vector)
    MinScale = 16,   // minScale = copy of *vectorRef
    MaxScale = 17,   // maxScale = copy of *vectorRef
    ScaleSpeed = 18, // scaleSpeed = copy of *vectorRef
};

// One step of an action list: sets one property of the working target, or
// selects the object the following actions act on.
struct SceneAction {
    ActionOp opcode = ActionOp::None;
    SceneObject* target = nullptr;       // Select
    Vector3* vectorRef = nullptr;        // LookAt: not owned; the scale family: ownedVector
    float values[3] = {0.0f, 0.0f, 0.0f};
    bool flag = false;
    CurvePath* curve = nullptr;          // Curve; paths live for the whole run
    std::unique_ptr<Vector3> ownedVector;  // heap storage, so objects can keep referring to it

    // Applies the action to `target` (already known to be set).
    void applyTo(SceneObject& target) const;
};

// The object that actions without their own Select act on; only Select changes it.
extern SceneObject* actionTarget;

// An ordered list of actions, run front to back.
class ActionList {
public:
    void appendAction(SceneAction action) { actions.push_back(std::move(action)); }
    void runActions() const;
    void clearActions() { actions.clear(); }
    bool empty() const { return actions.empty(); }
    const std::vector<SceneAction>& entries() const { return actions; }

private:
    std::vector<SceneAction> actions;
};

// One chapter of the show: an object tree and its 257 action lists. Scenes
// form the scene list through next (owned) and prev.
class Scene {
public:
    static constexpr int syncListCount = 256;

    Scene() = default;
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Runs the "on sync n" list; n outside 0..255 does nothing.
    void runSync(int n);
    // Makes this scene's root camera the active camera.
    void activate() { root.activate(); }
    void update(const FrameClock& clock) { root.update(clock); }
    // Drawing reads no time: the update has moved everything. The clock
    // only tells whether the frame is shown.
    void draw(const FrameClock& clock) { root.draw(clock.shown); }
    void setName(const std::string& text) { name = text; }
    // Reads a scene script into this scene and runs its "on load" list.
    // Always returns 0; an unreadable file leaves the scene as it was.
    int loadScript(const std::string& path);

    // On the head of the scene list: links `scene` (taking ownership) after
    // the last scene and activates it. Takes the same time however long the
    // list is.
    void appendScene(Scene* scene);
    // On the head: the first scene named `text`, or the head itself.
    Scene* findScene(const std::string& text);
    // Destroys every scene after this one in the list.
    void destroyFollowingScenes();

    ActionList onLoad;
    std::array<ActionList, syncListCount> onSync;
    SceneRoot root;
    std::optional<std::string> name;
    Scene* next = nullptr;  // owned
    Scene* prev = nullptr;

private:
    // On the head: the scene appended last (none before the first append
    // and after destroyFollowingScenes).
    Scene* tail = nullptr;

    // Before a reload destroys this scene's objects and actions: every
    // reference to them from any scene of the list, and actionTarget, is
    // cleared, so nothing can use the freed storage afterwards.
    void forgetObjectsAndActions();
    void clearAllLists();
    // Reads the script's lines into this scene; false when it cannot be
    // opened. The file is closed again before the "on load" list runs.
    bool readScript(const std::string& path);
};
