// The script checker on large scripts: its report's ordering and removal of
// repeated notes alone (NoteReport), and the whole check as a process. The
// script is N lines "zz", an unknown keyword on every line, so every line
// gives a note; 16 MiB of it (the most the player reads of a script) is
// 5,592,405 lines. The whole-check cases run build/tools/script_checker and
// need an X display (Xvfb will do):
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench/checker_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NoteReport.h"

namespace {

constexpr int64_t linesOf16MiB = (int64_t(16) << 20) / 3;  // "zz\n" a line
const std::string scriptName = "data\\a.ksc";

// The notes reading such a script gives, `reads` times over (a script that
// several scenes name is read for each of them).
std::vector<ReaderNote> notesOfScript(int64_t lines, int reads)
{
    std::vector<ReaderNote> notes;
    notes.reserve(size_t(lines) * reads);
    for (int read = 0; read < reads; ++read) {
        notes.push_back({"data\\globals.ksc", 2, "no \"music on\" line"});
        for (int64_t line = 1; line <= lines; ++line)
            notes.push_back({scriptName, int32_t(line), "unknown keyword \"zz\": the line is ignored"});
    }
    return notes;
}

void orderReport(benchmark::State& state, int reads)
{
    const std::vector<ReaderNote> notes = notesOfScript(state.range(0), reads);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ReaderNote> copy = notes;
        state.ResumeTiming();
        const std::vector<ReaderNote> report = reportOrder(std::move(copy));
        if (report.size() != size_t(state.range(0)) + 1)
            state.SkipWithError("the report lost or kept repeated notes");
        benchmark::DoNotOptimize(report.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(notes.size()));
}

// Each script line noted once.
void ReportOrder(benchmark::State& state)
{
    orderReport(state, 1);
}

// The script read for two scenes: every note made twice, listed once.
void ReportOrderRepeated(benchmark::State& state)
{
    orderReport(state, 2);
}

// A show folder whose one scene is a script of `lines` lines "zz".
class ScriptShow {
public:
    explicit ScriptShow(int64_t lines)
    {
        char pattern[] = "/tmp/kestova-bench-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        folder = pattern;
        std::filesystem::create_directories(folder + "/data");
        std::ofstream(folder + "/data/globals.ksc") << "new scene data\\a.ksc A\nscenes A\n";
        std::ofstream(folder + "/data/materials.ksc") << "";
        std::ofstream script(folder + "/data/a.ksc", std::ios::binary);
        std::string block;
        for (int i = 0; i < 4096; ++i)
            block += "zz\n";
        for (int64_t written = 0; written < lines; written += 4096)
            script.write(block.data(), std::streamsize(3 * std::min<int64_t>(4096, lines - written)));
    }
    ~ScriptShow() { std::filesystem::remove_all(folder); }
    ScriptShow(const ScriptShow&) = delete;
    ScriptShow& operator=(const ScriptShow&) = delete;

    std::string folder;
};

void WholeCheck(benchmark::State& state)
{
    const ScriptShow show(state.range(0));
    const std::string command = "cd '" + show.folder + "' && '" SCRIPT_CHECKER_PATH "' > report.txt";
    for (auto _ : state) {
        const int status = std::system(command.c_str());
        // 1: problems were listed, as every line is one.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 1)
            state.SkipWithError("script_checker failed (no X display?)");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(ReportOrder)->Arg(10000)->Arg(80000)->Arg(320000)->Arg(linesOf16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(ReportOrderRepeated)->Arg(10000)->Arg(80000)->Arg(320000)->Arg(linesOf16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeCheck)->Arg(10000)->Arg(80000)->Arg(320000)->Arg(linesOf16MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
