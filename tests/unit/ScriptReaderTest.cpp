/*
 * Feeds script text to a Scene and checks the object tree, the object fields and the action lists
 * that come out of it. The fixture's load reads the text, runs the "on load" list and hands back
 * what was echoed, and find then looks objects up by name below the root camera. Reading and
 * running share the global actionTarget, the object that later lines act on, so it is cleared
 * around each test. Sync lists wait until a test calls runSync.
 */
#include <gtest/gtest.h>

#include <string>

#include "script/Scene.h"
#include "support/SceneScripts.h"
#include "support/TestFiles.h"

namespace {

class ScriptReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The target is a global and outlives the fixture, so one left by an earlier test would
        // change what a line without a selection does here.
        actionTarget = nullptr;
        scene.activate();
    }
    // The scene is destroyed after TearDown, so the global must not go on pointing at one of its
    // objects.
    void TearDown() override { actionTarget = nullptr; }

    // Reads `text` and runs the "on load" list; returns what "load" lines echoed.
    std::string load(const std::string& text)
    {
        // Capturing has to begin before the script is read, because "load" lines may echo during
        // reading as well as during the run.
        StdoutCapture output;
        loadScriptText(scene, dir, text);
        return output.finish();
    }
    // Gives null for a name that is not in the tree, so a test may dereference the result only
    // where the script surely made the object.
    SceneObject* find(const std::string& name) { return scene.root.rootCamera->findByName(name); }

    // Declared before the scene, so the folder is removed after the scene is gone.
    TempDir dir;
    Scene scene;
};

TEST_F(ScriptReaderTest, NestedBlocksBuildTheTree)
{
    load("on load\n"
         "new camera parent\n"
         "  new camera a\n  end new\n"
         "  new camera b\n    new camera b1\n    end new\n  end new\n"
         "  new camera c\n  end new\n"
         "end new\n"
         "new camera sibling\n"
         "end new\n");
    SceneObject* parent = topLevel(scene, 0);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(*parent->name, "parent");
    // The four are a, b, c and the grandchild b1, so the count goes below the direct children.
    EXPECT_EQ(countDescendants(*parent), 4);
    EXPECT_EQ(find("a")->parent(), parent);
    EXPECT_EQ(find("b")->parent(), parent);
    EXPECT_EQ(find("c")->parent(), parent);
    EXPECT_EQ(find("b1")->parent(), find("b"));
    EXPECT_EQ(topLevel(scene, 1), find("sibling"));
    EXPECT_EQ(actionTarget, find("sibling"));  // every "new" selects its object
}

// An argument index past the end of the line wraps around to its first word. "position 5" has two
// words, so x reads "5", y reads "position", which gives 0, and z reads "5" again.
TEST_F(ScriptReaderTest, MissingArgumentsReadTheLinesOwnWords)
{
    load("on load\n"
         "new camera\n"  // the name wraps around to "new"
         "position 5\n"
         "rotation 90 45\n"
         "rotate 1 2 3\n"
         "jump\n"
         "speed 0.5\n");
    SceneObject* object = find("new");
    ASSERT_NE(object, nullptr);
    EXPECT_FLOAT_EQ(object->position.x, 5.0f);
    EXPECT_FLOAT_EQ(object->position.y, 0.0f);
    EXPECT_FLOAT_EQ(object->position.z, 5.0f);
    EXPECT_FLOAT_EQ(object->rotation.x, 90.0f);
    EXPECT_FLOAT_EQ(object->rotation.y, 45.0f);
    EXPECT_FLOAT_EQ(object->rotation.z, 0.0f);
    EXPECT_FLOAT_EQ(object->rotateSpeed.z, 3.0f);
    // "jump" alone reads its own word as the number, which gives 0.
    EXPECT_FLOAT_EQ(object->curvePos, 0.0f);
    EXPECT_FLOAT_EQ(object->curveSpeed, 0.5f);
}

