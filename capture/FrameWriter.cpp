/*
 * Passes frames from the drawing thread to worker threads through a bounded queue and takes the
 * pixel buffers back for reuse. One mutex guards the queue, the spare buffers, the busy count and
 * the first failure. One condition variable serves the waits for work, for room and for idleness,
 * hence notify_all. A buffer goes from takeBuffer through write to runWorker, which returns it to
 * the spares.
 */
#include "capture/FrameWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "assets/PngWriter.h"

FrameWriter::FrameWriter(std::string outputFolder, int frameWidth, int frameHeight, int workers,
                         size_t queueLimit, int compressionLevel)
    : folder(std::move(outputFolder)), width(frameWidth), height(frameHeight), limit(queueLimit),
      level(compressionLevel)
{
    for (int i = 0; i < workers; ++i)
        workerThreads.emplace_back(&FrameWriter::runWorker, this);
}

FrameWriter::~FrameWriter()
{
    finish();
    {
        std::lock_guard<std::mutex> guard(lock);
        // Set under the lock so that a worker cannot miss it between testing its condition and
        // going to sleep.
        stopping = true;
    }
    changed.notify_all();
    for (std::thread& worker : workerThreads)
        worker.join();
}

std::string FrameWriter::framePath(const std::string& folder, int64_t frame)
{
    char name[32];
    // Six digits are a minimum: 42 gives 000042, while 1234567 keeps all seven.
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(frame));
    return folder + "/" + name;
}

bool FrameWriter::isFrameName(const std::string& name)
{
    const std::string start = "frame_";
    const std::string end = ".png";
    // The shortest match has 16 characters; testing that first keeps the subtraction from wrapping
    // on a short name.
    if (name.size() < start.size() + 6 + end.size() || name.compare(0, start.size(), start) != 0 ||
        name.compare(name.size() - end.size(), end.size(), end) != 0)
        return false;
    const std::string number = name.substr(start.size(), name.size() - start.size() - end.size());
    return number.find_first_not_of("0123456789") == std::string::npos;
}

std::vector<uint8_t> FrameWriter::takeBuffer()
{
    std::lock_guard<std::mutex> guard(lock);
    if (spareBuffers.empty())
        return std::vector<uint8_t>(size_t(width) * height * 3);
    std::vector<uint8_t> buffer = std::move(spareBuffers.back());
    spareBuffers.pop_back();
    return buffer;
}

void FrameWriter::write(int64_t frame, std::vector<uint8_t> pixels)
{
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return jobs.size() < limit; });
    jobs.push_back({frame, std::move(pixels)});
    changed.notify_all();
}

bool FrameWriter::finish()
{
    std::unique_lock<std::mutex> guard(lock);
    // An empty queue is not enough, as a worker may still be writing the last frame it took.
    changed.wait(guard, [this] { return jobs.empty() && busyWorkers == 0; });
    return failure.empty();
}

std::string FrameWriter::firstFailure()
{
    std::lock_guard<std::mutex> guard(lock);
    return failure;
}

void FrameWriter::runWorker()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return stopping || !jobs.empty(); });
        if (jobs.empty())
            return;  // stopping, with nothing left to write
        Job job = std::move(jobs.front());
        jobs.pop_front();
        ++busyWorkers;
        changed.notify_all();  // room in the queue
        guard.unlock();

        const std::string path = framePath(folder, job.frame);
        // Cleared so that a failure that sets no errno is not blamed on an older error.
        errno = 0;
        const bool written = writeRgbPng(path, {job.pixels.data(), width, height}, level);
        // Read before locking, since later library calls may change errno.
        const int cause = errno;

        guard.lock();
        --busyWorkers;
        if (!written && failure.empty())
            failure = path + ": " + (cause != 0 ? std::strerror(cause) : "write failed");
        spareBuffers.push_back(std::move(job.pixels));
        changed.notify_all();
    }
}
