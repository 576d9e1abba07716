#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "base/FrameClock.h"
#include "scene/Camera.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ShowRun.h"
#include "shell/Player.h"
#include "shell/SeekingPlayer.h"
#include "support/GlWindow.h"
#include "support/ShowFolder.h"

namespace {

// Scratch scripts that build objects of every kind, aim at each other, scale
// through their actions' vectors and select across reloads; each one leaves
// references that the next reload must drop.
const char* const scratchScripts[] = {
    "new cube box\nload clouds\nlookat knot\nscale 1 1 1\nscalespeed 0.5 0.5 0.5\nmaxscale 2 2 2\n"
    "  new torusknot knot\n  load chrome\n  end new\nend new\n"
    "on load\nselect Camera\nposition 0 0 200\nlookat box\n"
    "on sync 1\nselect knot\nsync 1\nscale 2 2 2\nlookat box\n"
    "on sync 2\nselect box\nsync 3\nlookat knot\n",

    "new vball ball\nend new\nnew chessfloor floor\nload chess\nend new\n"
    "new text words\nload hello.there,0,0,1,1,1\nend new\n"
    "on load\nselect Camera\nlookat ball\nscale 1 1 1\n"
    "on sync 1\nselect ball\nsync 1\nselect floor\nsync 0\nlookat ball\n"
    "on sync 2\nselect words\nsync 0\nscale 0.5 0.5 0.5\n",

    "end new\nnew symbols column\nload ring,cross\nend new\n"
    "new stdmodel model\nload data\\missing.md3,chrome\nend new\n"
    "on load\nselect column\non sync 1\nscale 1 1 1\nlookat column\n"
    "on sync 2\nselect Camera\nlookat nobody\n",
};

class LiveReload : public GlTest {
protected:
    void TearDown() override
    {
        demoSequence.clearScenes();
        setFixedGlState();
    }
};

// F2 a thousand times through the real key path while sync values arrive
// through the music's queue every frame: under AddressSanitizer any use of
// storage a reload freed fails the test.
TEST_F(LiveReload, AThousandReloadsWhileSyncValuesArrive)
{
    ShowFolder show;
    show.script("scene.ksc", scratchScripts[0]);
    ASSERT_EQ(show.loadGlobals(demoSequence, "new scene scene.ksc main\nscenes main\n"), 0);
    ASSERT_NE(demoSequence.current, nullptr);
    WorkingDirectory inShow(show.dir.path());
    QuietStdout quiet;

    SDL_Event f2{};
    f2.type = SDL_KEYDOWN;
    f2.key.keysym.sym = SDLK_F2;
    constexpr int reloads = 1000;
    for (int round = 0; round < reloads; ++round) {
        show.script("tmpscene.ksc", scratchScripts[round % 3]);
        eventFilter(&f2);
        musicPlayer.queueSyncValue(1 + round % 2);
        musicPlayer.queueSyncValue(7);
        ASSERT_TRUE(drawFrame()) << "round " << round;
    }
    EXPECT_NE(demoSequence.current->root.rootCamera->firstChild, nullptr);
}

// --- saved changes, and only those, reach the seeking player -------------------

// A scene of `cubes` cubes: any cut of the file reads as fewer of them.
std::string cubeScript(int cubes)
{
    std::string text = "on load\n";
    for (int k = 0; k < cubes; ++k)
        text += "new cube c" + std::to_string(k) + "\nposition " + std::to_string(k) + " 0 -10\nend new\n";
    return text;
}

int cubesShown()
{
    if (!demoSequence.current)
        return -1;
    int count = 0;
    for (SceneObject* child = demoSequence.current->root.rootCamera->firstChild; child;
         child = child->next)
        ++count;
    return count;
}

void writeAll(int descriptor, const std::string& bytes)
{
    ASSERT_EQ(write(descriptor, bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

class SavedReload;

// How an editor or a shell saves the script: each leaves the file for a
// while as no author saved it, and `pauses` holds it there while the player
// runs frames.
struct SaveStyle {
    const char* title;
    void (*save)(SavedReload& test, const std::string& path, const std::string& text);
};

std::ostream& operator<<(std::ostream& out, const SaveStyle& style)
{
    return out << style.title;
}

class SavedReload : public GlTest {
public:
    static constexpr int cubesBefore = 4;
    static constexpr int cubesAfter = 9;
    // Longer than two looks of the stamps 50 ms apart, and than a removed
    // file takes to count as gone.
    static constexpr double pauseSeconds = 0.4;
    static constexpr double deadlineSeconds = 20.0;

    // Runs frames for `seconds` with the file half written: nothing is read.
    void pauses()
    {
        runFramesFor(pauseSeconds);
        EXPECT_EQ(player->reloadCount(), 0);
    }

protected:
    void SetUp() override
    {
        GlTest::SetUp();
        show.write("data/globals.ksc", "new scene data\\one.ksc one\nscenes one\n");
        show.write("data/materials.ksc", "");
        options.author = true;
    }
    void TearDown() override
    {
        releaseShow();
        musicPlayer.sound.setHeld(false);
    }

    // One frame, which must show the scene as one save or the other left it.
    void runFrame()
    {
        player->runFrame();
        const int cubes = cubesShown();
        ASSERT_TRUE(cubes == cubesBefore || cubes == cubesAfter) << cubes << " cubes shown";
    }
    void runFramesFor(double seconds)
    {
        const double end = currentSeconds() + seconds;
        while (currentSeconds() < end && !HasFatalFailure())
            runFrame();
    }
    bool runFramesUntilReloaded()
    {
        const double deadline = currentSeconds() + deadlineSeconds;
        while (player->reloadCount() == 0 && currentSeconds() < deadline && !HasFatalFailure())
            runFrame();
        return player->reloadCount() > 0;
    }

    TempDir show;
    PlayerOptions options;
    SeekingPlayer* player = nullptr;
};

const SaveStyle saveStyles[] = {
    {"in_place_with_a_pause",  // cat, cp, VS Code: truncate, write, close
     [](SavedReload& test, const std::string& path, const std::string& text) {
         const int file = open(path.c_str(), O_WRONLY | O_TRUNC);
         ASSERT_GE(file, 0);
         writeAll(file, text.substr(0, text.size() / 2));
         test.pauses();
         writeAll(file, text.substr(text.size() / 2));
         close(file);
     }},
    {"by_rename",  // sed -i, editors' atomic save: a new file moved over the old
     [](SavedReload&, const std::string& path, const std::string& text) {
         const int file = open((path + ".new").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         ASSERT_GE(file, 0);
         writeAll(file, text);
         close(file);
         ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
     }},
    {"moved_aside_then_written_with_a_pause",  // vim, emacs: the old file kept as a backup
     [](SavedReload& test, const std::string& path, const std::string& text) {
         ASSERT_EQ(rename(path.c_str(), (path + "~").c_str()), 0);
         const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         ASSERT_GE(file, 0);
         test.pauses();
         writeAll(file, text);
         close(file);
         unlink((path + "~").c_str());
     }},
};

// Whatever way the script is saved, the player reads it once it is saved,
// once, and never while a writer still holds it half written: each frame
// shows the scene with all the cubes of one save or of the other.
TEST_F(SavedReload, ReadsEachSaveOnceAndWhole)
{
    WorkingDirectory inShow(show.path());
    for (const SaveStyle& style : saveStyles) {
        SCOPED_TRACE(style.title);
        const std::string script = show.write("data/one.ksc", cubeScript(cubesBefore));
        SeekingPlayer seeking(options);
        player = &seeking;
        seeking.open();
        runFramesFor(0.1);
        style.save(*this, script, cubeScript(cubesAfter));
        EXPECT_TRUE(runFramesUntilReloaded()) << style;
        runFramesFor(pauseSeconds);
        EXPECT_EQ(seeking.reloadCount(), 1) << style;
        EXPECT_EQ(cubesShown(), cubesAfter) << style;
        seeking.close();
        releaseShow();
        if (HasFatalFailure())
            return;
    }
}

// The library plays a module cut in half as far as it goes: the show reads
// again with it, and the author is told that the file is cut.
TEST_F(SavedReload, SaysThatAModuleIsCutShort)
{
    const std::string whole = fileText(SHOW_DIR "/data/soundtrack.xm");
    show.write("data/soundtrack.xm", whole);
    show.write("data/globals.ksc", "music on\nmusic file data\\soundtrack.xm\n"
                                   "new scene data\\one.ksc one\nscenes one\n");
    show.write("data/one.ksc", cubeScript(cubesBefore));
    WorkingDirectory inShow(show.path());
    SeekingPlayer seeking(options);
    player = &seeking;
    StderrCapture said;
    seeking.open();
    show.write("data/soundtrack.xm", whole.substr(0, whole.size() / 2));
    EXPECT_TRUE(runFramesUntilReloaded());
    EXPECT_NE(musicPlayer.song, nullptr);
    seeking.close();
    const std::string text = said.finish();
    EXPECT_NE(text.find("data/soundtrack.xm is cut short: " + std::to_string(whole.size() / 2) + " of the "),
              std::string::npos)
        << text;
}

}  // namespace
