// The committed fixtures, show textures and models are exactly what their generator
// scripts write, so a script change cannot drift from the files in the tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends and image bytes exact. A file that cannot be opened gives an empty
// string, just as an empty file does, so the test checks separately that the file exists.
std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The title becomes the end of the test's name, so it must be unique and hold only letters, digits
// and underscores.
struct GeneratorCase {
    const char* script;
    const char* committedFolder;
    const char* title;
    int minimumFiles;  // a generator that wrote fewer has lost some
};

class GeneratedFiles : public ::testing::TestWithParam<GeneratorCase> {};

TEST_P(GeneratedFiles, MatchTheCommittedFiles)
{
    TempDir scratch;
    const std::string command = std::string("python3 \"") + TOOLS_DIR + "/" +
                                GetParam().script + "\" \"" + scratch.path() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
        if (!entry.is_regular_file())
            continue;
        // The path below the scratch folder is kept: sub/x is compared with committedFolder/sub/x.
        // Files found only in the committed folder are not looked at.
        const fs::path relative = fs::relative(entry.path(), scratch.path());
        const fs::path committed = fs::path(GetParam().committedFolder) / relative;
        ASSERT_TRUE(fs::exists(committed)) << committed;
        EXPECT_EQ(contents(entry.path()), contents(committed)) << relative;
        ++compared;
    }
    // Without this, a script that exits with 0 after writing nothing would pass, as the loop would
    // compare nothing.
    EXPECT_GE(compared, GetParam().minimumFiles);
}

INSTANTIATE_TEST_SUITE_P(Generators, GeneratedFiles, ::testing::Values(
    GeneratorCase{"make_image_fixtures.py", TEST_DATA_DIR, "image_fixtures", 100},
    GeneratorCase{"make_show_textures.py", SHOW_DIR "/data", "show_textures", 10},
    GeneratorCase{"make_models.py", SHOW_DIR "/data/models", "show_models", 2}),
    [](const auto& tested) { return std::string(tested.param.title); });

}  // namespace
