/*
 * Runs the timeline tool as a separate process and checks its printed listing. runTool catches
 * output and exit status, and parseLines turns the listing back into events and sentences. The
 * numbers are compared with the timeline that comes with the generated module, the sentences with
 * fixed texts for several scene orders. Bad input has to give the right status and message, and no
 * listing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "GeneratedModules.h"
#include "support/TestFiles.h"

namespace {

// A status of -1 stands for a tool that could not be started or did not exit by itself, so it
// matches no expected exit code.
struct ToolRun {
    int status;
    std::string output;  // standard output, then standard error
};

ToolRun runTool(const std::string& arguments)
{
    ToolRun run{-1, ""};
    // popen passes on standard output only; the redirection, put after the arguments, brings error
    // messages into the same text.
    const std::string command = SYNC_TIMELINE_PATH " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t got;
    // Reads until the pipe is at its end before closing it; closing early could stop a tool that
    // is still writing and change its status.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, got);
    // pclose returns a wait status, not the exit code, so the code has to be taken out with the
    // macros, and only after a normal exit.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The tool's lines: the numbers, and what the show does.
struct ToolLine {
    TimelineEvent event;
    std::string does;
};

// Skips blank lines and those that start with '#'. Any other line has to begin with six numbers;
// one that doesn't fails the test but is still added, so the count of lines stays true.
std::vector<ToolLine> parseLines(const std::string& output)
{
    std::vector<ToolLine> lines;
    std::istringstream in(output);
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        // Zeroes the event, so a line that does not parse leaves no chance values behind.
        ToolLine line{};
        int used = 0;
        TimelineEvent& e = line.event;
        // %n stores how many characters were read and does not count towards the result, hence 6
        // and not 7. The blank before it skips the padding: for "1.5 0 0 4 1 7 runs on sync 7"
        // `used` is 14 and the sentence starts at "runs". The conversions need `seconds` to be a
        // double and the other fields ints. On a bad line `used` stays 0 and the whole text is
        // kept.
        if (std::sscanf(text.c_str(), "%lf %d %d %d %d %d %n", &e.seconds, &e.order, &e.pattern,
                        &e.row, &e.channel, &e.value, &used) != 6)
            ADD_FAILURE() << "unexpected line: " << text;
        line.does = text.substr(used);
        lines.push_back(line);
    }
    return lines;
}

class SyncTimelineTool : public ::testing::TestWithParam<const char*> {
protected:
    TempDir folder;
};

// The rows, values and times the writer of the module computes, within the
// few milliseconds that the player reports a row late.
TEST_P(SyncTimelineTool, ListsTheWrittenTimeline)
{
    const GeneratedModule module = generateModule(GetParam(), folder.path());
    const ToolRun run = runTool(module.path);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<ToolLine> lines = parseLines(run.output);
    // Has to stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(lines.size(), module.timeline.size()) << run.output;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TimelineEvent& got = lines[i].event;
        const TimelineEvent& expected = module.timeline[i];
        // Adds the full listing to any failure in this round of the loop.
        SCOPED_TRACE(run.output);
        EXPECT_EQ(got.order, expected.order);
        EXPECT_EQ(got.pattern, expected.pattern);
        EXPECT_EQ(got.row, expected.row);
        EXPECT_EQ(got.channel, expected.channel);
        EXPECT_EQ(got.value, expected.value);
        EXPECT_NEAR(got.seconds, expected.seconds, 0.005);
    }
}

// There is no name function, so these tests are numbered by position; a new module belongs at the
// end to keep the numbers of the others.
INSTANTIATE_TEST_SUITE_P(Modules, SyncTimelineTool,
                         ::testing::Values("basic", "flow", "delay", "loop"));

struct TimelineGlobalsCase {
    const char* name;
    const char* scenes;                // the globals file's order line
    std::vector<std::string> expected;  // what the show does with Z01 Z07 Z1B ZFF Z00
};

std::ostream& operator<<(std::ostream& out, const TimelineGlobalsCase& c)
{
    return out << c.name;
}

class SyncTimelineGlobals : public ::testing::TestWithParam<TimelineGlobalsCase> {
protected:
    TempDir folder;
};

// The "basic" module plays Z01, Z07, Z1B, ZFF and last Z00.
TEST_P(SyncTimelineGlobals, NamesTheScenesOfTheOrder)
{
    const GeneratedModule module = generateModule("basic", folder.path());
    // The "music on" line is there as a statement that has nothing to do with scenes and must not
    // disturb the reading of the order.
    const std::string globals = folder.write(
        "globals.ksc", std::string("music on\nnew scene a.ksc intro\nnew scene b.ksc outro\n") +
                           GetParam().scenes + "\n");
    const ToolRun run = runTool(module.path + " " + globals);
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> does;
    for (const ToolLine& line : parseLines(run.output))
        does.push_back(line.does);
    // Comparing whole lists also checks the number of lines and their sequence.
    EXPECT_EQ(does, GetParam().expected);
}

// Sync numbers are decimal while the module's are hexadecimal: Z1B is 1 * 16 + 11 = 27. Slots
// count from 0, so the second name is slot 1. A name that no "new scene" line defined keeps its
// slot as an unnamed scene, which is why "intro" is still slot 1 after "nowhere". The Z00 line
// names the new scene but runs in the old one.
INSTANTIATE_TEST_SUITE_P(Orders, SyncTimelineGlobals, ::testing::Values(
    TimelineGlobalsCase{"two_scenes", "scenes intro outro", {
        "white flash; runs on sync 1 of \"intro\"",
        "runs on sync 7 of \"intro\"",
        "white flash; runs on sync 27 of \"intro\"",
        "slow fade to white; runs on sync 255 of \"intro\"",
        "scene change to \"outro\" (slot 1); runs on sync 0 of \"intro\""}},
    TimelineGlobalsCase{"last_scene", "scenes outro", {
        "white flash; runs on sync 1 of \"outro\"",
        "runs on sync 7 of \"outro\"",
        "white flash; runs on sync 27 of \"outro\"",
        "slow fade to white; runs on sync 255 of \"outro\"",
        "scene change: end of the show; runs on sync 0 of \"outro\""}},
    TimelineGlobalsCase{"unknown_name", "scenes nowhere intro", {
        "white flash; runs on sync 1 of the unnamed scene",
        "runs on sync 7 of the unnamed scene",
        "white flash; runs on sync 27 of the unnamed scene",
        "slow fade to white; runs on sync 255 of the unnamed scene",
        "scene change to \"intro\" (slot 1); runs on sync 0 of the unnamed scene"}}),
    [](const ::testing::TestParamInfo<TimelineGlobalsCase>& tested) { return std::string(tested.param.name); });

// A "scenes" line without names leaves no scene to run the lists on, and
// the first advance ends the show.
TEST(SyncTimelineToolOrder, SaysWhenTheOrderIsEmpty)
{
    TempDir folder;
    const GeneratedModule module = generateModule("basic", folder.path());
    const std::string globals = folder.write("globals.ksc", "scenes\n");
    const ToolRun run = runTool(module.path + " " + globals);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<ToolLine> lines = parseLines(run.output);
    // The checks below index up to 4, so a shorter listing has to stop the test here.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].does, "white flash; runs on sync 1: no current scene (empty order)");
    EXPECT_EQ(lines[4].does, "scene change: end of the show; runs on sync 0: no current scene (empty order)");
}

// The player handles a row's values together before its next frame step,
// which is when a Z00 changes the scene: a value after the Z00 on its row
// still runs in the scene being left, and two Z00 on one row move on once.
TEST(SyncTimelineToolOrder, ValuesOfAZ00sRowRunInTheSceneBeingLeft)
{
    TempDir folder;
    const GeneratedModule module = generateModule("samerow", folder.path());
    const std::string globals = folder.write(
        "globals.ksc", "new scene a.ksc a\nnew scene b.ksc b\nnew scene c.ksc c\nscenes a b c\n");
    // The 5 shares its row with the first Z00 and so still runs in "a"; the 7 comes later and runs
    // in "b". Of the two Z00 together only the first moves on, so the 1 runs in "c" and the show
    // does not end.
    const std::vector<std::string> expected = {
        "scene change to \"b\" (slot 1); runs on sync 0 of \"a\"",
        "white pulse; runs on sync 5 of \"a\"",
        "runs on sync 7 of \"b\"",
        "scene change to \"c\" (slot 2); runs on sync 0 of \"b\"",
        "scene change: already asked for at this step, so no second one; runs on sync 0 of \"b\"",
        "white flash; runs on sync 1 of \"c\""};
    // A frame rate may add a column but must not change what happens. The blank at the end of the
    // option keeps it apart from the module's path.
    for (const std::string options : {"", "--fps 30 "}) {
        const ToolRun run = runTool(options + module.path + " " + globals);
        ASSERT_EQ(run.status, 0) << run.output;
        std::vector<std::string> does;
        for (const ToolLine& line : parseLines(run.output)) {
            // With a frame rate the number and its padding are cut off: in "90  runs on sync 7"
            // the first blank is at 2 and the next other character at 4, so the text starts at
            // "runs".
            std::string text = line.does;
            // With a frame rate the frame number comes first.
            if (!options.empty())
                text = text.substr(text.find_first_not_of(' ', text.find(' ')));
            does.push_back(text);
        }
        EXPECT_EQ(does, expected) << options << run.output;
    }
}

// DIR in both texts stands for the test's folder, whose path is not known until the test runs.
// Status 1 goes with files that cannot be used, 2 with a wrong command line.
struct BadInputCase {
    const char* name;
    std::string arguments;  // relative to the test's folder
    std::string message;    // part of the error line
    int status;
};

std::ostream& operator<<(std::ostream& out, const BadInputCase& c)
{
    return out << c.name;
}

class SyncTimelineBadInput : public ::testing::TestWithParam<BadInputCase> {
protected:
    TempDir folder;
};

TEST_P(SyncTimelineBadInput, NamesTheFileAndFails)
{
    const GeneratedModule module = generateModule("basic", folder.path());
    // A file that exists but is no module, to tell that case from a missing one.
    folder.write("notes.txt", "not a module\n");
    std::string arguments = GetParam().arguments;
    // Replaces one DIR a round until none is left, so "DIR/basic.xm DIR/none.ksc" takes two. The
    // loop relies on the folder's own path not containing DIR.
    for (size_t at; (at = arguments.find("DIR")) != std::string::npos;)
        arguments.replace(at, 3, folder.path());
    const ToolRun run = runTool(arguments);
    EXPECT_EQ(run.status, GetParam().status) << run.output;
    std::string message = GetParam().message;
    for (size_t at; (at = message.find("DIR")) != std::string::npos;)
        message.replace(at, 3, folder.path());
    EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    // A refused run must not print any part of the listing.
    EXPECT_EQ(run.output.find("runs on sync"), std::string::npos) << run.output;
}

// For a folder given as module only the name and colon are fixed; the reason after them is left
// open.
INSTANTIATE_TEST_SUITE_P(Inputs, SyncTimelineBadInput, ::testing::Values(
    BadInputCase{"missing_module", "DIR/none.xm", "DIR/none.xm: cannot be read", 1},
    BadInputCase{"no_module", "DIR/notes.txt", "DIR/notes.txt: not a module the player can read", 1},
    BadInputCase{"folder_as_module", "DIR", "DIR: ", 1},
    BadInputCase{"missing_globals", "DIR/basic.xm DIR/none.ksc",
                 "DIR/none.ksc: cannot read the globals file", 1},
    BadInputCase{"folder_as_globals", "DIR/basic.xm DIR", "DIR: cannot read the globals file", 1},
    // The whole line would have its DIR taken for the test's folder.
    BadInputCase{"no_arguments", "", "usage: sync_timeline [--show ", 2},
    BadInputCase{"unknown_option", "--fast DIR/basic.xm", "unknown option \"--fast\"", 2},
    BadInputCase{"zero_fps", "--fps 0 DIR/basic.xm", "--fps takes a whole number", 2},
    BadInputCase{"three_arguments", "DIR/basic.xm DIR/notes.txt DIR/notes.txt", "usage:", 2}),
    [](const ::testing::TestParamInfo<BadInputCase>& tested) { return std::string(tested.param.name); });

}  // namespace
