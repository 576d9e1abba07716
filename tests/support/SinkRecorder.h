#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

// Records what a PulseAudio sink plays, through its monitor, and tells when
// each recorded sample was played: the moment it left the server (for a
// sound card, the moment it reached the card's output).
//
// The recording runs late: the monitor hands a sample on once the sink has
// mixed it, and it travels to the test after that. The stream's latency
// (pa_stream_get_latency) says by how much: taken when a stretch of samples
// arrives, it is how long ago its first sample was played, or, negative,
// how long until it will be (the sink mixes ahead of its clock). So the
// first sample of each stretch was played at its arrival minus that
// latency. The sink's clock and the test's steady clock both run on
// CLOCK_MONOTONIC, so every stretch gives the same start of the recording,
// up to the test's own scheduling; the median of them is taken.
// Times are milliseconds of std::chrono::steady_clock.
class SinkRecorder {
public:
    static constexpr int rate = 44100;

    SinkRecorder() = default;
    ~SinkRecorder();
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;

    // Connects to the server at `address` with the cookie file `cookie` and
    // records the source `monitor`; "" once it records, or what failed.
    std::string start(const std::string& address, const std::string& cookie,
                      const std::string& monitor);
    // Waits until the recording holds what was played up to `time`; false
    // when that did not come within `seconds`.
    bool waitUntilRecorded(double time, double seconds);
    void stop();

    // When the recording's first sample was played; 0 before any stretch
    // arrived with its latency.
    double startTime() const;
    // When each click started: the first sample above a quarter of the
    // recording's loudest, after at least 0.1 s below it. None when the
    // recording is all but silent.
    std::vector<double> clickTimes() const;
    // How long after it was played a stretch reached the test (median): the
    // recording's latency taken off the times.
    double recordingLatency() const;
    int loudest() const;

private:
    struct Stretch {
        int64_t firstSample;
        double arrival;
        double played;  // when its first sample was played
    };

    static void contextChanged(pa_context* context, void* recorder);
    static void streamChanged(pa_stream* stream, void* recorder);
    static void samplesArrived(pa_stream* stream, size_t bytes, void* recorder);
    void takeSamples();
    double playedAtZero() const;  // under `lock`

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;

    mutable std::mutex lock;
    std::vector<int16_t> left;  // the left channel
    std::vector<Stretch> stretches;
};
