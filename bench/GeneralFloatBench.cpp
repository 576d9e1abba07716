// One frame of the torus knot's debug output: 16,080 lines, "n2:" and "b:"
// for each of 8,040 vertices with three numbers each, built in one buffer and
// written to /dev/null with one fwrite.
//
//   BM_FrameWithFormatGeneral   the numbers through formatGeneral
//   BM_FrameWithPrintfLines     one snprintf("n2:%g %g %g\n") per line
//   BM_FrameWithPrintfNumbers   one snprintf("%g") per number, the way
//                               formatGeneral worked before
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "base/GeneralFloat.h"

namespace {

constexpr size_t vertexCount = 8040;
constexpr size_t lineCount = 2 * vertexCount;
constexpr size_t longestLine = 3 + 3 * (generalFloatMaxChars + 1);

// Normals and binormals scaled by up to 3, with one number in sixteen tiny
// (exponent form) and one in thirty-two a whole number, from a fixed seed.
const std::vector<float>& frameNumbers()
{
    static const std::vector<float> numbers = [] {
        std::mt19937 random(7202);
        std::uniform_real_distribution<float> spread(-3.0f, 3.0f);
        std::uniform_real_distribution<float> tinyPower(-7.0f, -4.0f);
        std::vector<float> values(3 * lineCount);
        for (size_t i = 0; i < values.size(); ++i) {
            if (i % 16 == 5)
                values[i] = std::pow(10.0f, tinyPower(random)) * (i % 3 == 0 ? -1.0f : 1.0f);
            else if (i % 32 == 9)
                values[i] = float(int(spread(random)));
            else
                values[i] = spread(random);
        }
        return values;
    }();
    return numbers;
}

FILE* nullFile()
{
    static FILE* file = std::fopen("/dev/null", "wb");
    return file;
}

// "n2:" on even lines, "b:" on odd ones.
char* writePrefix(char* out, size_t line)
{
    if (line % 2 == 0) {
        std::memcpy(out, "n2:", 3);
        return out + 3;
    }
    std::memcpy(out, "b:", 2);
    return out + 2;
}

template <typename WriteLine>
void writeFrames(benchmark::State& state, WriteLine writeLine)
{
    const std::vector<float>& numbers = frameNumbers();
    std::vector<char> block(lineCount * longestLine);
    for (auto _ : state) {
        char* end = block.data();
        for (size_t line = 0; line < lineCount; ++line)
            end = writeLine(end, line, &numbers[3 * line]);
        std::fwrite(block.data(), 1, size_t(end - block.data()), nullFile());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * lineCount));
}

void BM_FrameWithFormatGeneral(benchmark::State& state)
{
    writeFrames(state, [](char* out, size_t line, const float* xyz) {
        out = writePrefix(out, line);
        out = formatGeneral(xyz[0], out);
        *out++ = ' ';
        out = formatGeneral(xyz[1], out);
        *out++ = ' ';
        out = formatGeneral(xyz[2], out);
        *out++ = '\n';
        return out;
    });
}

void BM_FrameWithPrintfLines(benchmark::State& state)
{
    writeFrames(state, [](char* out, size_t line, const float* xyz) {
        const double x = xyz[0], y = xyz[1], z = xyz[2];
        return out + (line % 2 == 0 ? std::snprintf(out, longestLine, "n2:%g %g %g\n", x, y, z)
                                    : std::snprintf(out, longestLine, "b:%g %g %g\n", x, y, z));
    });
}

char* printNumber(char* out, float value, char after)
{
    out += std::snprintf(out, generalFloatMaxChars, "%g", double(value));
    *out++ = after;
    return out;
}

void BM_FrameWithPrintfNumbers(benchmark::State& state)
{
    writeFrames(state, [](char* out, size_t line, const float* xyz) {
        out = writePrefix(out, line);
        out = printNumber(out, xyz[0], ' ');
        out = printNumber(out, xyz[1], ' ');
        return printNumber(out, xyz[2], '\n');
    });
}

BENCHMARK(BM_FrameWithFormatGeneral)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithPrintfLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithPrintfNumbers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
