// Runs a fuzz harness once over given files and folders of inputs, without
// libFuzzer: the test build links every harness with this driver, so the
// seeds and kept findings replay under the test build's sanitizers without a
// second, clang-only build. Fuzzing itself still uses libFuzzer (fuzz.sh run).
//
//   fuzz_TARGET [-flag ...] FILE_OR_FOLDER ...
//
// libFuzzer's flags (words starting with '-') are accepted and ignored, so
// fuzz.sh calls both builds alike. A fault aborts under the sanitizers with
// their report; otherwise the driver prints how many inputs ran.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files an argument names: itself, or a folder's regular files in name
// order, so every replay runs the inputs in the same order.
std::vector<fs::path> inputsOf(const fs::path& argument)
{
    if (!fs::is_directory(argument))
        return {argument};
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(argument))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv)
{
    int ran = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            continue;
        if (!fs::exists(argv[i])) {
            std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            return 1;
        }
        for (const fs::path& input : inputsOf(argv[i])) {
            std::vector<uint8_t> bytes = fileBytes(input);
            bytes.reserve(1);  // an empty input still gets a valid pointer, as from libFuzzer
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++ran;
        }
    }
    std::printf("replayed %d inputs\n", ran);
    return 0;
}
