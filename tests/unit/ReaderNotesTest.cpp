// The notes of each reader that needs no GL context, read with a sink of the
// test's own: the file and line each lands at, and nothing more. The scene
// script reader asks GL for its matrix stack when a sink is installed and the
// materials file uploads textures, so their notes are tested with the GL tests.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "GeneratedModules.h"
#include "audio/SoundSystem.h"
#include "base/LineReader.h"
#include "base/ReaderNotes.h"
#include "scene/CurvePath.h"
#include "support/NoteChecks.h"
#include "support/ShowFolder.h"
#include "support/TestFiles.h"

namespace {

// A scene script line being handled, for the readers that a line sets off.
const std::string scriptFile = "data\\scene.ksc";
constexpr int32_t scriptLine = 4;

// ---- The sink's scope ------------------------------------------------------

TEST(ReaderNotesScope, NothingIsMadeWithoutASink)
{
    // Fatal on purpose: with a sink left over from an earlier test, noteHere would run the lambda
    // and the check below would mean nothing.
    ASSERT_EQ(installedNotes(), nullptr);
    bool messageMade = false;
    // noteHere takes a callable instead of a finished string, so readers pay nothing for building
    // a message when no sink is installed.
    noteHere([&] {
        messageMade = true;
        return std::string("unused");
    });
    EXPECT_FALSE(messageMade);
}

TEST(ReaderNotesScope, ScopesNestAndPutBackTheSinkBefore)
{
    ReaderNotes outer;
    ReaderNotes inner;
    {
        const ReaderNotesScope outerScope(outer);
        noteHere([] { return "first"; });
        {
            const ReaderNotesScope innerScope(inner);
            EXPECT_EQ(installedNotes(), &inner);
            noteHere([] { return "second"; });
        }
        // The end of the inner block must reinstall the outer sink, not merely remove the inner
        // one; otherwise "third" would be lost.
        EXPECT_EQ(installedNotes(), &outer);
        noteHere([] { return "third"; });
    }
    EXPECT_EQ(installedNotes(), nullptr);
    EXPECT_TRUE(NotesAre(outer.notes(), {{"", 0, "first"}, {"", 0, "third"}}));
    EXPECT_TRUE(NotesAre(inner.notes(), {{"", 0, "second"}}));
}

TEST(ReaderNotesScope, NotesLandAtTheLineOfTheInnermostFile)
{
    ReaderNotes notes;
    const ReaderNotesScope noting(notes);
    {
        NotedFile globals("globals.ksc");
        globals.atLine(2);
        {
            NotedFile scene("scene.ksc");
            scene.atLine(7);
            noteHere([] { return "in the scene"; });
        }
        noteHere([] { return "back in the globals"; });
    }
    EXPECT_TRUE(NotesAre(notes.notes(), {{"scene.ksc", 7, "in the scene"},
                                         {"globals.ksc", 2, "back in the globals"}}));
}

// A sink installed for one test, and a scene script line being handled.
class ReaderNotesTest : public ::testing::Test {
protected:
    // The constructor body runs after the members are built, so the sink is installed and the file
    // named before the line is set.
    ReaderNotesTest() { line.atLine(scriptLine); }

