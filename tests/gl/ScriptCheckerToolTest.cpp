// script_checker, run as a process on small shows written by the test: each
// kind of line the player ignores or falls back on is listed at its file and
// line, a clean show gives nothing, and bad usage fails with status 2. The
// tool opens the player's window, so these run with the GL tests.
#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "scene/SceneObject.h"
#include "support/GlWindow.h"
#include "support/TestFiles.h"

namespace {

// Runs the checker in `folder` (the show's working directory) with `args`,
// already quoted for the shell; its output goes to `scratch`.
CommandRun runChecker(const std::string& folder, const std::string& args, const TempDir& scratch)
{
    return runCommand("cd '" + folder + "' && '" SCRIPT_CHECKER_PATH "' " + args, scratch.path());
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

// Writes a module of tools/make_xm.py into the show's data folder.
void writeModule(const std::string& name, const std::string& path)
{
    const std::string command = "python3 '" TOOLS_DIR "/make_xm.py' " + name + " '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A show folder: the picture and the "basic" module (Z01, Z07, Z1B, ZFF, then
// Z00) that the files name, and the given materials, globals and scripts.
struct ShowFiles {
    std::string materials;
    std::string globals;
    std::vector<std::pair<std::string, std::string>> scripts;  // data/NAME, text
};

void writeShow(const TempDir& show, const ShowFiles& files)
{
    std::filesystem::create_directories(show.path() + "/data");
    std::filesystem::copy_file(TEST_DATA_DIR "/pair/picture.bmp", show.path() + "/data/pic.bmp");
    ASSERT_NO_FATAL_FAILURE(writeModule("basic", show.path() + "/data/basic.xm"));
    show.write("data/materials.ksc", files.materials);
    show.write("data/globals.ksc", files.globals);
    for (const auto& [name, text] : files.scripts)
        show.write("data/" + name, text);
}

const char* const cleanMaterials =
    "clouds,data\\pic.bmp,GL_REPEAT,GL_REPEAT,GL_LINEAR,GL_LINEAR,1,1,1,1;\n"
    "blue,data\\pic.bmp,GL_REPEAT,GL_REPEAT,GL_LINEAR_MIPMAP_LINEAR,GL_LINEAR,1,1,1,1;\n";

// One expected report line: "FILE:LINE: " and a part of its message.
struct Finding {
    const char* kind;
    std::string file;
    int line;
    std::string message;
};

// Lines of the problem show; each Finding below points at one of them.
const char* const problemMaterials =
    "clouds,data\\pic.bmp,GL_REPEAT,GL_REPEAT,GL_LINEAR,GL_LINEAR,1,1,1,1;\n"
    "blue,data\\pic.bmp,GL_REPAET,GL_REPEAT,GL_LINEAR,GL_LINEAR,1,1,1,1;\n"
    "gone,data\\missing.png,GL_REPEAT,GL_REPEAT,GL_LINEAR,GL_LINEAR,1,1,1,1;\n"
    "clouds,data\\pic.bmp,GL_REPEAT,GL_REPEAT,GL_LINEAR,GL_LINEAR,1,1,1,1;\n"
    "short,data\\pic.bmp,GL_REPEAT,GL_REPEAT,GL_LINEAR,GL_LINEAR;\n";

std::string problemGlobals()
{
    return "// fixture show\n"
           "new scene data\\a.ksc A\n"
           "new scene data\\b.ksc B\n"
           "music file data\\basic.xm\n"
           "music on\n"
           "music file data\\none.xm\n"
           "music file data\\basic.xm\n"
           "sceens A B\n"
           "new scene data\\none.ksc C\n"
           "scenes A B Z\n" +
           // A comment whose end is read as a command of its own.
           std::string(1022, '/') + "music on\n";
}

// Line 25 on: `levels` objects, each inside the one before.
std::string problemScriptA(int levels)
{
    std::string text =
        "position 1 2 3\n"
        "on load\n"
        "new cube box\n"
        "load nosuch\n"
        "rotating yes\n"
        "looping 1\n"
        "visable fast\n"
        "select ghost\n"
        "lookat phantom\n"
        "rotaton 1 2 3\n"
        "new widget w\n"
        "end new\n"
        "end new\n"
        "curve data\\none.crv\n"
        "new stdmodel m\n"
        "load data\\none.md3\n"
        "end new\n"
        "on sync 300\n"
        "on sync 7\n"
        "select box\n"
        "on sync 9\n"
        "select box\n"
        "position 5\n"
        "rotate " + std::string(300, '0') + "\n";
    for (int k = 1; k <= levels; ++k)
        text += "new point p" + std::to_string(k) + "\n";
    for (int k = 1; k <= levels; ++k)
        text += "end new\n";
    return text;
}

// A zero byte on line 7; the last line has no line feed.
const std::string problemScriptB = std::string("on sync 7\n"
                                                "load blue\n"
                                                "select Camera\n"
                                                "end new\n"
                                                "new cube loose\n"
                                                "on foo\n"
                                                "sync 1") +
                                    '\0' + " 2\nrotating t";

class ScriptCheckerTool : public GlTest {
protected:
    TempDir show;
    TempDir scratch;
};

// Every kind of problem at its line, and nothing else.
TEST_F(ScriptCheckerTool, ListsEachProblemAtItsLine)
{
    // Objects of the first scene's level on GL's stack and below: the camera
    // is level 1 and the chain starts at level 2 on line 25.
    const int glLevels = drawLevelsOnGlStack();
    const int deepLine = 25 + glLevels - 1;
    ASSERT_NO_FATAL_FAILURE(writeShow(show, {problemMaterials, problemGlobals(),
                                             {{"a.ksc", problemScriptA(glLevels + 3)},
                                              {"b.ksc", problemScriptB}}}));
    const std::string materials = "data\\materials.ksc";
    const std::string globals = "data\\globals.ksc";
    const std::string a = "data\\a.ksc";
    const std::string b = "data\\b.ksc";
    const std::vector<Finding> findings = {
        {"unknown_wrap_keyword", materials, 2, "\"GL_REPAET\" is no wrap mode along s"},
        {"missing_image", materials, 3, "image \"data\\missing.png\" cannot be opened"},
        {"repeated_material", materials, 4, "a material named \"clouds\" is defined on line 1"},
        {"short_record", materials, 5, "record of 6 fields, not ten"},
        {"short_record_alpha", materials, 5, "\"GL_LINEAR\" is no number: it reads as 0"},
        {"action_outside_lists", a, 1, "action before the first \"on load\" or \"on sync N\""},
        {"material_fallback", a, 4, "no material named \"nosuch\": the first material"},
        {"no_boolean", a, 5, "\"yes\" is no boolean for \"rotating\""},
        {"no_boolean_for_looping", a, 6, "\"1\" is no boolean for \"looping\""},
        {"boolean_by_first_character", a, 7, "\"fast\" reads as false"},
        {"select_miss", a, 8, "\"select\" finds no object named \"ghost\""},
        {"lookat_miss", a, 9, "\"lookat\" finds no object named \"phantom\""},
        {"unknown_script_keyword", a, 10, "unknown keyword \"rotaton\""},
        {"unknown_object_type", a, 11, "unknown object type \"widget\""},
        {"missing_curve", a, 14, "curve file \"data\\none.crv\" cannot be read"},
        {"missing_model", a, 16, "model \"data\\none.md3\" cannot be opened"},
        {"sync_number_out_of_range", a, 18, "sync number 300 is outside 0 to 255"},
        {"sync_never_sent", a, 21, "the module never sends sync 9"},
        {"missing_numbers", a, 23, "giving (5, 0, 5)"},
        {"script_line_cut", a, 24, "line longer than 254 characters"},
        {"nesting_past_gl_stack", a, deepLine, "is nested " + std::to_string(glLevels + 1)},
        {"list_never_reached", b, 1,
         "the module sends sync 7, but never while scene \"B\" is shown"},
        {"load_without_object", b, 2, "\"load\" before any \"new\" line"},
        {"surplus_end_new", b, 4, "\"end new\" without an open \"new\" block"},
        {"object_linked_nowhere", b, 5, "object \"loose\" is linked nowhere"},
        {"on_without_list", b, 6, "\"on foo\" chooses no list"},
        {"zero_byte", b, 7, "a zero byte ends this line"},
        {"last_line_without_line_feed", b, 8, "no line feed at the end of the file"},
        {"music_before_sound", globals, 4, "\"music file\" before \"music on\""},
        {"missing_module", globals, 6, "module \"data\\none.xm\" cannot be opened"},
        {"unknown_globals_keyword", globals, 8, "unknown keyword \"sceens\""},
        {"missing_scene_script", globals, 9, "scene script \"data\\none.ksc\" cannot be read"},
        {"scene_outside_order", globals, 9, "scene \"C\" is not in the order"},
        {"undeclared_scene_name", globals, 10, "no scene named \"Z\" is declared above"},
        {"globals_line_cut", globals, 11, "line longer than 1022 characters"},
    };

    const CommandRun run = runChecker(show.path(), "", scratch);
    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<std::string> report = lines(run.out);
    ASSERT_EQ(report.size(), findings.size() + 1) << run.out;
    EXPECT_EQ(report.back(), std::to_string(findings.size()) + " problems");
    for (const Finding& finding : findings) {
        SCOPED_TRACE(finding.kind);
        const std::string start = finding.file + ":" + std::to_string(finding.line) + ": ";
        bool found = false;
        for (const std::string& line : report)
            found = found || (line.rfind(start, 0) == 0 && line.find(finding.message) != std::string::npos);
        EXPECT_TRUE(found) << start << finding.message << "\n" << run.out;
    }
}

// A script that two scenes name is read twice and noted twice: each note is
// listed once, files in the order they were first noted, lines in order and
// the notes of one line in the order they were made.
TEST_F(ScriptCheckerTool, ListsANoteMadeTwiceOnceInItsPlace)
{
    ASSERT_NO_FATAL_FAILURE(writeShow(
        show, {cleanMaterials,
               "new scene data\\z.ksc A\n"
               "new scene data\\a.ksc B\n"
               "new scene data\\z.ksc C\n"
               "scenes A B C\n",
               {{"z.ksc", "zz\n"
                          "on load\n"
                          "new cube box\n"
                          "rotating yes\n"
                          "rotate a b c\n"
                          "end new\n"
                          "select ghost\n"},
                {"a.ksc", "on load\n"
                          "qq\n"}}}));
    const std::string z = "data\\z.ksc:";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {z + "1: ", "unknown keyword \"zz\""},
        {z + "4: ", "\"yes\" is no boolean for \"rotating\""},
        {z + "5: ", "\"a\" is no number"},
        {z + "5: ", "\"b\" is no number"},
        {z + "5: ", "\"c\" is no number"},
        {z + "7: ", "\"select\" finds no object named \"ghost\""},
        {"data\\a.ksc:2: ", "unknown keyword \"qq\""},
    };

    const CommandRun run = runChecker(show.path(), "", scratch);
    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<std::string> report = lines(run.out);
    ASSERT_EQ(report.size(), expected.size() + 1) << run.out;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(report[i].rfind(expected[i].first, 0), 0u) << i << "\n" << run.out;
        EXPECT_NE(report[i].find(expected[i].second), std::string::npos) << i << "\n" << run.out;
    }
    EXPECT_EQ(report.back(), std::to_string(expected.size()) + " problems");
}

TEST_F(ScriptCheckerTool, FindsNothingInACleanShow)
{
    ASSERT_NO_FATAL_FAILURE(writeShow(
        show, {cleanMaterials,
               "// the globals file\n"
               "new scene data\\a.ksc A\n"
               "music on\n"
               "music file data\\basic.xm\n"
               "scenes A\n",
               {{"a.ksc", "// one cube that turns blue at sync 7\n"
                          "on load\n"
                          "new cube box\n"
                          "load clouds\n"
                          "rotating t\n"
                          "position 0 0 -4\n"
                          "end new\n"
                          "on sync 7\n"
                          "select box\n"
                          "sync 1\n"
                          "on sync 0\n"
                          "select box\n"
                          "rotating f\n"}}}));
    const CommandRun run = runChecker(show.path(), "", scratch);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "0 problems\n");
}

