/*
 * Checks how a tree of scene objects is walked, searched and freed, and how one update moves an
 * object along a curve, scales it, spins it and turns it towards a target. The tests build objects
 * by hand, set their fields, run updateTree, a scene's update or a single step such as faceTarget,
 * and compare the fields afterwards. The fixture supplies the clock, whose delta scales the
 * motion. Objects reach their curve, scale and target through pointers, here to locals of the test
 * that must stay alive during the updates. Children are created with new and handed over to the
 * tree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FrameClock.h"
#include "scene/SceneObject.h"
#include "scene/SceneRoot.h"

namespace {

// Records the order in which the update traversal reaches objects.
class Recorder : public SceneObject {
public:
    // Recorders of one tree share a single log, which they do not own and which must outlive their
    // updates.
    Recorder(std::vector<std::string>* updateLog, const std::string& label) : log(updateLog)
    {
        setName(label);
    }
    // Replaces the base update and so logs only the visit. The name is dereferenced without a
    // check, which holds because the constructor sets one.
    void update(const FrameClock&) override { log->push_back(*name); }
    void init() override { ++inits; }

    std::vector<std::string>* log;
    int inits = 0;
};

class SceneObjectTest : public ::testing::Test {
protected:
    // With a delta of 1 a speed is also the change made by one update, which keeps the expected
    // values easy to work out.
    void SetUp() override { clock.delta = 1.0; }

    FrameClock clock;
};

TEST_F(SceneObjectTest, FreshObjectHasItsDefaults)
{
    SceneObject object;
    EXPECT_TRUE(object.visible);
    EXPECT_TRUE(object.enabled);
    EXPECT_TRUE(object.moving);
    EXPECT_FALSE(object.rotating);
    EXPECT_FALSE(object.looping);
    EXPECT_EQ(object.scale, nullptr);
    EXPECT_EQ(object.curve, nullptr);
    EXPECT_EQ(object.lookAt, nullptr);
    EXPECT_EQ(object.position.x, 0.0f);
    EXPECT_EQ(object.curvePos, 0.0f);
    // An object that was not named has no name at all, which is not the same as an empty one.
    EXPECT_FALSE(object.name.has_value());
}

TEST_F(SceneObjectTest, UpdateVisitsParentsBeforeChildrenBeforeLaterSiblings)
{
    std::vector<std::string> log;
    Recorder root(&log, "root");
    auto* a = new Recorder(&log, "a");
    auto* b = new Recorder(&log, "b");
    auto* a1 = new Recorder(&log, "a1");
    auto* a2 = new Recorder(&log, "a2");
    auto* a11 = new Recorder(&log, "a11");
    // The tree is root with a and b, a with a1 and a2, and a1 with a11. The full order would be
    // root, a, a1, a11, a2, b; only a is missing from the log below, because it is disabled.
    root.addChild(a);
    root.addChild(b);
    a->addChild(a1);
    a->addChild(a2);
    a1->addChild(a11);

    a->enabled = false;  // a disabled parent only skips its own update
    root.updateTree(clock);
    EXPECT_EQ(log, (std::vector<std::string>{"root", "a1", "a11", "a2", "b"}));
    // Being disabled does not keep an object from its one init call.
    EXPECT_EQ(a->inits, 1);
    // prev has two meanings: for a later sibling it is the sibling before it, for a first child it
    // is the parent. Code that follows prev must tell them apart, as parent() does for a2.
    EXPECT_EQ(a2->prev, a1);
    EXPECT_EQ(a1->prev, a);
    EXPECT_EQ(a2->parent(), a);
}

TEST_F(SceneObjectTest, FindByNameChecksSiblingsBeforeChildren)
{
    SceneObject root;
    root.setName("root");
    auto* first = new SceneObject;
    auto* second = new SceneObject;
    auto* child = new SceneObject;
    first->setName("first");
    second->setName("twin");
    child->setName("twin");
    root.addChild(first);
    root.addChild(second);
    first->addChild(child);

    // The child called "twin" sits below first and would come before second in update order, so
    // this tells the two walks apart. Names are compared with their case, and an empty name finds
    // nothing.
    EXPECT_EQ(root.findByName("twin"), second);
    EXPECT_EQ(root.findByName("root"), &root);
    EXPECT_EQ(root.findByName("Twin"), nullptr);
    EXPECT_EQ(root.findByName(""), nullptr);
}

TEST_F(SceneObjectTest, CurveMotionStopsOrWrapsAtTheEnds)
{
    CurvePath path;  // one segment from 0 to (10, 0, 0)
    path.segmentCount = 1;
    path.keys[1].point = {10, 0, 0};

    struct Case {
        float speed;
        bool looping;
        double delta;
        float expectedPos;
    };
    // curvePos runs from 0 to 1 and starts at 0 in each case. The looping case forwards reaches
    // 0.5 * 2.5 = 1.25 and wraps to 0.25; the one backwards reaches -0.25 and wraps to 0.75.
    const Case cases[] = {
        {0.5f, false, 1.0, 0.5f},   // halfway
        {0.5f, false, 3.0, 1.0f},   // stops at the end
        {0.5f, true, 2.5, 0.25f},   // wraps keeping the overshoot
        {-0.5f, true, 0.5, 0.75f},  // backwards from 0 wraps to just below 1
        {-0.5f, false, 0.5, 0.0f},  // backwards without looping stops at 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedPos);
        SceneObject object;
        object.curve = &path;
        // The path itself stays at y = 0, so the 5 expected in position.y can only come from this
        // origin.
        object.curveOrigin = {0, 5, 0};
        object.curveSpeed = c.speed;
        object.looping = c.looping;
        clock.delta = c.delta;
        object.updateTree(clock);
        EXPECT_NEAR(object.curvePos, c.expectedPos, 1e-5f);
        EXPECT_NEAR(object.position.y, 5.0f, 1e-5f);  // the path is placed at its origin
    }
}

TEST_F(SceneObjectTest, CurveSetsPositionEvenWhenNotMoving)
{
    CurvePath path;
    path.segmentCount = 1;
    path.keys[1].point = {10, 0, 0};
    SceneObject object;
    object.curve = &path;
    // Stops curvePos from advancing but not the placing on the curve. The position of 99 on each
    // axis has to be overwritten by the end of the path, x = 10.
    object.moving = false;
    object.curvePos = 1.0f;
    object.position = {99, 99, 99};
    object.updateTree(clock);
    EXPECT_FLOAT_EQ(object.position.x, 10.0f);
    EXPECT_FLOAT_EQ(object.position.y, 0.0f);
}

TEST_F(SceneObjectTest, ScaleAnimationRunsToABoundAndStops)
{
    SceneObject object;
    Vector3 scale{1, 1, 1};
    object.scale = &scale;
    object.scaleSpeed = {1, -2, 0};
    object.maxScale = {2, 2, 2};
    object.minScale = {0, 0, 0};

    // y goes from 1 by -2 * 0.5 to exactly 0, its minimum, and x from 1 to 1.5.
    clock.delta = 0.5;
    object.updateTree(clock);
    EXPECT_FLOAT_EQ(scale.x, 1.5f);
    EXPECT_FLOAT_EQ(scale.y, 0.0f);  // reaching a bound exactly does not stop it
    EXPECT_FLOAT_EQ(object.scaleSpeed.y, -2.0f);

    // y would go to -0.5, so it is held at 0 and its speed is cleared. x is still inside its
    // bounds and keeps its own speed: each axis stops separately.
    clock.delta = 0.25;
    object.updateTree(clock);
    EXPECT_FLOAT_EQ(scale.x, 1.75f);
    EXPECT_FLOAT_EQ(scale.y, 0.0f);  // passing it does
    EXPECT_FLOAT_EQ(object.scaleSpeed.y, 0.0f);

    // x would go to 2.75 and is held at 2. The further update shows that it then stays there.
    clock.delta = 1.0;
    object.updateTree(clock);
    EXPECT_FLOAT_EQ(scale.x, 2.0f);
    EXPECT_FLOAT_EQ(object.scaleSpeed.x, 0.0f);
    object.updateTree(clock);
    EXPECT_FLOAT_EQ(scale.x, 2.0f);  // no bouncing back
}

TEST_F(SceneObjectTest, ScaleSpeedWithoutBoundsCollapsesToZero)
{
    SceneObject object;
    Vector3 scale{3, 3, 3};
    object.scale = &scale;
    // No bounds are set, so they keep their defaults of zero. One axis with a speed is enough to
    // apply them: z would become 3.001 and x would stay 3, yet both end at 0.
    object.scaleSpeed = {0, 0, 0.1f};
    clock.delta = 0.01;
    object.updateTree(clock);
    // Every axis is held to the zero bounds, not only the moving one.
    EXPECT_FLOAT_EQ(scale.x, 0.0f);
    EXPECT_FLOAT_EQ(scale.z, 0.0f);
}

TEST_F(SceneObjectTest, RotationWrapsIntoTheOpenRangeOnce)
{
    struct Case {
        float angle, speed;
        double delta;
        float expected;
    };
    // The speed is added first, then 360 is taken off once if the angle is 360 or more, and then
    // 360 is added once if it is 0 or less. So 700 + 100 = 800 becomes 440, still outside the
    // range, and -800 becomes -440.
    const Case cases[] = {
        {350, 20, 1.0, 10},
        {-10, 0, 1.0, 350},
        {0, 0, 1.0, 360},  // exactly 0 becomes 360
        {360, 0, 1.0, 360},  // 360 drops to 0, then comes back to 360
        {-800, 0, 1.0, -440},  // one correction per frame only
        {700, 100, 1.0, 440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Vector3 rotation{c.angle, 0, 0};
        advanceRotation(rotation, {c.speed, 0, 0}, c.delta);
        EXPECT_FLOAT_EQ(rotation.x, c.expected);
    }
}

TEST_F(SceneObjectTest, LookAtTurnsMinusZTowardsTheTarget)
{
    struct Case {
        Vector3 target;
        float yaw, pitch;
    };
    // Positive yaw turns towards -x and positive pitch upwards. The last target is 10 away to the
    // side and 10 up, hence 45 degrees of pitch. A target right behind is expected at -180, not
    // 180.
    const Case cases[] = {
        {{0, 0, -10}, 0, 0},
        {{0, 0, 10}, -180, 0},
        {{-10, 0, -10}, 45, 0},
        {{10, 0, -10}, -45, 0},
        {{-10, 10, 0}, 90, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        SceneObject object;
        Vector3 target = c.target;
        object.lookAt = &target;
        object.faceTarget();
        EXPECT_NEAR(object.rotation.y, c.yaw, 0.01f);
        EXPECT_NEAR(object.rotation.x, c.pitch, 0.01f);
    }
}

TEST_F(SceneObjectTest, LookAtNudgesThePositionOffSharedAxes)
{
    SceneObject object;
    // Shares x with the object but not z, so only x is nudged. The overhead target below shares
    // both, and both are nudged.
    Vector3 straightAhead{0, 0, -10};
    object.lookAt = &straightAhead;
    object.faceTarget();
    EXPECT_FLOAT_EQ(object.position.x, 0.00001f);
    EXPECT_FLOAT_EQ(object.position.z, 0.0f);

    SceneObject above;
    Vector3 overhead{0, 10, 0};
    above.lookAt = &overhead;
    above.faceTarget();
    EXPECT_FLOAT_EQ(above.position.x, 0.00001f);
    EXPECT_FLOAT_EQ(above.position.z, 0.00001f);
}

TEST_F(SceneObjectTest, LookAtATargetOnTheObjectsOwnSpotKeepsAnglesAndPosition)
{
    struct Case {
        const char* what;
        Vector3 position, rotation;
        bool ownPosition;  // else a second vector with the same coordinates
    };
    const Case cases[] = {
        {"own position at the origin", {0, 0, 0}, {0, 0, 0}, true},
        {"own position, turned", {3, -2, 7}, {10, 200, 30}, true},
        {"another object on the same spot", {1, 2, 3}, {5, 6, 7}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject object;
        object.position = c.position;
        object.rotation = c.rotation;
        Vector3 sameSpot = c.position;
        // When the target is the object's own position, moving the object would move the target
        // with it. The second vector covers equal coordinates at another address.
        object.lookAt = c.ownPosition ? &object.position : &sameSpot;
        // Several calls, because a small change made on each would add up. The comparisons below
        // are exact for the same reason: a tolerance could hide a nudge of 0.00001.
        for (int frame = 0; frame < 3; ++frame)
            object.faceTarget();
        EXPECT_EQ(object.rotation.x, c.rotation.x);
        EXPECT_EQ(object.rotation.y, c.rotation.y);
        EXPECT_EQ(object.rotation.z, c.rotation.z);
        EXPECT_EQ(object.position.x, c.position.x);
        EXPECT_EQ(object.position.y, c.position.y);
        EXPECT_EQ(object.position.z, c.position.z);
    }
}

TEST_F(SceneObjectTest, LookAtFarFromTheOriginOnTheTargetsXKeepsItsPitch)
{
    // At x = 300 the nudge is lost in the float's rounding, so the object
    // stays on the target's x.
    SceneObject object;
    // Between 256 and 512 neighbouring floats lie about 0.00003 apart, so adding 0.00001 to 300
    // rounds back to 300.
    object.position = {300, 0, 0};
    object.rotation = {12, 0, 0};
    Vector3 target{300, 10, -10};
    object.lookAt = &target;
    object.faceTarget();
    EXPECT_EQ(object.position.x, 300.0f);
    EXPECT_EQ(object.rotation.x, 12.0f);
    EXPECT_EQ(object.rotation.y, 0.0f);
}

// A scene's update turns every object, without any drawing: it faces its
// target (45 degrees of yaw, no pitch) and then spins on from there.
TEST_F(SceneObjectTest, SceneUpdateFacesThenSpinsEveryObject)
{
    struct Case {
        const char* what;
        bool visible, enabled, belowAHiddenDisabledParent;
    };
    const Case cases[] = {
        {"shown", true, true, false},
        {"hidden", false, true, false},
        {"disabled", true, false, false},
        {"below a hidden, disabled parent", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneRoot root;
        auto* object = new SceneObject;
        // In this case the object keeps its own flags on; only the parent is hidden and disabled,
        // which must not stop the walk from reaching the child.
        if (c.belowAHiddenDisabledParent) {
            auto* parent = new SceneObject;
            parent->visible = false;
            parent->enabled = false;
            root.addObject(parent);
            parent->addChild(object);
        } else {
            root.addObject(object);
        }
        object->visible = c.visible;
        object->enabled = c.enabled;
        Vector3 target{-10, 0, -10};
        object->lookAt = &target;
        object->rotating = true;
        object->rotateSpeed = {5, 20, 0};
        // Facing gives a yaw of 45 and a pitch of 0, then one spin adds 20 and 5. In the opposite
        // order facing would overwrite the spin and leave 45 and 0.
        root.update(clock);
        EXPECT_NEAR(object->rotation.x, 5.0f, 1e-4f);
        EXPECT_NEAR(object->rotation.y, 65.0f, 1e-4f);
        EXPECT_EQ(object->rotation.z, 360.0f);  // 0 unfolds to 360
    }
}

TEST_F(SceneObjectTest, DeepAndLongTreesAreWalkedAndFreedWithoutRecursion)
{
    // A script can nest or chain objects without limit; neither the walks nor
    // the destruction may run out of call stack.
    std::vector<std::string> log;
    SceneRoot root;
    SceneObject* parent = root.rootCamera;
    // Each object becomes the parent of the next, which gives a tree 200000 levels deep. The
    // second loop adds as many objects side by side, since a recursion over siblings would run out
    // of stack just the same.
    for (int i = 0; i < 200000; ++i) {
        auto* child = new SceneObject;
        parent->addChild(child);
        parent = child;
    }
    for (int i = 0; i < 200000; ++i)
        root.addObject(new SceneObject);
    root.activate();
    root.update(clock);
    // No object has this name, so the search has to go through the whole tree before it falls back
    // to the root camera.
    EXPECT_EQ(root.findObject("nobody"), root.rootCamera);
    // Frees the objects but keeps the root camera, which is still read on the next line.
    root.clearObjects();
    EXPECT_EQ(root.rootCamera->firstChild, nullptr);
}

}  // namespace