TEST_F(ScriptReaderTest, BooleansAreJudgedByTheirFirstCharacter)
{
    struct Case {
        const char* line;
        bool expected;  // the field starts out as the opposite
    };
    // A plain "rotating" wraps around to its own word, so it is judged by the "r" and comes out
    // false.
    const Case rotatingCases[] = {{"rotating true", true},  {"rotating t", true},
                                  {"rotating 1", true},     {"rotating yes", false},
                                  {"rotating", false}};
    for (const Case& c : rotatingCases) {
        SCOPED_TRACE(c.line);
        // Each load replaces the objects of the one before, so x starts afresh and no case sees
        // the value of the last.
        load(std::string("on load\nnew camera x\n") + c.line + "\n");
        EXPECT_EQ(find("x")->rotating, c.expected);
    }
    // Unlike "rotating", "looping" does not take "1" for true.
    const Case loopingCases[] = {{"looping t", true}, {"looping true", true},
                                 {"looping 1", false}, {"looping on", false}};
    for (const Case& c : loopingCases) {
        SCOPED_TRACE(c.line);
        load(std::string("on load\nnew camera x\n") + c.line + "\n");
        EXPECT_EQ(find("x")->looping, c.expected);
    }
    load("on load\nnew camera x\nvisable f\nenabled 0\nmoving false\n");
    EXPECT_FALSE(find("x")->visible);
    EXPECT_FALSE(find("x")->enabled);
    EXPECT_FALSE(find("x")->moving);
}

TEST_F(ScriptReaderTest, SyncBlocksFillTheirListsAndOddNumbersTouchNothing)
{
    // 256 and -1, cut to a byte, would land in lists 0 and 255, and the last number does not fit
    // in 32 bits. The sizes checked below show that their actions reach neither list.
    load("new camera x\n"
         "position 1 1 1\n"  // before any "on" line: dropped
         "on sync 2\nposition 2 2 2\n"
         "on sync 2\nposition 3 3 3\nrotating 1\n"  // replaces the first block
         "on sync\nposition 4 4 4\n"                  // no number: list 0
         "on fire\nspeed 7\n"  // unknown "on": list 0 stays current
         "on sync 255\njump 0.5\n"
         "on sync 256\nposition 9 9 9\n"
         "on sync -1\nposition 9 9 9\n"
         "on sync 99999999999999\nposition 9 9 9\n"
         "on load\nselect x\non load\nselect x\n");
    // Position and rotating of the second block; appending to the first would give three.
    EXPECT_EQ(scene.onSync[2].entries().size(), 2u);
    EXPECT_EQ(scene.onSync[255].entries().size(), 1u);
    EXPECT_EQ(scene.onLoad.entries().size(), 1u);
    ASSERT_EQ(scene.onSync[0].entries().size(), 2u);
    EXPECT_EQ(scene.onSync[0].entries()[1].opcode, ActionOp::Speed);
    // The neighbours of the lists in use would show an index that is off by one.
    for (int n : {1, 3, 254})
        EXPECT_TRUE(scene.onSync[n].empty());

    SceneObject* x = find("x");
    EXPECT_FLOAT_EQ(x->position.x, 0.0f);  // the dropped action never ran
    // The "select x" of the load list made x current, so the actions of list 2 land on it.
    scene.runSync(2);
    EXPECT_FLOAT_EQ(x->position.x, 3.0f);
    EXPECT_TRUE(x->rotating);
}

TEST_F(ScriptReaderTest, LinesAreReadInPiecesOf254Characters)
{
    // "load" + padding up to the cut, so the word "abcdef" straddles it.
    std::string longLine = "load";
    // Pads to 250 characters, which leaves room for four more, "abcd", in the first piece of 254.
    longLine += std::string(250 - longLine.size(), ' ');
    longLine += "abcdef\n";
    const std::string echoed = load("on load\nnew camera x\n" + longLine);
    EXPECT_EQ(echoed, "abcd\n");  // "ef" starts the next piece, which is no command
}

TEST_F(ScriptReaderTest, ALastLineWithoutLineFeedIsIgnored)
{
    EXPECT_EQ(load("on load\nnew camera x\nload first\nload last"), "first\n");
    // With Windows line ends the carriage return must not become part of the echoed word.
    EXPECT_EQ(load("on load\r\nnew camera x\r\nload windows\r\n"), "windows\n");
}