// The "samerow" module sends Z05 only on the row of a Z00: the player runs it
// in the scene being left, never in the one that comes next.
TEST_F(ScriptCheckerTool, RunsAZ00sRowInTheSceneBeingLeft)
{
    ASSERT_NO_FATAL_FAILURE(writeShow(
        show, {cleanMaterials,
               "new scene data\\a.ksc A\n"
               "new scene data\\b.ksc B\n"
               "new scene data\\b.ksc C\n"
               "music on\n"
               "music file data\\samerow.xm\n"
               "scenes A B C\n",
               {{"a.ksc", "on sync 5\nsync 1\n"}, {"b.ksc", "on sync 5\nsync 1\n"}}}));
    ASSERT_NO_FATAL_FAILURE(writeModule("samerow", show.path() + "/data/samerow.xm"));
    const CommandRun run = runChecker(show.path(), "", scratch);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(lines(run.out),
              (std::vector<std::string>{
                  "data\\b.ksc:1: the module sends sync 5, but never while scene \"B\" is shown: "
                  "this list never runs (only key 6 runs it, by hand)",
                  "data\\b.ksc:1: the module sends sync 5, but never while scene \"C\" is shown: "
                  "this list never runs (only key 6 runs it, by hand)",
                  "2 problems"}))
        << run.out;
}

