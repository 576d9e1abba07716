#include "scene/SceneObject.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/MemoryBudget.h"

namespace {

// Degrees per radian as the look-at step has always used it (slightly below 180/pi).
constexpr double degreesPerRadian = 57.29577791868205;
constexpr float radiansPerDegree = 0.0174532924f;
constexpr float lookAtNudge = 0.00001f;

void foldAngle(float& angle)
{
    if (angle >= 360.0f)
        angle -= 360.0f;
}

void unfoldAngle(float& angle)
{
    if (angle <= 0.0f)
        angle += 360.0f;
}

void clampScaleAxis(float& value, float low, float high, float& speed)
{
    if (value > high) {
        value = high;
        speed = 0.0f;
    }
    if (value < low) {
        value = low;
        speed = 0.0f;
    }
}

// Scratch stack of the tree walks, kept between frames so that walking
// allocates nothing once it has grown to the deepest tree. Each walk uses only
// the part above the size it found, so nested walks stay apart.
std::vector<SceneObject*>& walkStack()
{
    static thread_local std::vector<SceneObject*> stack;
    return stack;
}

// Model-view levels that each object's draw may push on GL's stack itself
// while the walk has its matrix open (the text object nests two).
constexpr GLint levelsKeptForDraws = 4;

// Matrices of the open levels that did not fit on GL's stack, 16 floats each,
// last level last. Kept between frames like the walk stack, so that saving
// allocates nothing once it has grown; a walk nested in a draw stacks its
// levels above those of the walk around it.
std::vector<GLfloat>& savedMatrices()
{
    static thread_local std::vector<GLfloat> matrices;
    return matrices;
}

GLint modelviewStackLimit()
{
    static const GLint stackLimit = [] {
        GLint limit = 0;
        glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &limit);
        return limit;
    }();
    return stackLimit;
}

// Levels a draw walk may push on GL's stack when `depth` matrices are on it.
GLint glRoomAbove(GLint depth)
{
    return std::max(modelviewStackLimit() - levelsKeptForDraws - depth, GLint(0));
}

// Saves and restores the model-view matrix of each level a draw walk opens:
// on GL's own stack while it has room, in our memory past that. GL's stack is
// short (32 on Mesa) and a push past its end is dropped, so the matching pop
// would take an ancestor's matrix instead.
class MatrixLevels {
public:
    MatrixLevels()
    {
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        glRoom = glRoomAbove(depth);
    }

    void save()
    {
        if (open++ < glRoom) {
            glPushMatrix();
            return;
        }
        std::vector<GLfloat>& matrices = savedMatrices();
        matrices.resize(matrices.size() + 16);
        glGetFloatv(GL_MODELVIEW_MATRIX, matrices.data() + matrices.size() - 16);
    }

    void restore()
    {
        if (--open < glRoom) {
            glPopMatrix();
            return;
        }
        std::vector<GLfloat>& matrices = savedMatrices();
        glLoadMatrixf(matrices.data() + matrices.size() - 16);
        matrices.resize(matrices.size() - 16);
    }

private:
    GLint glRoom = 0;  // levels this walk may push on GL's stack
    GLint open = 0;    // levels saved and not yet restored
};

// Calls visit(object) for `first`, its later siblings and all their
// descendants: each object, then its children, then its next sibling, the
// order the draw walk takes too. Without recursion, as scripts control the
// depth.
template <typename Visit>
void visitInPreorder(SceneObject* first, Visit visit)
{
    // `resume` holds the objects whose next sibling is still to be visited.
    std::vector<SceneObject*>& resume = walkStack();
    const size_t base = resume.size();
    SceneObject* object = first;
    while (object) {
        visit(*object);
        if (object->firstChild) {
            resume.push_back(object);
            object = object->firstChild;
            continue;
        }
        while (!object->next && resume.size() > base) {
            object = resume.back();
            resume.pop_back();
        }
        object = object->next;
    }
}

}  // namespace

int32_t drawLevelsOnGlStack()
{
    return glRoomAbove(1);
}

void destroyObjectChain(SceneObject* first)
{
    // Work list instead of recursion: scripts control the depth and length.
    std::vector<SceneObject*> pending{first};
    while (!pending.empty()) {
        SceneObject* object = pending.back();
        pending.pop_back();
        if (!object)
            continue;
        pending.push_back(object->firstChild);
        pending.push_back(object->next);
        object->next = nullptr;
        object->firstChild = nullptr;
        delete object;
    }
}

SceneObject::~SceneObject()
{
    destroyObjectChain(next);
    destroyObjectChain(firstChild);
    if (budgeted)
        showBudget.releaseObject(budgetedBytes);
}

bool SceneObject::enterBudget()
{
    budgetedBytes = bufferBytes();
    budgeted = showBudget.admitObject(budgetedBytes);
    return budgeted;
}

void SceneObject::destroyChildren()
{
    destroyObjectChain(firstChild);
    firstChild = nullptr;
    lastChild = nullptr;
}

void SceneObject::addChild(SceneObject* newChild)
{
    if (lastChild) {
        lastChild->next = newChild;
        newChild->prev = lastChild;
    } else {
        firstChild = newChild;
        newChild->prev = this;
    }
    lastChild = newChild;
    newChild->parentLink = this;
    newChild->init();
}

