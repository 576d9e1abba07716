#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sequence/DemoSequence.h"
#include "sequence/ShowRun.h"
#include "shell/Player.h"
#include "support/GlWindow.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// Every file of the bundled show, as a path below the show folder.
std::vector<std::string> showFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(SHOW_DIR))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), SHOW_DIR).string());
    return files;
}

class MissingAsset : public GlTest, public ::testing::WithParamInterface<std::string> {
protected:
    void TearDown() override { setFixedGlState(); }
};

// The bundled show without one of its files still starts, runs every scene
// of its order (moved on by hand every few frames) and ends, and its end
// releases everything cleanly.
TEST_P(MissingAsset, TheShowStillPlaysToItsEnd)
{
    TempDir copy;
    fs::copy(SHOW_DIR, copy.path(), fs::copy_options::recursive);
    ASSERT_TRUE(fs::remove(fs::path(copy.path()) / GetParam()));
    WorkingDirectory inCopy(copy.path());
    QuietStdout quiet;

    loadShow();
    constexpr int framesPerScene = 3;
    constexpr int frameLimit = 1000;  // far more than the order's scenes need
    bool ended = false;
    for (int frames = 0; frames < frameLimit && !ended; ++frames) {
        if (frames % framesPerScene == framesPerScene - 1)
            demoSequence.requestAdvance();
        ended = !drawFrame();
    }
    releaseShow();
    EXPECT_TRUE(ended) << "the show did not end within " << frameLimit << " frames";
    EXPECT_EQ(demoSequence.current, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Show, MissingAsset, ::testing::ValuesIn(showFiles()),
                         [](const ::testing::TestParamInfo<std::string>& tested) {
                             std::string name = tested.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
