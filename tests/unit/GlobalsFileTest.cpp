/*
 * Checks how a show's globals text is read: scene declarations, the order line, the echo of each
 * line, and the limits on names and line length. Each test writes scripts into a ShowFolder, loads
 * a globals text into a DemoSequence, then inspects the scene list, the order array, the current
 * scene or the output. Scenes form a linked list behind headScene, and the order array points into
 * that list and ends with a null entry. Loading also changes globals such as activeCamera, which
 * are not part of the fixture.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/ShowFolder.h"

namespace {

class GlobalsFileTest : public ::testing::Test {
protected:
    // actionTarget is not a member of the fixture, so it is cleared here to keep a pointer set by
    // one test from reaching the next.
    void TearDown() override { actionTarget = nullptr; }

    ShowFolder show;
    DemoSequence sequence;
};

TEST_F(GlobalsFileTest, DeclaresScenesAndFollowsTheOrderLine)
{
    show.script("data/a.ksc", "on load\nnew camera x\nload from-a\n");
    show.script("data/b.ksc", "on load\nnew camera y\nload from-b\n");
    EXPECT_EQ(show.loadGlobals(sequence,
                               "  new scene data\\a.ksc first\n"
                               "new scene data\\b.ksc second\n"
                               "// a comment\n"
                               "\n"
                               "scenes second first nobody\n"),
              0);
    // Each line echoed after trimming, interleaved with its script's output.
    EXPECT_EQ(show.output,
              "\"new scene data\\a.ksc first\"\nfrom-a\n"
              "\"new scene data\\b.ksc second\"\nfrom-b\n"
              "\"// a comment\"\n\"\"\n"
              "\"scenes second first nobody\"\n");

    // headScene is the list's fixed head, so declared scenes start at its next, in the order of
    // declaration. The current scene comes from the order line instead, which names second first.
    Scene* first = sequence.headScene.next;
    Scene* second = first->next;
    EXPECT_EQ(*first->name, "first");
    EXPECT_EQ(sequence.current, second);
    EXPECT_EQ(sequence.order[1], first);
    EXPECT_EQ(sequence.order[2], &sequence.headScene);  // an unknown name
    EXPECT_EQ(sequence.order[3], nullptr);
    EXPECT_EQ(activeCamera, second->root.rootCamera);
    EXPECT_NE(second->root.rootCamera->findByName("y"), nullptr);
}

TEST_F(GlobalsFileTest, NamesOnlyResolveToScenesDeclaredEarlier)
{
    show.script("a.ksc", "");
    // The first line names a before it is declared. The third fills slots 0 and 1, and the last
    // rewrites slot 0 and ends the order at slot 1.
    show.loadGlobals(sequence, "scenes a\nnew scene a.ksc a\nscenes a a\nscenes a\n");
    Scene* a = sequence.headScene.next;
    EXPECT_EQ(sequence.order[0], a);
    EXPECT_EQ(sequence.order[1], nullptr);  // the last, shorter line wins
}

TEST_F(GlobalsFileTest, TheOrderHoldsAtMost255Names)
{
    show.script("a.ksc", "");
    // 255 names take slots 0 to 254, which leaves slot 255 for the closing null.
    EXPECT_EQ(show.loadGlobals(sequence, "new scene a.ksc a\n" + scenesLine(255)), 0);
    EXPECT_EQ(sequence.order[254], sequence.headScene.next);
    EXPECT_EQ(sequence.order[255], nullptr);
    EXPECT_NE(sequence.current, nullptr);
}

TEST_F(GlobalsFileTest, A256NameOrderStopsTheRead)
{
    show.script("a.ksc", "");
    // One name too many makes the load return 1 at that line. The order from the earlier line is
    // kept, but no current scene is set from it.
    EXPECT_EQ(show.loadGlobals(sequence, "new scene a.ksc a\nscenes a\n" + scenesLine(256) +
                                             "new scene a.ksc late\n"),
              1);
    EXPECT_EQ(sequence.current, nullptr);
    EXPECT_EQ(sequence.order[0], sequence.headScene.next);  // the earlier line stands
    EXPECT_EQ(sequence.headScene.next->next, nullptr);      // later lines are not read
}

TEST_F(GlobalsFileTest, CarriageReturnLinesAreSkippedAndLastLinesNeedALineFeed)
{
    show.script("a.ksc", "");
    // The final "scenes" has no line feed, so it is neither echoed nor allowed to replace the
    // order given before it.
    show.loadGlobals(sequence, "\r\nnew scene a.ksc a\r\nscenes a\r\nscenes");
    // Windows line ends stay in the echo; the blank-splitting ignores them.
    EXPECT_EQ(show.output, "\"new scene a.ksc a\r\"\n\"scenes a\r\"\n");
    EXPECT_NE(sequence.current, nullptr);
}

TEST_F(GlobalsFileTest, LongLinesAreReadInPiecesOf1022Characters)
{
    show.script("a.ksc", "");
    // The declaration is 17 characters long, so 1005 blanks fill the first piece to 1022 and the
    // next piece starts exactly at "scenes a".
    const std::string padded = "new scene a.ksc a" + std::string(1022 - 17, ' ') + "scenes a\n";
    show.loadGlobals(sequence, padded);
    EXPECT_NE(sequence.current, nullptr);  // the second piece was a "scenes" line
}

TEST_F(GlobalsFileTest, MissingScriptsAndGlobalsLeaveAnEmptyButUsableShow)
{
    EXPECT_EQ(sequence.loadGlobals("no-such-folder\\globals.ksc"), 0);
    EXPECT_EQ(sequence.current, nullptr);

    // A scene whose script is missing is still declared and can be current; its root camera just
    // has no children.
    DemoSequence other;
    show.loadGlobals(other, "new scene missing.ksc ghost\nscenes ghost\n");
    ASSERT_NE(other.current, nullptr);
    EXPECT_EQ(other.current->root.rootCamera->firstChild, nullptr);
}

TEST_F(GlobalsFileTest, GarbageFilesAreReadWithoutHarm)
{
    // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 20; ++round) {
        std::string bytes(1 + random() % 5000, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        show.script("junk.ksc", bytes);
        DemoSequence junkSequence;
        // The line feed ends the garbage, so the two valid lines after it are read on their own
        // and must still yield a current scene.
        show.loadGlobals(junkSequence, bytes + "\nnew scene junk.ksc j\nscenes j j\n");
        ASSERT_NE(junkSequence.current, nullptr);
    }
}

}  // namespace
