/*
 * Builds action lists by hand, runs them and reads the outcome from the objects' fields. Small
 * makers fill in one SceneAction each, and most lists start with a Select, since the actions after
 * it work on whatever the global actionTarget points to. That pointer outlasts the run of a list,
 * so the order in which lists run matters. The last tests go a level up, to a scene's numbered
 * sync lists and to the chain of scenes searched by name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "script/Scene.h"

namespace {

// Keeps the numbers in order of arrival, so a whole run can be compared at once.
class SyncRecorder : public SceneObject {
public:
    void sync(int32_t n) override { received.push_back(n); }
    std::vector<int32_t> received;
};

SceneAction select(SceneObject* target)
{
    SceneAction action;
    action.opcode = ActionOp::Select;
    action.target = target;
    return action;
}

SceneAction withValue(ActionOp opcode, float value)
{
    SceneAction action;
    action.opcode = opcode;
    action.values[0] = value;
    return action;
}

SceneAction withVector(ActionOp opcode, Vector3 vector)
{
    SceneAction action;
    action.opcode = opcode;
    // The vector lives on the heap, so vectorRef still points at it after the action and its
    // unique_ptr are moved.
    action.ownedVector = std::make_unique<Vector3>(vector);
    action.vectorRef = action.ownedVector.get();
    return action;
}

class ActionListTest : public ::testing::Test {
protected:
    // The tests select objects that are their own locals: a target left set would dangle in the
    // next test.
    void SetUp() override { actionTarget = nullptr; }
    void TearDown() override { actionTarget = nullptr; }
};

TEST_F(ActionListTest, SyncTruncatesTowardZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 2.9 drops to 2 and -1.5 rises to -1. Values beyond int32_t stop at its ends and NaN gives 0,
    // cases in which a plain cast would be undefined.
    const float values[] = {2.9f, -1.5f, 0.0f, 255.99f, 1e30f, -1e30f, nan};
    const int32_t expected[] = {2, -1, 0, 255, INT32_MAX, INT32_MIN, 0};
    SyncRecorder object;
    ActionList list;
    list.appendAction(select(&object));
    for (float value : values)
        list.appendAction(withValue(ActionOp::Sync, value));
    list.runActions();
    EXPECT_EQ(object.received, std::vector<int32_t>(std::begin(expected), std::end(expected)));
}

TEST_F(ActionListTest, ScaleRefersToTheActionsVectorWhileBoundsAreCopied)
{
    SceneObject object;
    ActionList list;
    list.appendAction(select(&object));
    list.appendAction(withVector(ActionOp::Scale, {1, 1, 1}));
    list.appendAction(withVector(ActionOp::MinScale, {0.5f, 0.5f, 0.5f}));
    list.appendAction(withVector(ActionOp::MaxScale, {4, 4, 4}));
    list.appendAction(withVector(ActionOp::ScaleSpeed, {1, 0, 0}));
    list.runActions();

    // Entry 0 is the select, so the scale action is entry 1 and the minimum scale entry 2.
    Vector3* actionVector = list.entries()[1].vectorRef;
    EXPECT_EQ(object.scale, actionVector);
    EXPECT_NE(&object.minScale, list.entries()[2].vectorRef);
    EXPECT_FLOAT_EQ(object.minScale.x, 0.5f);
    EXPECT_FLOAT_EQ(object.maxScale.y, 4.0f);

    // The animation writes into the action's vector, so running the list
    // again does not bring the written scale back.
    object.scale->x = 3.0f;
    list.runActions();
    EXPECT_FLOAT_EQ(object.scale->x, 3.0f);
    // This edit touches the object's copy and not the action's vector, so the next run puts 0.5
    // back.
    object.minScale.x = 0.0f;
    list.runActions();
    EXPECT_FLOAT_EQ(object.minScale.x, 0.5f);
}

TEST_F(ActionListTest, ActionsWithoutSelectActOnTheLastSelectedObject)
{
    SceneObject first, second;
    ActionList selectFirst, moveIt, empty;
    selectFirst.appendAction(select(&first));
    SceneAction position;
    position.opcode = ActionOp::Position;
    position.values[0] = 7;
    moveIt.appendAction(std::move(position));

    moveIt.runActions();  // nothing selected yet: does nothing
    EXPECT_FLOAT_EQ(first.position.x, 0.0f);

    selectFirst.runActions();
    empty.runActions();
    EXPECT_EQ(actionTarget, &first);  // an empty list keeps the target
    moveIt.runActions();
    EXPECT_FLOAT_EQ(first.position.x, 7.0f);
    EXPECT_FLOAT_EQ(second.position.x, 0.0f);
}

TEST_F(ActionListTest, CurveTakesTheCurrentPositionAsItsOrigin)
{
    CurvePath path;
    SceneObject object;
    object.position = {1, 2, 3};
    ActionList list;
    list.appendAction(select(&object));
    SceneAction curve;
    curve.opcode = ActionOp::Curve;
    curve.curve = &path;
    list.appendAction(std::move(curve));
    list.runActions();
    EXPECT_EQ(object.curve, &path);
    EXPECT_FLOAT_EQ(object.curveOrigin.z, 3.0f);

    // The second run must read the position anew: the origin goes from (1, 2, 3) to (5, 5, 5).
    object.position = {5, 5, 5};  // as the curve motion would have moved it
    list.runActions();
    EXPECT_FLOAT_EQ(object.curveOrigin.x, 5.0f);
}

TEST_F(ActionListTest, EveryOpcodeWritesItsField)
{
    SceneObject object, other;
    other.position = {9, 9, 9};
    ActionList list;
    list.appendAction(select(&object));
    list.appendAction(withValue(ActionOp::Jump, 0.25f));
    list.appendAction(withValue(ActionOp::Speed, 0.5f));
    SceneAction look;
    look.opcode = ActionOp::LookAt;
    // Here the action borrows a vector and ownedVector stays empty. The object ends up with the
    // same address, so `other` has to outlive its use.
    look.vectorRef = &other.position;
    list.appendAction(std::move(look));
    // Three different numbers make a mixed-up axis show: z is checked for one opcode, y for the
    // other.
    for (ActionOp op : {ActionOp::Rotation, ActionOp::Rotate}) {
        SceneAction action;
        action.opcode = op;
        action.values[0] = 10;
        action.values[1] = 20;
        action.values[2] = 30;
        list.appendAction(std::move(action));
    }
    for (ActionOp op : {ActionOp::Rotating, ActionOp::Looping}) {
        SceneAction action;
        action.opcode = op;
        action.flag = true;
        list.appendAction(std::move(action));
    }
    for (ActionOp op : {ActionOp::Enabled, ActionOp::Visible, ActionOp::Moving}) {
        SceneAction action;
        action.opcode = op;
        action.flag = false;
        list.appendAction(std::move(action));
    }
    list.runActions();

    EXPECT_FLOAT_EQ(object.curvePos, 0.25f);
    EXPECT_FLOAT_EQ(object.curveSpeed, 0.5f);
    EXPECT_EQ(object.lookAt, &other.position);
    EXPECT_FLOAT_EQ(object.rotation.z, 30.0f);
    EXPECT_FLOAT_EQ(object.rotateSpeed.y, 20.0f);
    EXPECT_TRUE(object.rotating);
    EXPECT_TRUE(object.looping);
    EXPECT_FALSE(object.enabled);
    EXPECT_FALSE(object.visible);
    EXPECT_FALSE(object.moving);
}

TEST_F(ActionListTest, SceneRunsOnlyListsThatExist)
{
    Scene scene;
    SceneObject object;
    scene.onSync[255].appendAction(select(&object));
    // -1 and 256 lie just outside the slots 0 to 255, and list 3 is empty: none of the three may
    // set the target.
    scene.runSync(-1);
    scene.runSync(256);
    scene.runSync(3);
    EXPECT_EQ(actionTarget, nullptr);
    scene.runSync(255);
    EXPECT_EQ(actionTarget, &object);
}

TEST_F(ActionListTest, SceneListFindsNamesAndFallsBackToTheHead)
{
    Scene head;
    auto* intro = new Scene;
    auto* twin1 = new Scene;
    auto* twin2 = new Scene;
    intro->setName("intro");
    twin1->setName("twin");
    twin2->setName("twin");
    head.appendScene(intro);
    head.appendScene(twin1);
    head.appendScene(twin2);

    EXPECT_EQ(activeCamera, twin2->root.rootCamera);  // appending activates
    EXPECT_EQ(head.findScene("intro"), intro);
    // Of two scenes with one name, the one appended first is found. Case counts as well, and a
    // failed search gives the head instead of null.
    EXPECT_EQ(head.findScene("twin"), twin1);
    EXPECT_EQ(head.findScene("Intro"), &head);
    EXPECT_EQ(head.findScene(""), &head);  // the unnamed head never matches
    EXPECT_EQ(twin2->prev, twin1);
}

}  // namespace
