// Readers of outside files against files that are not what a show holds:
// files that never end, files far longer than any show, and names of
// folders, devices and pipes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "assets/Material.h"
#include "base/FilePath.h"
#include "scene/CurvePath.h"
#include "support/ShowFolder.h"

namespace {

namespace fs = std::filesystem;

// Counts matches that may overlap, because each search resumes one character after the last hit:
// "aa" occurs twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// `head` followed by a hole up to one tebibyte: no disk space, yet a reader
// that takes such a file whole runs out of memory, and one that reads it to
// its end does not end.
std::string writeEndlessFile(const TempDir& dir, const std::string& name, const std::string& head)
{
    const std::string path = dir.write(name, head);
    // 1 << 40 is 1,099,511,627,776 bytes; everything after `head` reads as zero bytes. `off_t`
    // must be the shifted type, since the value does not fit a 32-bit int.
    EXPECT_EQ(truncate(path.c_str(), off_t(1) << 40), 0);
    return path;
}

// Gives each test its own show folder, scene, sequence and material list. `actionTarget` lives
// outside the fixture, so it is cleared both before a test and after it, while the scene still
// exists; otherwise a pointer set by one test could reach the next.
class HostileFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        actionTarget = nullptr;
        scene.activate();
    }
    void TearDown() override { actionTarget = nullptr; }

    // Reads a script that makes an object "early" into `scene`.
    void loadEarlyObject(const std::string& path)
    {
        // Stays alive until the function returns, so it covers the whole load.
        StdoutCapture echo;
        scene.loadScript(path);
    }
    bool hasEarlyObject(const Scene& read) const
    {
        return read.root.rootCamera->findByName("early") != nullptr;
    }

    ShowFolder show;
    Scene scene;
    DemoSequence sequence;
    Material materials;
};

