#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/FrameClock.h"
#include "scene/CurvePath.h"
#include "scene/Vector3.h"

// Base of every object a scene script makes with "new": shared placement,
// motion and visibility, the tree links, and the per-frame traversals.
//
// Tree ownership: an object owns its next sibling and its first child, so a
// whole chain is destroyed through its first object. Destruction, the update
// and draw traversals and name lookups walk the tree without recursion, so a
// script nested thousands of levels deep cannot exhaust the call stack.
class SceneObject {
public:
    SceneObject() = default;
    virtual ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // Called once when the object is linked into a tree, before any "load"
    // line reaches it: type defaults go here so scripts can override them.
    virtual void init() {}
    // Called by the draw traversal: moves the matrix into the object's frame
    // and changes nothing else. The base translates and rotates z, y, x.
    virtual void applyTransform();
    // Called by the draw traversal while `visible`, inside the object's frame.
    // Issues GL calls only: whatever the frame changes belongs to update, so
    // a frame stepped through without drawing leaves the same state.
    virtual void draw() {}
    // Called by the update traversal while `enabled`, once per frame, drawn
    // or not (`clock.shown`).
    virtual void update(const FrameClock& clock) { (void)clock; }
    // Called by the script reader for each "load" line, with the word after it.
    virtual void load(const std::string& argument) { (void)argument; }
    // Called by the "sync" action with its truncated number.
    virtual void sync(int32_t n) { (void)n; }
    // Bytes of the buffers init() allocates, asked by enterBudget before the
    // object is linked; a type without buffers holds none.
    virtual uint64_t bufferBytes() const { return 0; }

    // Counts the object and its buffers against showBudget until it is
    // destroyed; false, counting nothing, when the budget has no room.
    bool enterBudget();

    void setName(const std::string& text) { name = text; }
    // Links newChild (taking ownership) as this object's last child, then
    // calls its init().
    void addChild(SceneObject* newChild);
    // First object named `text` among this one, its later siblings and all
    // their descendants (siblings before children); nullptr on a miss.
    SceneObject* findByName(const std::string& text);
    // Update traversal of this object, its later siblings and descendants,
    // for the frame `clock` describes.
    void updateTree(const FrameClock& clock);
    // Turning traversal of the same set, the last part of a frame's update:
    // each object, visible or not, faces its `lookAt` target and then
    // advances its spin by the frame's delta, in the order the draw
    // traversal visits them.
    void turnTree(const FrameClock& clock);
    // Draw traversal of the same set; children inherit the parent's matrix.
    // Needs a GL context; draws alike at any depth, also past the end of GL's
    // model-view stack. Changes no object. A frame that is not shown makes
    // its GL state calls but may leave out costly geometry.
    void drawTree(bool shownFrame = true);
    // The object this one hangs below, or nullptr for a root or loose object.
    SceneObject* parent() const { return parentLink; }
    // Destroys every child (with its subtree); the object itself stays.
    void destroyChildren();
    // Turns the object so that its -z axis faces *lookAt; a target on the
    // object's own position leaves angles and position as they are.
    void faceTarget();

    Vector3 position;            // translation in the parent's frame
    Vector3 rotation;            // degrees about x, y, z
    Vector3* scale = nullptr;    // scale factors, owned by the action that set them
    Vector3 maxScale;            // upper bound per axis of the scale animation
    Vector3 minScale;            // lower bound per axis of the scale animation
    Vector3 scaleSpeed;          // change of each scale factor per second
    Vector3 rotateSpeed;         // degrees per second while `rotating`
    Vector3 curveOrigin;         // where the curve path is placed
    bool rotating = false;
    bool visible = true;
    bool enabled = true;
    Vector3* lookAt = nullptr;   // another object's position to face, not owned
    CurvePath* curve = nullptr;  // path driving `position`, lives for the whole run
    float curveSpeed = 0.0f;     // change of curvePos per second
    float curvePos = 0.0f;       // curve parameter, normally 0 to 1
    bool looping = false;
    bool moving = true;

    SceneObject* next = nullptr;        // owned next sibling
    SceneObject* prev = nullptr;        // previous sibling, or the parent for a first child
    SceneObject* firstChild = nullptr;  // owned first child
    std::optional<std::string> name;

protected:
    // False while the draw walk runs for a frame nobody sees (a seek stepping
    // through the show): a draw then sets its GL state as always, since later
    // frames build on it, but may leave out its costly geometry.
    static bool drawingShownFrame() { return shownFrameDrawn; }

private:
    void stepCurve(double delta);
    void stepScale(double delta);
    void turnSelf(double delta);
    void drawSelf();

    static bool shownFrameDrawn;

    uint64_t budgetedBytes = 0;  // what enterBudget counted, given back on destruction
    bool budgeted = false;
    SceneObject* parentLink = nullptr;  // kept so linking and "end new" need no walk
    SceneObject* lastChild = nullptr;   // kept so appending a child needs no walk
};

// Destroys an owned chain of siblings with all their subtrees.
void destroyObjectChain(SceneObject* first);

// Levels of a scene's draw walk (the root camera's being the first) whose
// matrices fit on GL's model-view stack in a frame; deeper levels are saved
// in memory, read back from GL each time. Needs a GL context.
int32_t drawLevelsOnGlStack();

// Advances each angle by speed x delta and folds it back into (0, 360]:
// one subtraction of 360 at or above 360, then one addition at or below 0.
void advanceRotation(Vector3& rotation, const Vector3& rotateSpeed, double delta);
