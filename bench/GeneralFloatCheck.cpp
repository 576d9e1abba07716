// formatGeneral against printf("%g") on every one of the 2^32 float bit
// patterns, split over two threads. Run by hand after changing the formatter
// (it takes minutes, so it is no test): prints its progress, the first
// mismatches and their count, and exits with 1 if there are any.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/GeneralFloat.h"

namespace {

// Each worker walks its own half of the patterns and shares with the main thread just two atomic
// counters and a mutex for printing. The main thread polls the checked counter until it reaches
// the total, joins the workers, then takes the final mismatch count for the report and exit code.
constexpr int threadCount = 2;
constexpr uint64_t patternCount = uint64_t(1) << 32;
constexpr uint64_t mismatchesShown = 10;

std::atomic<uint64_t> checked{0};
std::atomic<uint64_t> mismatches{0};
std::mutex printing;

void checkRange(uint64_t first, uint64_t end)
{
    // Each thread's share must be a whole number of batches, because a full batch is counted at a
    // time: 2^31 / 2^20 gives 2,048 here.
    constexpr uint64_t batch = 1 << 20;
    for (uint64_t batchStart = first; batchStart < end; batchStart += batch) {
        // The counter is 64 bits wide because the last range ends at 2^32, which a 32-bit value
        // cannot hold.
        for (uint64_t pattern = batchStart; pattern < batchStart + batch && pattern < end; ++pattern) {
            const uint32_t bits = uint32_t(pattern);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            char ours[generalFloatMaxChars + 1];
            const size_t ourLength = size_t(formatGeneral(value, ours) - ours);
            char printed[32];
            const int printedLength = std::snprintf(printed, sizeof printed, "%g", double(value));
            if (ourLength == size_t(printedLength) && std::memcmp(ours, printed, ourLength) == 0)
                continue;
            // fetch_add returns the count before adding, so old values 0 to 9 print, ten in all
            // across both threads; later ones are only counted.
            if (mismatches.fetch_add(1) < mismatchesShown) {
                // The comparison went by length; only %s needs the terminator, for which the
                // buffer has one spare char.
                ours[ourLength] = 0;
                const std::lock_guard<std::mutex> lock(printing);
                std::printf("mismatch at 0x%08x: formatGeneral \"%s\", printf \"%s\"\n", bits, ours,
                            printed);
            }
        }
        checked += batch;
    }
}

}  // namespace

int main()
{
    const auto start = std::chrono::steady_clock::now();
    std::thread threads[threadCount];
    const uint64_t share = patternCount / threadCount;
    for (int t = 0; t < threadCount; ++t)
        threads[t] = std::thread(checkRange, t * share, (t + 1) * share);

    const auto secondsSinceStart = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Looks once a second but reports every fifteenth time.
    for (int second = 1; checked.load() < patternCount; ++second) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (second % 15 != 0)
            continue;
        const std::lock_guard<std::mutex> lock(printing);
        std::printf("%5.1f%% checked after %.0f s, %llu mismatches\n",
                    100.0 * double(checked.load()) / double(patternCount), secondsSinceStart(),
                    static_cast<unsigned long long>(mismatches.load()));
        std::fflush(stdout);
    }
    for (std::thread& thread : threads)
        thread.join();
    std::printf("%llu floats checked in %.0f s, %llu mismatches\n",
                static_cast<unsigned long long>(patternCount), secondsSinceStart(),
                static_cast<unsigned long long>(mismatches.load()));
    return mismatches.load() == 0 ? 0 : 1;
}
