/*
 * Records a PulseAudio source and works out when each sample was played, so that clicks can be
 * placed on the steady clock. start() connects on a threaded main loop, whose callbacks then feed
 * takeSamples(); each run of samples is stored with its arrival time and its estimated playing
 * time. The queries combine those estimates by median into one time for sample 0 and count on from
 * there at the sample rate. Two locks are in play: the main loop's guards the PulseAudio objects,
 * and the mutex guards the recorded samples and stretches.
 */
#include "support/SinkRecorder.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "support/Polling.h"

namespace {

constexpr int channels = 2;
constexpr size_t frameBytes = channels * sizeof(int16_t);

double steadyMilliseconds()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    // With an even count this is the upper of the two middle values: 3 for {1, 2, 3, 4}.
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    return values[middle];
}

// A stretch's latency in milliseconds, negative when its first sample is
// still to be played; false before the stream has timing to tell.
bool latencyOf(pa_stream* stream, double& milliseconds)
{
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) != 0)
        return false;
    // PulseAudio gives the size in microseconds and the sign apart: 12500 with `negative` set
    // becomes -12.5 ms.
    milliseconds = (negative ? -1.0 : 1.0) * double(latency) / 1000.0;
    return true;
}

}  // namespace

SinkRecorder::~SinkRecorder()
{
    stop();
}

std::string SinkRecorder::start(const std::string& address, const std::string& cookie,
                                const std::string& monitor)
{
    loop = pa_threaded_mainloop_new();
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "kestova sync measurement");
    // The server's cookie, so that the client reads none from the home folder.
    pa_context_load_cookie_from_file(context, cookie.c_str());
    pa_context_set_state_callback(context, &SinkRecorder::contextChanged, this);
    // Taken before the loop's thread starts, so no callback can signal between a state check below
    // and its wait. pa_threaded_mainloop_wait releases the lock while it sleeps.
    pa_threaded_mainloop_lock(loop);
    pa_threaded_mainloop_start(loop);
    std::string failure;
    if (pa_context_connect(context, address.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        failure = "cannot connect";
    // A signal only says that something changed, so the state is read again after each wait. A
    // failed or terminated state must end the loop, as no later signal may come.
    while (failure.empty() && pa_context_get_state(context) != PA_CONTEXT_READY) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
            failure = "connection failed";
        else
            pa_threaded_mainloop_wait(loop);
    }
    if (failure.empty()) {
        // The sink's own format, so that the server converts nothing.
        const pa_sample_spec format{PA_SAMPLE_S16LE, rate, channels};
        stream = pa_stream_new(context, "monitor", &format, nullptr);
        pa_stream_set_state_callback(stream, &SinkRecorder::streamChanged, this);
        pa_stream_set_read_callback(stream, &SinkRecorder::samplesArrived, this);
        // Stretches of 10 ms. No latency of its own is asked of the source,
        // so the recording leaves the sink's latency to the player's stream.
        pa_buffer_attr sizes;
        // All bits set is PulseAudio's value for "server's default" in each field; only the
        // fragment size is then chosen.
        std::memset(&sizes, 0xff, sizeof sizes);
        sizes.fragsize = uint32_t(pa_usec_to_bytes(10000, &format));
        // Timing is requested from the server regularly and interpolated in between, so a latency
        // can be had for each stretch without a round trip.
        const auto flags =
            pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_record(stream, monitor.c_str(), &sizes, flags) < 0)
            failure = "cannot record " + monitor;
        while (failure.empty() && pa_stream_get_state(stream) != PA_STREAM_READY) {
            if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
                failure = "cannot record " + monitor;
            else
                pa_threaded_mainloop_wait(loop);
        }
    }
    // The error text is fetched while the context still exists, because stop() releases it.
    if (!failure.empty())
        failure += ": " + std::string(pa_strerror(pa_context_errno(context)));
    pa_threaded_mainloop_unlock(loop);
    // Called after unlocking, since stop() takes the lock itself and then waits for the loop's
    // thread to end.
    if (!failure.empty())
        stop();
    return failure;
}

void SinkRecorder::contextChanged(pa_context*, void* recorder)
{
    pa_threaded_mainloop_signal(static_cast<SinkRecorder*>(recorder)->loop, 0);
}

void SinkRecorder::streamChanged(pa_stream*, void* recorder)
{
    pa_threaded_mainloop_signal(static_cast<SinkRecorder*>(recorder)->loop, 0);
}

void SinkRecorder::samplesArrived(pa_stream*, size_t, void* recorder)
{
    static_cast<SinkRecorder*>(recorder)->takeSamples();
}

