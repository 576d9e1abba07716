// What the sound system costs on top of libopenmpt, and how late it reports
// each Zxx, on the show's soundtrack.
//
//   BM_LibraryAlone/...   libopenmpt rendering the module in device-sized buffers
//   BM_SoundSong          our song: the same audio, rendered in sync chunks with
//                         a look at the playing row after each
//   BM_SyncLateness       counters max_late_ms / mean_late_ms: for every Zxx, the
//                         rendered frame at which the callback fires minus the
//                         frame at which its row starts
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "audio/SoundSong.h"

namespace {

constexpr int32_t rate = 44100;
constexpr size_t deviceBufferFrames = 1024;
constexpr size_t framesPerRun = 10 * rate;  // ten seconds of audio

std::vector<uint8_t> soundtrackBytes()
{
    std::ifstream in(SOUNDTRACK_PATH, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
void countSync(SoundSong*, int)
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
void recordFrame(SoundSong* song, int)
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

}  // namespace

BENCHMARK_MAIN();