    ReaderNotes notes;
    // Must stay declared after notes, which it refers to. Members are destroyed in reverse order,
    // so the scope ends while the sink it installed still exists.
    const ReaderNotesScope noting{notes};
    NotedFile line{scriptFile};
    TempDir dir;
};

// ---- The line reader ---------------------------------------------------------

struct LineCase {
    const char* name;
    std::string text;
    size_t maxChars;
    std::vector<std::pair<int32_t, std::string>> notes;  // line, part of the message
};

// Lets GoogleTest print a failing parameter by its name instead of dumping the bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const LineCase& c)
{
    return out << c.name;
}

class LineReaderNotes : public ReaderNotesTest, public ::testing::WithParamInterface<LineCase> {};

// The fixture already has a scene script line open, yet the notes are expected under the path of
// the file being read and at its own line numbers, which count from 1.
TEST_P(LineReaderNotes, NotesWhatThePlayerLosesOfALine)
{
    const std::string path = dir.write("lines.ksc", GetParam().text);
    LineReader reader(GetParam().maxChars);
    ASSERT_TRUE(reader.open(path));
    // Only the notes matter, so the text read is dropped. The loop has to run to the end of the
    // file because notes arise while lines are being read, the one about a missing final line feed
    // at the very last.
    for (std::string read; reader.nextLine(read);) {
    }
    // Built here and not in the case table because the path in the temporary folder is known only
    // once the file is written.
    std::vector<ExpectedNote> expected;
    for (const auto& [at, message] : GetParam().notes)
        expected.push_back({path, at, message});
    EXPECT_TRUE(NotesAre(notes.notes(), expected));
}

// The 8 in this text is the maxChars of the cases that expect it; change them together.
const char* const cutNote = "line longer than 8 characters";
const char* const noLineFeedNote = "no line feed at the end of the file";
const char* const zeroByteNote = "a zero byte ends this line";

// Whether a cut is noted depends on what the pieces look like. With a limit of 8, twenty slashes
// fall into pieces of 8, 8 and 4 that all still start as comments, so nothing is noted, while
// "////////music on" leaves "music on" as a piece of its own. "position" fills the limit exactly
// and loses nothing. Zero bytes are joined in through std::string(1, '\0') because a string
// literal converted to std::string would end at them.
INSTANTIATE_TEST_SUITE_P(Cases, LineReaderNotes, ::testing::Values(
    LineCase{"clean_lines", "on load\r\nrotating t\n\n", 254, {}},
    LineCase{"command_cut", "on load\nposition 1 2 3\n", 8, {{2, cutNote}}},
    // One note however many pieces the line is cut into.
    LineCase{"cut_noted_once", "positionpositionposition 1\n", 8, {{1, cutNote}}},
    LineCase{"comment_cut_into_comments", "////////////////////\n", 8, {}},
    LineCase{"comment_whose_rest_reads_as_a_command", "////////music on\n", 8, {{1, cutNote}}},
    LineCase{"cut_exactly_before_its_line_feed", "position\nend new\n", 8, {}},
    LineCase{"last_command_without_line_feed", "on load\n\nrotating t", 254, {{3, noLineFeedNote}}},
    LineCase{"last_comment_without_line_feed", "on load\n// the end", 254, {}},
    LineCase{"zero_byte_in_a_command", "on load\nsync 1" + std::string(1, '\0') + " 2\n", 254,
             {{2, zeroByteNote}}},
    LineCase{"zero_byte_in_a_comment", "//" + std::string(1, '\0') + "sync\n", 254, {}},
    LineCase{"every_kind_on_its_line",
             "sync" + std::string(1, '\0') + " 1\nrotation 1 2 3\nend new", 8,
             {{1, zeroByteNote}, {2, cutNote}, {3, noLineFeedNote}}}),
    [](const ::testing::TestParamInfo<LineCase>& tested) { return std::string(tested.param.name); });

// ---- Curve files -------------------------------------------------------------

TEST_F(ReaderNotesTest, CurveFilesThatMissKeysAreNotedAtTheirLine)
{
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;  // the file's contents
        bool exists;
        std::string note;  // part of the message; "" for none
    };
    // The messages spell the size out as 2564 while the whole and longer files take theirs from
    // CurvePath::fileBytes, so the two must agree. Only a file that is too short is noted; 9 bytes
    // too many pass silently.
    const std::vector<Case> cases = {
        {"whole", "whole.crv", std::string(CurvePath::fileBytes, '\0'), true, ""},
        {"longer", "longer.crv", std::string(CurvePath::fileBytes + 9, '\0'), true, ""},
        {"short", "short.crv", std::string(100, '\0'), true, "has 100 bytes, not 2564"},
        {"empty", "empty.crv", "", true, "has 0 bytes, not 2564"},
        {"missing", "missing.crv", "", false, "cannot be read: the object stays at its curve origin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put together by hand because the missing case writes no file and so gets no path back
        // from the folder.
        const std::string path = dir.path() + "/" + c.file;
        if (c.exists)
            dir.write(c.file, c.bytes);
        // One sink serves all the cases and keeps its notes, so each case looks only at those
        // added after this count.
        const size_t before = notes.notes().size();
        readCurveFile(path);
        const std::vector<ReaderNote> made(notes.notes().begin() + before, notes.notes().end());
        if (c.note.empty())
            EXPECT_TRUE(NotesAre(made, {}));
        else
            EXPECT_TRUE(NotesAre(made, {{scriptFile, scriptLine, quoted(path) + " " + c.note}}));
    }
}

// ---- Modules -----------------------------------------------------------------

TEST_F(ReaderNotesTest, ModulesThatCannotPlayAreNotedAtTheirLine)
{
    GeneratedModule module;
    // A fatal failure inside a helper only leaves the helper. The macro ends the test here as
    // well, so the module is not used half made.
    ASSERT_NO_FATAL_FAILURE(module = generateModule("basic", dir.path()));
    const std::string text = dir.write("notes.xm", "not a module\n");
    const std::string missing = dir.path() + "/none.xm";
    SoundSystem sound;
    // The playable module must leave no note: the list below holds just the two failures, in the
    // order of the calls.
    EXPECT_NE(sound.loadSong(module.path), nullptr);
    EXPECT_EQ(sound.loadSong(missing), nullptr);
    EXPECT_EQ(sound.loadSong(text), nullptr);
    EXPECT_TRUE(NotesAre(notes.notes(),
                         {{scriptFile, scriptLine, "module " + quoted(missing) + " cannot be opened"},
                          {scriptFile, scriptLine,
                           "module " + quoted(text) + " is no module the player can play"}}));
}

// ---- The globals file ----------------------------------------------------------

struct GlobalsNotesCase {
    const char* name;
    std::string globals;
    std::vector<ExpectedNote> notes;
};

std::ostream& operator<<(std::ostream& out, const GlobalsNotesCase& c)
{
    return out << c.name;
}

// Notes on the globals file carry this whole name, while those on a scene script carry the name as
// the globals line writes it, such as "typo.ksc".
const std::string globalsFile = "data\\globals.ksc";

// Scenes read from the folder's "a.ksc" (clean) and "typo.ksc" (a typing
// error on its second line).
class GlobalsNotes : public ::testing::TestWithParam<GlobalsNotesCase> {
protected:
    // actionTarget lives outside the fixture. TearDown runs before the members are destroyed, so
    // no pointer set while loading outlives the sequence.
    void TearDown() override { actionTarget = nullptr; }