void SinkRecorder::takeSamples()
{
    const void* data = nullptr;
    size_t bytes = 0;
    // Zero bytes means the buffer is empty. A hole has a size but no data, and it has to be
    // dropped like any other stretch.
    while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
        // The latency counts from the first sample not yet taken, this
        // stretch's first.
        double latency = 0.0;
        const bool timed = latencyOf(stream, latency);
        const double arrival = steadyMilliseconds();
        std::lock_guard<std::mutex> guard(lock);
        const int64_t first = int64_t(left.size());
        // A sample arriving at 5000 ms with a latency of 12 ms was played at 4988. Without timing
        // the samples are still kept, but no estimate is added.
        if (timed)
            stretches.push_back({first, arrival, arrival - latency});
        const size_t frames = bytes / frameBytes;
        const auto* samples = static_cast<const int16_t*>(data);
        // Keeps only the first channel of each frame. Holes are filled with zeros so that a
        // sample's index still tells its time.
        for (size_t frame = 0; frame < frames; ++frame)
            left.push_back(samples ? samples[frame * channels] : 0);  // none: a hole
        pa_stream_drop(stream);
    }
}

void SinkRecorder::stop()
{
    // Makes a second call do nothing, such as the destructor's after an explicit stop() or a
    // failed start().
    if (!loop)
        return;
    // The stream and context are released under the lock because callbacks use them. It is given
    // up before pa_threaded_mainloop_stop, which joins the thread and would deadlock if the lock
    // were held.
    pa_threaded_mainloop_lock(loop);
    if (stream) {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
    pa_threaded_mainloop_unlock(loop);
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
    loop = nullptr;
}

double SinkRecorder::playedAtZero() const
{
    // Each stretch gives its own estimate for sample 0: at a rate of 48000, one that starts at
    // sample 480 and was played at 1010 ms puts it at 1000. The median keeps a few bad latency
    // readings from shifting the result. Takes no lock, so callers must hold the mutex; with no
    // stretches the result is 0.
    std::vector<double> starts;
    for (const Stretch& stretch : stretches)
        starts.push_back(stretch.played - 1000.0 * double(stretch.firstSample) / rate);
    return median(starts);
}

double SinkRecorder::startTime() const
{
    std::lock_guard<std::mutex> guard(lock);
    return playedAtZero();
}

bool SinkRecorder::waitUntilRecorded(double time, double seconds)
{
    return pollUntil(
        [&] {
            // Locked anew for each poll, so that takeSamples() can add samples between them.
            std::lock_guard<std::mutex> guard(lock);
            return !stretches.empty() &&
                   playedAtZero() + 1000.0 * double(left.size()) / rate >= time;
        },
        seconds);
}

int SinkRecorder::loudest() const
{
    std::lock_guard<std::mutex> guard(lock);
    int level = 0;
    // Widened to int first, as the magnitude of -32768 does not fit in 16 bits.
    for (int16_t sample : left)
        level = std::max(level, std::abs(int(sample)));
    return level;
}

std::vector<double> SinkRecorder::clickTimes() const
{
    // loudest() locks the mutex itself, so it must run before the guard below; locking a
    // std::mutex twice on one thread is undefined.
    const int level = loudest();
    std::lock_guard<std::mutex> guard(lock);
    std::vector<double> times;
    // Below this the recording holds no click at all, only rounding.
    if (level < 256 || stretches.empty())
        return times;
    const double zero = playedAtZero();
    // A quarter of the peak: with a loudest sample of 20000, those above 5000 count as loud.
    const int threshold = level / 4;
    const int64_t quiet = rate / 10;
    // Lets a click at index 0 count, as 0 - (-quiet) meets the gap.
    int64_t lastLoud = -quiet;
    for (int64_t index = 0; index < int64_t(left.size()); ++index) {
        if (std::abs(int(left[size_t(index)])) <= threshold)
            continue;
        if (index - lastLoud >= quiet)
            times.push_back(zero + 1000.0 * double(index) / rate);
        // Moved on by each loud sample, so a click that swings through zero is counted once, at
        // its first loud sample. The next one needs a tenth of a second without loud samples
        // before it.
        lastLoud = index;
    }
    return times;
}

double SinkRecorder::recordingLatency() const
{
    std::lock_guard<std::mutex> guard(lock);
    // Arrival less playing time gives back the latency measured for each stretch.
    std::vector<double> latencies;
    for (const Stretch& stretch : stretches)
        latencies.push_back(stretch.arrival - stretch.played);
    return median(latencies);
}
