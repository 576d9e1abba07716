// The notes of the readers that need a GL context, read with a sink of the
// test's own: the scene script reader (it asks GL how deep its matrix stack
// is) and the materials file (it uploads textures). Each note's file and
// line, and nothing more.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "assets/Material.h"
#include "base/ReaderNotes.h"
#include "script/Scene.h"
#include "support/GlWindow.h"
#include "support/NoteChecks.h"
#include "support/SceneScripts.h"
#include "support/TestFiles.h"
#include "support/TestMaterials.h"

namespace {

// A sink installed for one test, and a scratch folder as working directory.
class ReaderNotesGl : public GlTest {
protected:
    ReaderNotes notes;
    const ReaderNotesScope noting{notes};
    TempDir dir;
    WorkingDirectory inside{dir.path()};
};

// ---- Scene scripts -------------------------------------------------------------

// Each note of a case is at a line of "scene.ksc", the file the case reads.
struct ScriptCase {
    const char* name;
    std::string text;
    std::vector<std::pair<int32_t, std::string>> notes;  // line, part of the message
};

std::ostream& operator<<(std::ostream& out, const ScriptCase& c)
{
    return out << c.name;
}

// Scripts are read into a scene of the test's own, with materials of the
// names new cubes ("clouds") and models ("blue") take.
class SceneScriptRead : public ReaderNotesGl {
protected:
    void SetUp() override
    {
        ReaderNotesGl::SetUp();
        actionTarget = nullptr;
        scene.activate();
        nameLibrary({"clouds", "blue"});
    }
    void TearDown() override { actionTarget = nullptr; }

    // Reads `text` and runs its "on load" list; what "load" lines echo
    // stays out of the test log.
    std::string read(const std::string& text)
    {
        StdoutCapture quiet;
        loadScriptText(scene, dir, text);
        quiet.finish();
        return dir.path() + "/scene.ksc";
    }

