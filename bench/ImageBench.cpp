// Decoding speed of our image readers next to stb_image on the same files:
// a 2048 x 2048 picture written once as 24-bit BMP, 24-bit and 32-bit
// uncompressed TGA and RGBA PNG into a scratch folder.
#include <benchmark/benchmark.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/Texture.h"

namespace {

// Our readers and stb_image are timed in pairs, each pair on one file. The first call of images()
// writes the pictures, before any timed loop starts, and its static object removes the folder at
// exit. Both decode helpers count bytes as decoded RGBA, 2048 * 2048 * 4 = 16,777,216 per
// iteration, whatever the file's own depth, so rates can be compared across formats.
constexpr int side = 2048;

class ScratchImages {
public:
    ScratchImages()
    {
        // mkdtemp replaces the X's in place, so this must be a writable array.
        char pattern[] = "/tmp/kestova-bench-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        folder = pattern;
        std::vector<unsigned char> rgba(size_t(side) * side * 4);
        std::vector<unsigned char> rgb(size_t(side) * side * 3);
        // A fixed seed and wrapping 32-bit arithmetic give the same picture on every run.
        uint32_t noise = 1;
        for (size_t i = 0; i < size_t(side) * side; ++i) {
            noise = noise * 1664525u + 1013904223u;
            // The column gives 0 to 255 and the top three noise bits add 0 to 7; the cast wraps
            // the sum, so 255 + 7 becomes 6.
            const unsigned char shade = static_cast<unsigned char>((i % side) / 8 + (noise >> 29));
            const unsigned char values[4] = {shade, static_cast<unsigned char>(i / side / 8),
                                             static_cast<unsigned char>(noise >> 24), 200};
            for (int c = 0; c < 4; ++c)
                rgba[i * 4 + c] = values[c];
            for (int c = 0; c < 3; ++c)
                rgb[i * 3 + c] = values[c];
        }
        // stb's writer run-length encodes TGA by default; this must be cleared before the TGA
        // files are written.
        stbi_write_tga_with_rle = 0;
        stbi_write_bmp(path("bmp").c_str(), side, side, 3, rgb.data());
        stbi_write_tga(path("tga").c_str(), side, side, 3, rgb.data());
        // Has its own name because path("tga") is already the 24-bit file.
        stbi_write_tga((folder + "/picture32.tga").c_str(), side, side, 4, rgba.data());
        stbi_write_png(path("png").c_str(), side, side, 4, rgba.data(), side * 4);
    }

    ~ScratchImages() { std::filesystem::remove_all(folder); }

    std::string path(const std::string& ending) const { return folder + "/picture." + ending; }

    std::string folder;
};

const ScratchImages& images()
{
    // Built on first use and kept, so all benchmarks in a run read the same files.
    static ScratchImages scratch;
    return scratch;
}

void decodeWithTexture(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        // A fresh Texture each iteration keeps its construction and destruction inside the timing,
        // as the stb loop does with its free.
        Texture texture;
        if (!texture.loadImage(path))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(texture.pixels.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}

void decodeWithStb(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        int width = 0, height = 0, channels = 0;
        // The final 4 asks for RGBA output even from 24-bit files, which matches the byte count
        // below.
        stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
        if (!pixels)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}

void OurBmp24(benchmark::State& state) { decodeWithTexture(state, images().path("bmp")); }
void StbBmp24(benchmark::State& state) { decodeWithStb(state, images().path("bmp")); }
void OurTga24(benchmark::State& state) { decodeWithTexture(state, images().path("tga")); }
void StbTga24(benchmark::State& state) { decodeWithStb(state, images().path("tga")); }
void OurTga32(benchmark::State& state) { decodeWithTexture(state, images().folder + "/picture32.tga"); }
void StbTga32(benchmark::State& state) { decodeWithStb(state, images().folder + "/picture32.tga"); }
void OurPngRgba(benchmark::State& state) { decodeWithTexture(state, images().path("png")); }
void StbPngRgba(benchmark::State& state) { decodeWithStb(state, images().path("png")); }

// Registered in pairs, so ours and stb's results for a file stand next to each other in the
// report.
BENCHMARK(OurBmp24)->Unit(benchmark::kMillisecond);
BENCHMARK(StbBmp24)->Unit(benchmark::kMillisecond);
BENCHMARK(OurTga24)->Unit(benchmark::kMillisecond);
BENCHMARK(StbTga24)->Unit(benchmark::kMillisecond);
BENCHMARK(OurTga32)->Unit(benchmark::kMillisecond);
BENCHMARK(StbTga32)->Unit(benchmark::kMillisecond);
BENCHMARK(OurPngRgba)->Unit(benchmark::kMillisecond);
BENCHMARK(StbPngRgba)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
