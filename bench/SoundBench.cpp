// What the sound system costs on top of libopenmpt, how late it reports each
// Zxx on the show's soundtrack, and what loading a module costs.
//
//   BM_LibraryAlone/...   libopenmpt rendering the module in device-sized buffers
//   BM_SoundSong          our song: the same audio, rendered in sync chunks with
//                         a look at the playing row after each
//   BM_SyncLateness       counters max_late_ms / mean_late_ms: for every Zxx, the
//                         rendered frame at which the callback fires minus the
//                         frame at which its row starts
//   BM_Load/0, /1         SoundSong::fromBytes on the soundtrack (0) and on a
//                         large generated module (1: make_xm.py large, 32
//                         channels, 64 patterns of 256 rows, 2048 Zxx and a
//                         sample of 1 MB)
//   BM_LibraryLoad/0, /1  one libopenmpt module from the same bytes, for scale
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundSong.h"

namespace {

constexpr int32_t rate = 44100;
constexpr size_t deviceBufferFrames = 1024;
constexpr size_t framesPerRun = 10 * rate;  // ten seconds of audio

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> soundtrackBytes()
{
    return readBytes(SOUNDTRACK_PATH);
}

// Written once per run into a folder of its own, which is removed again.
const std::vector<uint8_t>& largeModuleBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        char pattern[] = "/tmp/kestova-bench-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        const std::string folder = pattern;
        const std::string command = std::string("python3 \"") + TOOLS_DIR + "/make_xm.py\" large \"" +
                                    folder + "/large.xm\"";
        if (std::system(command.c_str()) != 0)
            std::abort();
        std::vector<uint8_t> read = readBytes(folder + "/large.xm");
        std::filesystem::remove_all(folder);
        return read;
    }();
    return bytes;
}

std::vector<uint8_t> loadBenchBytes(int64_t which)
{
    return which ? largeModuleBytes() : soundtrackBytes();
}

// The bytes that actually play: the module without its Zxx cells.
std::vector<uint8_t> audibleBytes()
{
    std::vector<uint8_t> bytes = soundtrackBytes();
    std::unique_ptr<SoundSong> song = SoundSong::fromBytes(bytes);
    blankSyncCommands(bytes, song->syncCommands());
    return bytes;
}

openmpt_module* libraryModule(const std::vector<uint8_t>& bytes)
{
    openmpt_module* module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr);
    openmpt_module_ctl_set_text(module, "play.at_end", "stop");
    return module;
}

// state.range(0): 1 renders the module as written (its Zxx act as filters),
// 0 the copy without Zxx, which is the audio our song renders.
void BM_LibraryAlone(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = state.range(0) ? soundtrackBytes() : audibleBytes();
    std::vector<int16_t> buffer(2 * deviceBufferFrames);
    for (auto _ : state) {
        state.PauseTiming();
        openmpt_module* module = libraryModule(bytes);
        state.ResumeTiming();
        for (size_t done = 0; done < framesPerRun; done += deviceBufferFrames)
            openmpt_module_read_interleaved_stereo(module, rate, deviceBufferFrames, buffer.data());
        state.PauseTiming();
        openmpt_module_destroy(module);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * framesPerRun);
}
BENCHMARK(BM_LibraryAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

uint64_t syncCalls = 0;
void countSync(void*, SoundSong*, int)
{
    ++syncCalls;
}

void BM_SoundSong(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = soundtrackBytes();
    std::vector<int16_t> buffer(2 * deviceBufferFrames);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<SoundSong> song = SoundSong::fromBytes(bytes);
        song->setSyncCallback(&countSync);
        state.ResumeTiming();
        for (size_t done = 0; done < framesPerRun; done += deviceBufferFrames)
            song->render(buffer.data(), deviceBufferFrames, rate);
        state.PauseTiming();
        song.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * framesPerRun);
}
BENCHMARK(BM_SoundSong)->Unit(benchmark::kMillisecond);

// The frame at which each row with Zxx starts, found by rendering the module
// one frame at a time: a row starts with the frame whose rendering moved the
// position to it.
std::vector<uint64_t> zxxRowStarts(const std::vector<uint8_t>& bytes, const SyncCommandTable& table)
{
    std::vector<uint64_t> starts;
    openmpt_module* module = libraryModule(bytes);
    int16_t frame[2];
    int32_t lastOrder = -1, lastRow = -1;
    for (uint64_t index = 0; openmpt_module_read_interleaved_stereo(module, rate, 1, frame) == 1; ++index) {
        const int32_t order = openmpt_module_get_current_order(module);
        const int32_t row = openmpt_module_get_current_row(module);
        if (order == lastOrder && row == lastRow)
            continue;
        lastOrder = order;
        lastRow = row;
        const size_t commands = table.at(openmpt_module_get_current_pattern(module), row).size();
        starts.insert(starts.end(), commands, index);
    }
    openmpt_module_destroy(module);
    return starts;
}

std::vector<uint64_t> firedAt;
void recordFrame(void*, SoundSong* song, int)
{
    firedAt.push_back(song->renderedFrames());
}

void BM_SyncLateness(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = audibleBytes();
    std::unique_ptr<SoundSong> reference = SoundSong::fromBytes(soundtrackBytes());
    const std::vector<uint64_t> starts = zxxRowStarts(bytes, reference->syncCommands());
    std::vector<int16_t> buffer(2 * deviceBufferFrames);
    double worst = 0.0, total = 0.0;
    for (auto _ : state) {
        firedAt.clear();
        std::unique_ptr<SoundSong> song = SoundSong::fromBytes(soundtrackBytes());
        song->setSyncCallback(&recordFrame);
        while (!song->finished())
            song->render(buffer.data(), deviceBufferFrames, rate);
        if (firedAt.size() != starts.size()) {
            state.SkipWithError("the song reported other Zxx than the library plays");
            return;
        }
        for (size_t i = 0; i < starts.size(); ++i) {
            const double lateMs = (double(firedAt[i]) - double(starts[i])) * 1000.0 / rate;
            worst = std::max(worst, lateMs);
            total += lateMs;
        }
    }
    state.counters["zxx"] = double(starts.size());
    state.counters["max_late_ms"] = worst;
    state.counters["mean_late_ms"] = total / (double(starts.size()) * double(state.iterations()));
}
BENCHMARK(BM_SyncLateness)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = loadBenchBytes(state.range(0));
    size_t commands = 0;
    for (auto _ : state) {
        std::unique_ptr<SoundSong> song = SoundSong::fromBytes(bytes);
        commands = song->syncCommands().size();
        benchmark::DoNotOptimize(song.get());
    }
    state.counters["zxx"] = double(commands);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LibraryLoad(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = loadBenchBytes(state.range(0));
    for (auto _ : state) {
        openmpt_module* module = libraryModule(bytes);
        benchmark::DoNotOptimize(module);
        openmpt_module_destroy(module);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_LibraryLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
