#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "support/TestFiles.h"

namespace {

struct DriverCase {
    const char* sdlDriver;  // "no-such-driver": the silent renderer stands in
};

std::ostream& operator<<(std::ostream& out, const DriverCase& c)
{
    return out << c.sdlDriver;
}

class MusicEndToEnd : public ::testing::TestWithParam<DriverCase> {};

// The whole road of a sync value in the real program: the module's last row
// holds Z00, the sound system reports it on its thread, the main loop
// handles it, and an advance with no scene after the current one (the order
// is empty) ends the show by itself, in an orderly way.
TEST_P(MusicEndToEnd, AZ00FromTheModuleEndsAShowWithoutScenes)
{
    TempDir folder;
    const std::string tool = SHOW_DIR "/../tools/make_xm.py";
    ASSERT_EQ(std::system(("python3 " + tool + " basic " + folder.path() + "/data/basic.xm").c_str()), 0);
    folder.write("data/globals.ksc", "music on\nmusic file data\\basic.xm\nscenes\n");

    // The limit only keeps a broken build from hanging the suite.
    const std::string command = "cd " + folder.path() + " && SDL_AUDIODRIVER=" +
                                GetParam().sdlDriver + " timeout 60 " DEMO_WINDOWED_PATH
                                " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "124 means it never ended by itself";
    EXPECT_EQ(fileText(folder.path() + "/out.txt"),
              "\"music on\"\n\"music file data\\basic.xm\"\n\"scenes\"\n");
    EXPECT_EQ(fileText(folder.path() + "/err.txt"), "");
}

INSTANTIATE_TEST_SUITE_P(Drivers, MusicEndToEnd,
                         ::testing::Values(DriverCase{"dummy"}, DriverCase{"no-such-driver"}),
                         [](const ::testing::TestParamInfo<DriverCase>& tested) {
                             return tested.index == 0 ? std::string("with_device")
                                                    : std::string("without_device");
                         });

}  // namespace