    Scene scene;
};

class SceneScriptNotes : public SceneScriptRead, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(SceneScriptNotes, EachLineIsNotedWhereItIs)
{
    const std::string file = read(GetParam().text);
    std::vector<ExpectedNote> expected;
    for (const auto& [at, message] : GetParam().notes)
        expected.push_back({file, at, message});
    EXPECT_TRUE(NotesAre(notes.notes(), expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneScriptNotes, ::testing::Values(
    ScriptCase{"clean",
               "// a cube\non load\nnew cube box\nload blue\nrotating t\nmoving false\n"
               "position 0 0 -4\nend new\non sync 7\nselect box\nlookat none\n",
               {}},
    ScriptCase{"unknown_keywords",
               "# comment\nrotaton 1 2 3\nPosition 1 2 3\nvisible t\n",
               {{2, "unknown keyword \"rotaton\": the line does nothing"},
                {3, "unknown keyword \"Position\" (keywords are lower case)"},
                {4, "unknown keyword \"visible\" (the player spells it \"visable\")"}}},
    ScriptCase{"actions_outside_any_list",
               "position 1 2 3\non sync 300\nrotate 1 2 3\non sync 2\nspeed 1\n",
               {{1, "action before the first \"on load\" or \"on sync N\" line"},
                {2, "sync number 300 is outside 0 to 255"},
                {3, "the \"on sync\" line above names no list: this action is dropped"}}},
    ScriptCase{"lists_that_are_not_chosen",
               "on sync 7x\non foo\nend foo\n",
               {{1, "\"7x\" is not a plain sync number: it reads as 7"},
                {2, "\"on foo\" chooses no list"},
                {3, "\"end foo\" closes nothing"}}},
    // Missing numbers are read from the line's own words; noted only when
    // a word gives something other than 0.
    ScriptCase{"numbers",
               "on load\nposition 5\nrotate 1 2\nposition 1 2 x\nspeed 0.5s\n",
               {{2, "\"position\" has 1 of its 3 numbers: the missing ones read as words of "
                    "the line, giving (5, 0, 5)"},
                {4, "\"x\" is no number: it reads as 0"},
                {5, "\"0.5s\" is not a plain number: it reads as 0.5"}}},
    ScriptCase{"booleans",
               "on load\nnew cube c\nrotating yes\nlooping 1\nvisable fast\nmoving true\n"
               "enabled 0\nend new\n",
               {{3, "\"yes\" is no boolean for \"rotating\""},
                {4, "\"1\" is no boolean for \"looping\""},
                {5, "\"fast\" reads as false (only its first character counts)"}}},
    ScriptCase{"names_that_find_nothing",
               "on load\nselect box\nnew cube box\nend new\nselect box\nlookat phantom\n",
               {{2, "\"select\" finds no object named \"box\""},
                {6, "\"lookat\" finds no object named \"phantom\""}}},
    ScriptCase{"load_before_any_object", "on load\nload blue\n",
               {{2, "\"load\" before any \"new\" line: there is no object to load into"}}},
    ScriptCase{"surplus_end_new", "on load\nend new\nnew cube loose\n",
               {{2, "\"end new\" without an open \"new\" block"},
                {3, "object \"loose\" is linked nowhere"}}},
    ScriptCase{"unknown_object_type", "on load\nnew widget w\nposition 1 2 3\nend new\n",
               {{2, "unknown object type \"widget\": no object is made"}}},
    // What a line sets off further down is noted at that line.
    ScriptCase{"loads_that_fall_back",
               "on load\nnew cube c\nload nosuch\ncurve none.crv\nend new\n"
               "new stdmodel m\nload none.md3\nend new\n",
               {{3, "no material named \"nosuch\": the first material (\"clouds\") is used"},
                {4, "curve file \"none.crv\" cannot be read"},
                {7, "model \"none.md3\" cannot be opened"}}}),
    [](const ::testing::TestParamInfo<ScriptCase>& tested) { return std::string(tested.param.name); });

// Only the first object past GL's matrix stack is noted, not each below it.
TEST_F(SceneScriptRead, NestingPastGlsStackIsNotedOnce)
{
    const int32_t glLevels = drawLevelsOnGlStack();
    std::string text = "on load\n";
    for (int32_t k = 1; k <= glLevels + 2; ++k)
        text += "new point p" + std::to_string(k) + "\n";
    const std::string file = read(text);
    // The camera is level 1, so object k is at level k + 1.
    EXPECT_TRUE(NotesAre(notes.notes(),
                         {{file, glLevels + 1,
                           "object \"p" + std::to_string(glLevels) + "\" is nested " +
                               std::to_string(glLevels + 1) + " levels deep"}}));
}

// ---- The materials file ----------------------------------------------------------

struct MaterialsNotesCase {
    const char* name;
    std::string text;  // "tex.png" is a loadable picture
    std::vector<std::pair<int32_t, std::string>> notes;  // line, part of the message
};

std::ostream& operator<<(std::ostream& out, const MaterialsNotesCase& c)
{
    return out << c.name;
}

class MaterialsNotes : public ReaderNotesGl, public ::testing::WithParamInterface<MaterialsNotesCase> {
protected:
    void SetUp() override
    {
        ReaderNotesGl::SetUp();
        dir.write("tex.png", fileText(TEST_DATA_DIR "/png/good/rgb8_4x3.png"));
    }
};

TEST_P(MaterialsNotes, EachRecordIsNotedWhereItIs)
{
    dir.write("materials.ksc", GetParam().text);
    Material head;
    readMaterials(head, "materials.ksc");
    std::vector<ExpectedNote> expected;
    for (const auto& [at, message] : GetParam().notes)
        expected.push_back({"materials.ksc", at, message});
    EXPECT_TRUE(NotesAre(notes.notes(), expected));
}

const std::string wrapsAndFilters = "GL_REPEAT,GL_REPEAT,GL_LINEAR,GL_LINEAR";

INSTANTIATE_TEST_SUITE_P(Cases, MaterialsNotes, ::testing::Values(
    MaterialsNotesCase{"clean",
                  "a,tex.png," + wrapsAndFilters + ",1,1,1,1;\r\nb,tex.png," + wrapsAndFilters +
                      ",1,0.5,0.25,1;\n\n",
                  {}},
    MaterialsNotesCase{"unknown_keywords",
                  "a,tex.png,GL_REPAET,GL_REPEAT,GL_LINEAR,GL_LINEAR_MIPMAP_LINEAR,1,1,1,1;",
                  {{1, "\"GL_REPAET\" is no wrap mode along s: the texture uses GL_CLAMP"},
                   {1, "\"GL_LINEAR_MIPMAP_LINEAR\" is no magnification filter"}}},
    // Nothing is trimmed: a blank after a comma makes a keyword unknown.
    MaterialsNotesCase{"blank_before_a_keyword",
                  "a,tex.png,GL_REPEAT, GL_REPEAT,GL_LINEAR,GL_LINEAR,1,1,1,1;",
                  {{1, "\" GL_REPEAT\" is no wrap mode along t"}}},
    // A record spread over lines is noted where the field ends.
    MaterialsNotesCase{"names",
                  "a,tex.png," + wrapsAndFilters + ",1,1,1,1;\r\n"
                  "my stone,tex.png," + wrapsAndFilters + ",1,1,1,1;\n\n"
                  "\na,tex.png," + wrapsAndFilters + ",1,1,1,1;\n",
                  {{2, "material name \"my stone\" holds blanks"},
                   {5, "a material named \"a\" is defined on line 1"}}},
    MaterialsNotesCase{"field_counts",
                  "six,tex.png," + wrapsAndFilters + ";\n"
                  "eleven,tex.png," + wrapsAndFilters + ",1,1,1,1,0.5;\n",
                  {{1, "record of 6 fields, not ten: \"GL_LINEAR\" is read as alpha, and the "
                       "texture is never made"},
                   {1, "\"GL_LINEAR\" is no number: it reads as 0"},
                   {2, "record of 11 fields, not ten: fields 10 to 10 are ignored"}}},
    MaterialsNotesCase{"numbers",
                  "a,tex.png," + wrapsAndFilters + ",1,x,\n1,0.5f;",
                  {{1, "\"x\" is no number: it reads as 0"},
                   {2, "\"0.5f\" is not a plain number: it reads as 0.5"}}},
    MaterialsNotesCase{"long_field_noted_once",
                  std::string(600, 'n') + ",tex.png," + wrapsAndFilters + ",1,1,1,1;",
                  {{1, "field longer than 255 characters: the rest of it is dropped"}}},
    MaterialsNotesCase{"images_that_fall_back",
                  "a,none.png," + wrapsAndFilters + ",1,1,1,1;\nb,tex.gif," + wrapsAndFilters +
                      ",1,1,1,1;\nc,materials.ksc,",
                  {{1, "image \"none.png\" cannot be opened: what uses it draws untextured"},
                   {2, "image \"tex.gif\" has no reader"},
                   {3, "image \"materials.ksc\" has no reader"},
                   {3, "the file ends inside a record (no closing \";\")"}}}),
    [](const ::testing::TestParamInfo<MaterialsNotesCase>& tested) { return std::string(tested.param.name); });

TEST_F(ReaderNotesGl, AMissingMaterialsFileIsNotedAsAWhole)
{
    Material head;
    readMaterials(head, "none.ksc");
    EXPECT_TRUE(NotesAre(notes.notes(), {{"none.ksc", 0, "the materials file cannot be read"}}));
}

}  // namespace