    ShowFolder show;
    DemoSequence sequence;
};

TEST_P(GlobalsNotes, EachLineIsNotedWhereItIs)
{
    show.script("a.ksc", "on load\n");
    show.script("typo.ksc", "on load\nrotaton 1 2 3\n");
    ReaderNotes notes;
    {
        // The sink covers the loading alone. No NotedFile is opened here, unlike in
        // ReaderNotesTest, so the places in the notes come from the loading itself.
        const ReaderNotesScope noting(notes);
        show.loadGlobals(sequence, GetParam().globals);
    }
    EXPECT_TRUE(NotesAre(notes.notes(), GetParam().notes));
}

INSTANTIATE_TEST_SUITE_P(Cases, GlobalsNotes, ::testing::Values(
    GlobalsNotesCase{"clean", "// the show\nnew scene a.ksc A\n# comment\n\nscenes A\n", {}},
    GlobalsNotesCase{"unknown_keyword", "new scene a.ksc A\nsceens A\nscenes A\n",
                {{globalsFile, 2, "unknown keyword \"sceens\": the line does nothing"}}},
    GlobalsNotesCase{"new_other_than_scene", "new sound a.ksc A\n",
                {{globalsFile, 1, "\"new sound\" declares nothing"}}},
    GlobalsNotesCase{"unnamed_scene", "new scene a.ksc\n",
                {{globalsFile, 1, "the scene has no name of its own"}}},
    GlobalsNotesCase{"repeated_scene_name", "new scene a.ksc A\n\nnew scene a.ksc A\nscenes A\n",
                {{globalsFile, 3, "a scene named \"A\" is declared on line 1"}}},
    GlobalsNotesCase{"missing_scene_script", "new scene none.ksc A\nscenes A\n",
                {{globalsFile, 1, "scene script \"none.ksc\" cannot be read"}}},
    // A scene script's notes land in it; the globals file's resume after it.
    GlobalsNotesCase{"notes_of_a_scene_script", "new scene typo.ksc T\nsceens\n",
                {{"typo.ksc", 2, "unknown keyword \"rotaton\""},
                 {globalsFile, 2, "unknown keyword \"sceens\""}}},
    GlobalsNotesCase{"music_file_before_music_on", "music file song.xm\n",
                {{globalsFile, 1, "\"music file\" before \"music on\" or \"music off\""}}},
    GlobalsNotesCase{"unknown_music_command", "music loud\n",
                {{globalsFile, 1, "\"music loud\" is no music command"}}},
    GlobalsNotesCase{"empty_order", "scenes\n", {{globalsFile, 1, "\"scenes\" names no scene"}}},
    GlobalsNotesCase{"order_replaced", "new scene a.ksc A\nscenes A\nscenes A A\n",
                {{globalsFile, 3, "this order replaces the one of line 2"}}},
    GlobalsNotesCase{"undeclared_names", "scenes A\nnew scene a.ksc A\nscenes Z A B\n",
                {{globalsFile, 1, "no scene named \"A\" is declared above"},
                 {globalsFile, 3, "this order replaces the one of line 1"},
                 {globalsFile, 3, "no scene named \"Z\" is declared above"},
                 {globalsFile, 3, "no scene named \"B\" is declared above"}}},
    GlobalsNotesCase{"order_too_long", "new scene a.ksc A\n" + scenesLine(256, "A"),
                {{globalsFile, 2, "more than 255 names: the player stops reading here"}}}),
    [](const ::testing::TestParamInfo<GlobalsNotesCase>& tested) { return std::string(tested.param.name); });

}  // namespace