// Each case puts something recognisable at the very start of an endless file. A reader that
// refuses the file outright fails on the missing object, one without a limit does not come back,
// and one that stops silently fails on the message count.
TEST_F(HostileFilesTest, EndlessTextFilesAreReadOnlyUpToTheirLimit)
{
    const std::string earlyScript = "on load\nnew camera early\n";
    struct Case {
        const char* title;
        std::function<bool()> readsTheStart;  // reads the endless file
    };
    // The lambdas work on the fixture's members by reference and run in this order. They share the
    // name endless.ksc, so each writes its own start before reading.
    const std::vector<Case> cases = {
        {"scene script",
         [&] {
             loadEarlyObject(writeEndlessFile(show.dir, "endless.ksc", earlyScript));
             return hasEarlyObject(scene);
         }},
        {"scene of a globals line",
         [&] {
             writeEndlessFile(show.dir, "endless.ksc", earlyScript);
             show.loadGlobals(sequence, "new scene endless.ksc big\nscenes big\n");
             // Looks in the scene made by the sequence, because the fixture's own `scene` already
             // holds "early" from the first case.
             return sequence.current && hasEarlyObject(*sequence.current);
         }},
        {"globals file",
         [&] {
             show.script("a.ksc", earlyScript);
             const std::string path = writeEndlessFile(show.dir, "endless.ksc",
                                                       "new scene a.ksc a\nscenes a\n");
             // The globals text names a.ksc without a folder, so the show folder has to be the
             // working directory during the load.
             WorkingDirectory inside(show.dir.path());
             StdoutCapture echo;
             sequence.loadGlobals(path);
             return sequence.current && hasEarlyObject(*sequence.current);
         }},
        {"materials file",
         [&] {
             readMaterials(materials, writeEndlessFile(show.dir, "endless.ksc", "early,;"));
             return materials.lookup("early") != nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A new capture per case keeps the message of one reader out of the count of the next.
        StderrCapture errors;
        EXPECT_TRUE(c.readsTheStart());
        // 16777216 is 16 * 1024 * 1024, or 16 MiB. Exactly one message is expected, so a reader
        // that repeats it fails too.
        EXPECT_EQ(occurrences(errors.finish(), "longer than 16777216 bytes"), 1u);
        // Without this, a scene left by one case could satisfy the check of the next.
        sequence.clearScenes();
    }
}

// Tries both sides of the limit: 4096 entries must all be taken without a message, and 4097 must
// give 4096 entries and one message for each list.
TEST_F(HostileFilesTest, ScenesAndMaterialsStopAt4096)
{
    for (const int declared : {4096, 4097}) {
        SCOPED_TRACE(declared);
        std::string globals;
        std::string records;
        for (int k = 0; k < declared; ++k) {
            // The test writes no none.ksc: a scene whose script is missing still counts towards
            // the limit.
            globals += "new scene none.ksc s" + std::to_string(k) + "\n";
            records += "m" + std::to_string(k) + ",;";
        }
        // Names count from 0, so 4096 declarations end with s4095 and 4097 end with s4096, the one
        // that must not be made.
        const std::string last = "s" + std::to_string(declared - 1);
        globals += "scenes " + last + "\n";

        StderrCapture errors;
        show.loadGlobals(sequence, globals);
        readMaterials(materials, show.dir.write("materials.ksc", records));
        const std::string messages = errors.finish();

        int scenes = 0;
        Scene* lastScene = nullptr;
        // `headScene` is only the anchor of the list, so counting starts behind it. After the loop
        // `lastScene` is the tail, or null for an empty list.
        for (Scene* s = sequence.headScene.next; s; s = s->next, ++scenes)
            lastScene = s;
        int named = 0;
        // Here the first node is the fixture's own object and can hold a record itself, so the
        // walk includes it and counts only nodes with a name.
        for (const Material* m = &materials; m; m = m->next)
            named += m->name.has_value();
        const bool over = declared > 4096;
        EXPECT_EQ(scenes, 4096);
        EXPECT_EQ(named, 4096);
        // Nothing after the limit is read: not the scenes line, not the
        // record past the limit.
        EXPECT_EQ(sequence.current, over ? nullptr : lastScene);
        EXPECT_EQ(occurrences(messages, "more than 4096 scenes"), over ? 1u : 0u);
        EXPECT_EQ(occurrences(messages, "more than 4096 materials"), over ? 1u : 0u);
        // Both passes use the same fixture, so the lists must be emptied or the second pass would
        // start with 4096 entries.
        sequence.clearScenes();
        materials.clear();
    }
}

// Every reader of outside files, given the name of something that is not a
// regular file, ends at once and reads it as a missing file.
TEST_F(HostileFilesTest, FoldersDevicesAndPipesReadAsMissingFiles)
{
    struct Kind {
        const char* title;
        std::function<void(const std::string& path)> make;
    };
    // Each kind fails in its own way: /dev/zero never ends, and opening a pipe for reading
    // normally blocks until a writer appears. Symbolic links give the devices a name with the
    // ending the reader expects.
    const std::vector<Kind> kinds = {
        {"folder", [](const std::string& path) { fs::create_directory(path); }},
        {"/dev/null", [](const std::string& path) { fs::create_symlink("/dev/null", path); }},
        {"/dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
        {"pipe without writer", [](const std::string& path) { mkfifo(path.c_str(), 0600); }},
    };
    struct Reader {
        const char* title;
        const char* ending;
        std::function<bool(const std::string& path)> readsAsMissing;
    };
    const std::vector<Reader> readers = {
        {"whole-file read", ".bin",
         [](const std::string& path) {
             std::vector<uint8_t> bytes;
             return !readFileBytes(path, bytes) && bytes.empty();
         }},
        {"scene script", ".ksc",
         [&](const std::string& path) {
             // An ordinary script goes first, so the check can show that the odd file leaves the
             // scene's content alone.
             loadEarlyObject(show.dir.write("early.ksc", "on load\nnew camera early\n"));
             loadEarlyObject(path);
             return hasEarlyObject(scene);  // as it was
         }},
        {"scene of a globals line", ".ksc",
         [&](const std::string& path) {
             const int result = show.loadGlobals(sequence, "new scene " + path + " s\nscenes s\n");
             // The scene is still made and chosen, but nothing hangs below its root camera.
             return result == 0 && sequence.current &&
                    !sequence.current->root.rootCamera->firstChild;
         }},
        {"globals file", ".ksc",
         [&](const std::string& path) {
             WorkingDirectory inside(show.dir.path());
             StdoutCapture echo;
             const int result = sequence.loadGlobals(path);
             return result == 0 && !sequence.current && echo.finish().empty();
         }},
        {"materials file", ".ksc",
         [&](const std::string& path) {
             readMaterials(materials, path);
             return !materials.name && !materials.next;
         }},
        {"PNG image", ".png", [](const std::string& path) { return !Texture().loadImage(path); }},
        {"BMP image", ".bmp", [](const std::string& path) { return !Texture().loadImage(path); }},
        {"TGA image", ".tga", [](const std::string& path) { return !Texture().loadImage(path); }},
        {"curve file", ".crv",
         [](const std::string& path) {
             // Failure shows as a curve without segments, not as a null pointer: the fields are
             // read through the result.
             const CurvePath* curve = loadCurveFile(path);
             return curve->segmentCount == 0 && curve->keys[0].point.x == 0.0f;
         }},
    };
    for (const Kind& kind : kinds) {
        for (size_t r = 0; r < readers.size(); ++r) {
            SCOPED_TRACE(std::string(readers[r].title) + " on a " + kind.title);
            // The index keeps the names of readers with the same ending apart, for example
            // odd1.ksc and odd2.ksc.
            const std::string path =
                show.dir.path() + "/odd" + std::to_string(r) + readers[r].ending;
            kind.make(path);
            EXPECT_TRUE(readers[r].readsAsMissing(path));
            // The next kind reuses the same names, so the path must be free again. Removing a
            // symbolic link leaves the device it points to alone.
            fs::remove(path);
            // The globals file reader expects no current scene, yet the reader before it makes
            // one.
            sequence.clearScenes();
        }
    }
}

}  // namespace