TEST_F(ScriptReaderTest, LoadEchoesOnlyWithACurrentObject)
{
    // No "on" line is needed: "load" acts while the script is read. The quotes keep the space and
    // the comma within one argument.
    EXPECT_EQ(load("load nothing\nnew camera x\nload \"a b,c\"\n"), "a b,c\n");
}

TEST_F(ScriptReaderTest, NamesResolveWhileReadingAndMissesGiveTheActiveCamera)
{
    load("on load\n"
         "new camera watcher\nend new\n"
         "select later\nposition 1 2 3\n"
         "new camera later\nend new\n"
         "select watcher\nlookat later\n"
         "select Camera\nlookat nobody\n");
    EXPECT_FLOAT_EQ(scene.root.rootCamera->position.x, 1.0f);  // "later" was not known yet
    // lookAt holds the address of the other object's position, not a copy, so it follows that
    // object when it moves.
    EXPECT_EQ(find("watcher")->lookAt, &find("later")->position);
    EXPECT_EQ(scene.root.rootCamera->lookAt, &scene.root.rootCamera->position);
}

TEST_F(ScriptReaderTest, NoneArgumentsRemoveCurveScaleAndTarget)
{
    dir.write("path.crv", std::string(2564, '\0'));
    // The script names path.crv without a folder, so the test has to run in the folder that holds
    // it.
    WorkingDirectory inside(dir.path());
    load("on load\nnew camera x\nend new\nnew camera y\n"
         "curve path.crv\nscale 2 2 2\nlookat x\n"
         "on sync 1\ncurve none\nscale none\nlookat none\n");
    SceneObject* y = find("y");
    ASSERT_NE(y->curve, nullptr);
    ASSERT_NE(y->scale, nullptr);
    EXPECT_FLOAT_EQ(y->scale->z, 2.0f);
    EXPECT_NE(y->lookAt, nullptr);
    // The removals sit in their own list, so the values can be seen set before they are taken
    // away.
    scene.runSync(1);
    EXPECT_EQ(y->curve, nullptr);
    EXPECT_EQ(y->scale, nullptr);
    EXPECT_EQ(y->lookAt, nullptr);
}

TEST_F(ScriptReaderTest, UnknownTypesActOnTheActiveCamera)
{
    load("on load\nnew Cube box\nposition 0 0 10\nend new\nnew camera cam2\nend new\n");
    // The name "box" must not be given to the camera that stands in for the object.
    EXPECT_EQ(*scene.root.rootCamera->name, "Camera");
    EXPECT_FLOAT_EQ(scene.root.rootCamera->position.z, 10.0f);
    EXPECT_EQ(topLevel(scene, 0), find("cam2"));  // the camera was not linked again
    EXPECT_EQ(topLevel(scene, 1), nullptr);
}

TEST_F(ScriptReaderTest, ObjectsAfterSurplusEndLinesAreLooseButSelectable)
{
    load("end new\nend new\non load\nnew camera loose\nposition 4 0 0\n");
    EXPECT_EQ(topLevel(scene, 0), nullptr);
    // The object hangs in no tree, so it is reached through the selection instead of topLevel.
    ASSERT_NE(actionTarget, nullptr);
    EXPECT_EQ(*actionTarget->name, "loose");
    EXPECT_FLOAT_EQ(actionTarget->position.x, 4.0f);
}

TEST_F(ScriptReaderTest, AnUnreadableFileLeavesTheSceneAsItWas)
{
    load("on load\nnew camera x\n");
    // The old objects may go only once the new file could be opened.
    scene.loadScript(dir.path() + "/missing.ksc");
    EXPECT_NE(find("x"), nullptr);
}

TEST_F(ScriptReaderTest, ReloadReplacesObjectsAndKeepsTheCamera)
{
    // Leaves a mark in three places, the camera, an object and a sync list, to tell what a reload
    // keeps from what it drops.
    load("on load\nselect Camera\nposition 0 0 5\nnew camera old\n"
         "on sync 3\nselect old\n");
    load("on load\nnew camera fresh\n");
    EXPECT_EQ(find("old"), nullptr);
    EXPECT_NE(find("fresh"), nullptr);
    EXPECT_FLOAT_EQ(scene.root.rootCamera->position.z, 5.0f);
    EXPECT_TRUE(scene.onSync[3].empty());  // lists of the old script are gone too
}

}  // namespace
