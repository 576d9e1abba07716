// --show DIR, in every program that reads a show: run from a folder that is
// not the show, each reads the show in DIR exactly as it reads its working
// folder without the option, while the files its command line names for it
// to write stay relative to the folder it was started in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/TestFiles.h"
#include "support/VirtualDisplay.h"

// A namespace of its own: the folder's test files are compiled together.
namespace show_option {

namespace fs = std::filesystem;

struct ProgramCase {
    const char* name;
    const char* path;
    std::string arguments;  // its own, after --show; quoted for the shell
    std::string written;    // a file the arguments name for it to write; "" for none
    std::string opensWindowFirst;  // an option that opens a window before the show is read
    int refusal;            // its exit status for a show folder it cannot open
};

std::ostream& operator<<(std::ostream& out, const ProgramCase& c)
{
    return out << c.name;
}

// A show that ends by itself within two seconds: the "basic" module of
// tools/make_xm.py ends on a Z00, which passes the end of an empty order.
void writeShortShow(const TempDir& root, const std::string& show)
{
    root.write(show + "/data/globals.ksc", "music on\nmusic file data\\basic.xm\nscenes\n");
    const std::string tool = "python3 " SHOW_DIR "/../tools/make_xm.py basic '" + root.path() +
                             "/" + show + "/data/basic.xm'";
    ASSERT_EQ(std::system(tool.c_str()), 0);
}

class ShowOption : public ::testing::TestWithParam<ProgramCase> {
protected:
    static void SetUpTestSuite() { display = new VirtualDisplay; }
    static void TearDownTestSuite()
    {
        delete display;
        display = nullptr;
    }

    void SetUp() override
    {
        ASSERT_FALSE(display->name.empty()) << "Xvfb did not start";
        for (const char* show : {"reference", "tiny", "a show"})
            ASSERT_NO_FATAL_FAILURE(writeShortShow(root, show));
        fs::create_directory(start());
    }

    std::string start() const { return root.path() + "/start"; }

    // The program with `arguments` in `folder`, on the suite's display. The
    // limit only keeps a broken build from hanging the suite.
    CommandRun run(const std::string& folder, const std::string& arguments,
                   const std::string& displayName) const
    {
        return runCommand("cd '" + folder + "' && DISPLAY=" + displayName + " timeout 120 '" +
                              GetParam().path + "' " + arguments,
                          scratch.path());
    }
    CommandRun run(const std::string& folder, const std::string& arguments) const
    {
        return run(folder, arguments, display->name);
    }

    static VirtualDisplay* display;
    TempDir root;
    TempDir scratch;
};

VirtualDisplay* ShowOption::display = nullptr;

// Said before anything else happens, with exit status 1 (the script
// checker's 2, as for its unreadable globals file): without a display, so
// that a window opened first would fail otherwise. An empty or missing
// value is a usage error, as other options' errors are.
TEST_P(ShowOption, SaysWhenTheShowFolderCannotBeOpened)
{
    const ProgramCase& c = GetParam();
    const CommandRun missing =
        run(start(), "--show 'no such show' " + c.opensWindowFirst + " " + c.arguments, ":97531");
    EXPECT_EQ(missing.status, c.refusal) << missing.err;
    EXPECT_EQ(missing.err, std::string(c.name) +
                               ": cannot open the show folder \"no such show\": "
                               "No such file or directory\n");
    EXPECT_EQ(missing.out, "");

    for (const char* value : {"--show ''", "--show"}) {
        const CommandRun usage = run(start(), c.arguments + " " + value, ":97531");
        EXPECT_EQ(usage.status, 2) << value << "\n" << usage.err;
        EXPECT_NE(usage.err.find(std::string(c.name) + ": --show "), std::string::npos)
            << value << "\n" << usage.err;
    }
}

// The same output and status as inside the show folder, for a relative path
// and for one with spaces (after a --show that the last one overrides); what
// it writes goes to the folder it was started in, none of it into the show.
TEST_P(ShowOption, ReadsTheShowThereAsFromInsideIt)
{
    const ProgramCase& c = GetParam();
    const CommandRun inside = run(root.path() + "/reference", c.arguments);
    ASSERT_FALSE(inside.out.empty()) << inside.err;

    struct GivenShow {
        std::string folder;   // below the test's folder
        std::string options;  // that name it
    };
    const std::vector<GivenShow> shows = {
        {"tiny", "--show ../tiny"},
        {"a show", "--show 'no such show' --show '" + root.path() + "/a show'"},
    };
    for (const GivenShow& show : shows) {
        SCOPED_TRACE(show.options);
        fs::remove_all(start());
        fs::create_directory(start());
        const CommandRun elsewhere = run(start(), show.options + " " + c.arguments);
        EXPECT_EQ(elsewhere.status, inside.status) << elsewhere.err;
        EXPECT_EQ(elsewhere.out, inside.out) << elsewhere.err;
        if (!c.written.empty()) {
            EXPECT_TRUE(fs::exists(start() + "/" + c.written)) << elsewhere.err;
            EXPECT_FALSE(fs::exists(root.path() + "/" + show.folder + "/" + c.written));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ShowOption,
    ::testing::Values(
        ProgramCase{"demo_windowed", DEMO_WINDOWED_PATH, "", "", "--setup", 1},
        ProgramCase{"demo_fullscreen", DEMO_FULLSCREEN_PATH, "", "", "--setup", 1},
        ProgramCase{"demo_capture", DEMO_CAPTURE_PATH, "--frames 3 --out frames",
                    "frames/frame_000002.png", "", 1},
        ProgramCase{"demo_capture", DEMO_CAPTURE_PATH, "--frames 3 --video clip.mkv", "clip.mkv",
                    "", 1},
        ProgramCase{"script_checker", SCRIPT_CHECKER_PATH, "", "", "", 2},
        ProgramCase{"sync_timeline", SYNC_TIMELINE_PATH,
                    "--svg timeline.svg data/basic.xm data/globals.ksc", "timeline.svg", "", 1}),
    [](const ::testing::TestParamInfo<ProgramCase>& tested) {
        return std::string(tested.param.name) + "_" + std::to_string(tested.index);
    });

}  // namespace show_option