TEST_F(ScriptCheckerTool, ReadsTheGlobalsFileItIsGiven)
{
    ASSERT_NO_FATAL_FAILURE(writeShow(show, {cleanMaterials, "", {}}));
    show.write("other.ksc", "sceens\n");
    const CommandRun run = runChecker(show.path(), "other.ksc", scratch);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("other.ksc:1: unknown keyword \"sceens\""), std::string::npos) << run.out;
}

TEST_F(ScriptCheckerTool, RunsOnTheBundledShow)
{
    const CommandRun run = runChecker(SHOW_DIR, "", scratch);
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << run.err;
    const std::vector<std::string> report = lines(run.out);
    ASSERT_FALSE(report.empty()) << run.err;
    EXPECT_TRUE(std::regex_match(report.back(), std::regex("[0-9]+ problems?"))) << run.out;
    EXPECT_EQ(run.status == 0, report.size() == 1) << run.out;
}

// Usage errors and an unreadable globals file: status 2, a message on
// standard error, no report.
struct UsageCase {
    const char* name;
    std::string args;
    int status;
    std::string message;  // part of what is written
};

std::ostream& operator<<(std::ostream& out, const UsageCase& c)
{
    return out << c.name;
}

class ScriptCheckerUsage : public ::testing::TestWithParam<UsageCase> {
protected:
    TempDir show;
    TempDir scratch;
};

TEST_P(ScriptCheckerUsage, ExitsWithItsStatus)
{
    const CommandRun run = runChecker(show.path(), GetParam().args, scratch);
    EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(GetParam().message), std::string::npos)
        << run.out << run.err;
    EXPECT_FALSE(std::regex_search(run.out, std::regex("(^|\n)[0-9]+ problems?\n"))) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Arguments, ScriptCheckerUsage, ::testing::Values(
    UsageCase{"help", "--help", 0, "usage: script_checker [--help] [--show DIR] [GLOBALS]"},
    UsageCase{"default_globals_missing", "", 2, "data\\globals.ksc: cannot read the globals file"},
    UsageCase{"given_globals_missing", "'none.ksc'", 2, "none.ksc: cannot read the globals file"},
    UsageCase{"two_files", "a.ksc b.ksc", 2, "usage: script_checker"},
    UsageCase{"unknown_option", "--verbose", 2, "usage: script_checker"}),
    [](const ::testing::TestParamInfo<UsageCase>& tested) { return std::string(tested.param.name); });

}  // namespace
