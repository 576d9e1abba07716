#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/Polling.h"
#include "support/TestFiles.h"
#include "support/VirtualDisplay.h"

namespace {

// A shell word for `text`, quoted for sh.
std::string shellWord(const std::string& text)
{
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

bool succeeds(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// The release folder as this build's `cmake --install` makes it, in a folder
// whose name has a space, playing a private one-scene show, made read-only
// for its runs. The launchers run from another working folder, as a user
// who is not root where the tests run as root.
class ReleaseFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        base = std::make_unique<TempDir>();
        chmod(base->path().c_str(), 0755);  // the other user must reach it
        release = base->path() + "/party disk/kestova-test";
        installed = succeeds(std::string(CMAKE_COMMAND_PATH) + " --install " + shellWord(BUILD_DIR) +
                             " --prefix " + shellWord(release) + " > " +
                             shellWord(base->path() + "/install.log") + " 2>&1");
        if (!installed)
            return;
        succeeds("rm -rf " + shellWord(release + "/show"));
        base->write("party disk/kestova-test/show/data/globals.ksc",
                    "new scene data\\only.ksc only\nscenes only\n");
        base->write("party disk/kestova-test/show/data/only.ksc",
                    "on load\nnew camera c\nload from-the-release\nend new\n");
        base->write("elsewhere/.keep", "");
        base->write("home/.keep", "");
        chmod((base->path() + "/elsewhere").c_str(), 0777);
        chmod((base->path() + "/home").c_str(), 0777);
        succeeds("chmod -R a-w " + shellWord(release));
    }
    static void TearDownTestSuite()
    {
        if (base)
            succeeds("chmod -R u+w " + shellWord(base->path()));
        base.reset();
    }

    // What is in the release, with sizes and times: the same after a run
    // when the run wrote nothing beside itself.
    static std::string listing(const std::string& folder)
    {
        return commandOutput("cd " + shellWord(folder) + " && find . -printf '%p %s %T@\\n' | sort");
    }

    // Runs `argv` from the working folder elsewhere/, as another user when
    // the tests run as root; output and errors go to out.txt and err.txt.
    static std::unique_ptr<ChildProcess> run(std::vector<std::string> argv,
                                             const std::string& display)
    {
        if (geteuid() == 0)
            argv.insert(argv.begin(),
                        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
        ChildLaunch launch;
        launch.argv = argv;
        launch.environment = {"HOME=" + base->path() + "/home"};
        if (display.empty())
            launch.argv.insert(launch.argv.begin(), {"env", "-u", "DISPLAY"});
        else
            launch.environment.push_back("DISPLAY=" + display);
        launch.folder = base->path() + "/elsewhere";
        launch.outputFile = base->path() + "/out.txt";
        launch.errorFile = base->path() + "/err.txt";
        return std::make_unique<ChildProcess>(launch);
    }
    static std::string output() { return fileText(base->path() + "/out.txt"); }
    static std::string errors() { return fileText(base->path() + "/err.txt"); }

    static std::unique_ptr<TempDir> base;
    static std::string release;
    static bool installed;
};

std::unique_ptr<TempDir> ReleaseFolder::base;
std::string ReleaseFolder::release;
bool ReleaseFolder::installed = false;

TEST_F(ReleaseFolder, EachLauncherPlaysTheShowBesideItFromAnyFolderWritingNothing)
{
    ASSERT_TRUE(installed) << fileText(base->path() + "/install.log");
    VirtualDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const std::string before = listing(release);
    for (const char* launcher : {"play", "demo_fullscreen", "demo_windowed"}) {
        SCOPED_TRACE(launcher);
        auto player = run({release + "/" + launcher}, display.name);
        // Return on the show's only scene ends it. The window is looked for
        // afresh each time: SDL makes and drops a window of the same title
        // before the one that reads the keys.
        EXPECT_TRUE(pollUntil([&] {
            display.run("xdotool search --name '^Kestova$' 2>/dev/null | tail -n 1 | "
                        "xargs -r -I{} xdotool key --window {} Return 2>/dev/null");
            return !player->running();
        })) << errors();
        EXPECT_EQ(player->waitForExit(60), 0);
        EXPECT_EQ(output(), "\"new scene data\\only.ksc only\"\nfrom-the-release\n\"scenes only\"\n");
        EXPECT_EQ(errors(), "");
    }
    EXPECT_EQ(listing(release), before);
}

TEST_F(ReleaseFolder, BringsTheLibrariesAStockDesktopLacksWithTheirLicences)
{
    ASSERT_TRUE(installed) << fileText(base->path() + "/install.log");
    const std::string lib = release + "/lib/";
    for (const char* library : {"libSDL-1.2.so.0", "libopenmpt.so.0", "libGLU.so.1"}) {
        SCOPED_TRACE(library);
        EXPECT_EQ(access((lib + library).c_str(), R_OK), 0);
        EXPECT_NE(fileText(lib + library + ".copyright").find("Copyright"), std::string::npos);
    }
    // The display's, the sound's and the C and C++ runtimes stay the machine's,
    // with what their packages and the X server's bring.
    for (const char* library :
         {"libGL.so.1", "libGLX.so.0", "libOpenGL.so.0", "libX11.so.6", "libxcb.so.1",
          "libasound.so.2", "libpulse.so.0", "libc.so.6", "libstdc++.so.6", "libz.so.1",
          "libpng16.so.16", "libXrandr.so.2", "libXrender.so.1"})
        EXPECT_NE(access((lib + library).c_str(), F_OK), 0) << library;
    // GLU takes its GL functions from libGL.so.1, which every system with
    // OpenGL has, not from glvnd's libOpenGL.so.0, which a desktop may lack.
    const std::string gluNeeds =
        commandOutput("patchelf --print-needed " + shellWord(lib + "libGLU.so.1"));
    EXPECT_NE(gluNeeds.find("libGL.so.1"), std::string::npos) << gluNeeds;
    EXPECT_EQ(gluNeeds.find("libOpenGL"), std::string::npos) << gluNeeds;
    // Every copy has its licence, and the programs find the copies through
    // their own RUNPATH, with no variable set.
    EXPECT_EQ(commandOutput("cd " + shellWord(lib) +
                            " && for f in *.so*; do case $f in *.copyright) ;; *) "
                            "[ -s \"$f.copyright\" ] || echo \"$f\";; esac; done"),
              "");
    const std::string loader = commandOutput("env -u LD_LIBRARY_PATH ldd " +
                                             shellWord(release + "/bin/demo_windowed"));
    EXPECT_NE(loader.find("libSDL-1.2.so.0 => " + release + "/bin/../lib/libSDL-1.2.so.0"),
              std::string::npos)
        << loader;
    EXPECT_EQ(loader.find("not found"), std::string::npos) << loader;
}

TEST_F(ReleaseFolder, SaysInOneLineWhatTheMachineLacks)
{
    ASSERT_TRUE(installed) << fileText(base->path() + "/install.log");
    VirtualDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    // A copy the test may break: a library no machine has, then no show.
    const std::string broken = base->path() + "/broken copy";
    ASSERT_TRUE(succeeds("cp -a " + shellWord(release) + " " + shellWord(broken) + " && chmod -R u+w " +
                         shellWord(broken) + " && patchelf --add-needed libkestova-absent.so.7 " +
                         shellWord(broken + "/bin/demo_fullscreen")));
    auto expectRefusal = [&](const std::string& folder, const std::string& on,
                             const std::string& error) {
        SCOPED_TRACE(error);
        auto player = run({folder + "/play"}, on);
        EXPECT_EQ(player->waitForExit(60), 1);
        EXPECT_EQ(errors(), error);
        EXPECT_EQ(output(), "");
    };
    expectRefusal(release, "",
                  "play: cannot start: no display to show on (DISPLAY is not set); start play "
                  "from the desktop\n");
    expectRefusal(release, ":97531",
                  "play: cannot start: no X server is running for the display :97531\n");
    expectRefusal(broken, display.name,
                  "play: cannot start: this machine lacks libkestova-absent.so.7\n");
    ASSERT_TRUE(succeeds("rm -rf " + shellWord(broken + "/show")));
    expectRefusal(broken, display.name,
                  "play: cannot start: the show folder " + broken + "/show is missing\n");
}

TEST_F(ReleaseFolder, PlayHasAShortHelp)
{
    ASSERT_TRUE(installed) << fileText(base->path() + "/install.log");
    auto help = run({release + "/play", "--help"}, "");
    EXPECT_EQ(help->waitForExit(60), 0);
    const std::string text = output();
    EXPECT_EQ(text.rfind("usage: play [--window]", 0), 0u) << text;
    EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 25);
    EXPECT_NE(text.find("Escape"), std::string::npos);
    EXPECT_EQ(errors(), "");
}

// What tools/release.sh refuses before it builds anything.
TEST(ReleaseCommand, RefusesAMissingShowABadNameAndUnknownOptions)
{
    TempDir dir;
    dir.write("not a show/readme.txt", "");
    const struct {
        std::string arguments;
        int status;
        std::string error;
    } cases[] = {
        {"--show 'no such folder'", 1, "release: the show folder no such folder does not exist\n"},
        {"--show 'not a show'", 1, "release: not a show holds no show: data/globals.ksc is missing\n"},
        {"--name 'Our Demo'", 1,
         "release: a release's name is lower-case letters, digits, + . and - (it names a Debian "
         "package), not \"Our Demo\"\n"},
        {"--colour blue", 2,
         "release: unknown option --colour\nusage: tools/release.sh [--show DIR] [--name NAME] "
         "[--maintainer 'NAME <ADDRESS>']\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string command = "cd " + shellWord(dir.path()) + " && " TOOLS_DIR "/release.sh " +
                                    c.arguments + " 2> errors.txt";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status);
        EXPECT_EQ(fileText(dir.path() + "/errors.txt"), c.error);
    }
}

}  // namespace