SceneObject* SceneObject::findByName(const std::string& text)
{
    // Same order as searching self, then the next sibling's whole search, then
    // the own children: every sibling of a chain is checked before any child,
    // and the last sibling's subtree is searched first.
    std::vector<SceneObject*> chains{this};
    while (!chains.empty()) {
        SceneObject* first = chains.back();
        chains.pop_back();
        for (SceneObject* object = first; object; object = object->next)
            if (object->name && *object->name == text)
                return object;
        for (SceneObject* object = first; object; object = object->next)
            if (object->firstChild)
                chains.push_back(object->firstChild);
    }
    return nullptr;
}

void SceneObject::stepCurve(double delta)
{
    if (moving) {
        curvePos = static_cast<float>(curvePos + curveSpeed * delta);
        if (curvePos > 1.0f || curvePos < 0.0f) {
            if (looping)
                curvePos = curvePos - std::floor(curvePos);
            else
                curvePos = curvePos < 0.0f ? 0.0f : 1.0f;
        }
    }
    position = curveOrigin.add(curve->evaluate(curvePos));
}

void SceneObject::stepScale(double delta)
{
    scale->x = static_cast<float>(scale->x + scaleSpeed.x * delta);
    scale->y = static_cast<float>(scale->y + scaleSpeed.y * delta);
    scale->z = static_cast<float>(scale->z + scaleSpeed.z * delta);
    clampScaleAxis(scale->x, minScale.x, maxScale.x, scaleSpeed.x);
    clampScaleAxis(scale->y, minScale.y, maxScale.y, scaleSpeed.y);
    clampScaleAxis(scale->z, minScale.z, maxScale.z, scaleSpeed.z);
}

void SceneObject::updateTree(const FrameClock& clock)
{
    const double delta = clock.delta;
    visitInPreorder(this, [&](SceneObject& object) {
        if (object.curve)
            object.stepCurve(delta);
        const Vector3& speed = object.scaleSpeed;
        if (object.scale && (speed.x != 0.0f || speed.y != 0.0f || speed.z != 0.0f))
            object.stepScale(delta);
        if (object.enabled)
            object.update(clock);
    });
}

void SceneObject::turnTree(const FrameClock& clock)
{
    visitInPreorder(this, [&](SceneObject& object) { object.turnSelf(clock.delta); });
}

// Facing first, as the spin then turns on from the faced angles; an object
// aimed at another reads the target's position as the walk left it so far.
void SceneObject::turnSelf(double delta)
{
    if (lookAt)
        faceTarget();
    if (rotating)
        advanceRotation(rotation, rotateSpeed, delta);
}

void SceneObject::drawSelf()
{
    applyTransform();
    if (scale)
        glScalef(scale->x, scale->y, scale->z);
    if (visible)
        draw();
}

bool SceneObject::shownFrameDrawn = true;

void SceneObject::drawTree(bool shownFrame)
{
    shownFrameDrawn = shownFrame;
    // The matrix in force before each object is saved while the object and
    // its children are drawn and restored when the walk leaves the object.
    std::vector<SceneObject*>& open = walkStack();
    const size_t base = open.size();
    MatrixLevels levels;
    SceneObject* object = this;
    while (object) {
        levels.save();
        object->drawSelf();
        if (object->firstChild) {
            open.push_back(object);
            object = object->firstChild;
            continue;
        }
        levels.restore();
        while (!object->next && open.size() > base) {
            object = open.back();
            open.pop_back();
            levels.restore();
        }
        object = object->next;
    }
}

void advanceRotation(Vector3& rotation, const Vector3& rotateSpeed, double delta)
{
    rotation.x = static_cast<float>(rotation.x + rotateSpeed.x * delta);
    rotation.y = static_cast<float>(rotation.y + rotateSpeed.y * delta);
    rotation.z = static_cast<float>(rotation.z + rotateSpeed.z * delta);
    foldAngle(rotation.x);
    foldAngle(rotation.y);
    foldAngle(rotation.z);
    unfoldAngle(rotation.x);
    unfoldAngle(rotation.y);
    unfoldAngle(rotation.z);
}

void SceneObject::applyTransform()
{
    glTranslatef(position.x, position.y, position.z);
    glRotatef(rotation.z, 0.0f, 0.0f, 1.0f);
    glRotatef(rotation.y, 0.0f, 1.0f, 0.0f);
    glRotatef(rotation.x, 1.0f, 0.0f, 0.0f);
}

void SceneObject::faceTarget()
{
    const Vector3& target = *lookAt;
    // A target on the object's own spot gives no direction to face: a name
    // that no object bears aims the object at its own position, and a nudge
    // would then move the target with it every frame and divide zero by zero.
    // The object keeps its angles and stays where it is.
    if (target.x == position.x && target.y == position.y && target.z == position.z)
        return;
    // The nudges keep the divisions below finite when the two share an axis.
    if (target.z == position.z)
        position.z += lookAtNudge;
    if (target.x == position.x)
        position.x += lookAtNudge;

    const double yawDegrees = std::atan((position.x - target.x) / (position.z - target.z)) *
                              degreesPerRadian;
    rotation.y = static_cast<float>(yawDegrees);
    if (target.z > position.z)
        rotation.y -= 180.0f;

    const float yawRadians = rotation.y * radiansPerDegree;
    const double run = (position.x - target.x) / std::sin(yawRadians);
    const double pitchDegrees = std::atan((target.y - position.y) / run) * degreesPerRadian;
    // From about 256 units off the origin the nudge is below a float's step,
    // so the two can still share x: the run is then 0 / 0, and the object
    // keeps the pitch it had rather than vanishing with a NaN angle.
    if (std::isfinite(pitchDegrees))
        rotation.x = static_cast<float>(pitchDegrees);
}
