#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Writes numbered PNG frames on worker threads while the caller draws the
// next ones. At most `queueLimit` frames wait; a caller that gets ahead of
// the workers waits for room, so memory stays bounded whatever the speeds.
class FrameWriter {
public:
    // Frames of `frameWidth` x `frameHeight` pixels.
    FrameWriter(std::string folder, int frameWidth, int frameHeight, int workers,
                size_t queueLimit, int compressionLevel);
    // Writes what is queued, then stops the workers.
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // A buffer for the next frame's pixels (RGB, bottom row first),
    // recycled from a frame already written where there is one.
    std::vector<uint8_t> takeBuffer();
    // Queues `pixels` to be written as frame number `frame`.
    void write(int64_t frame, std::vector<uint8_t> pixels);
    // Waits until every queued frame is written; true when all of them were.
    bool finish();
    // The first frame file that could not be written and why
    // ("capture/frame_000042.png: No space left on device"); empty while none failed.
    std::string firstFailure();

    // The file of frame number `frame` in `folder`: frame_000042.png.
    static std::string framePath(const std::string& folder, int64_t frame);
    // True for a file name framePath gives: "frame_", six digits or more, ".png".
    static bool isFrameName(const std::string& name);

private:
    struct Job {
        int64_t frame;
        std::vector<uint8_t> pixels;
    };

    void runWorker();

    const std::string folder;
    const int width;
    const int height;
    const size_t limit;
    const int level;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> jobs;
    std::vector<std::vector<uint8_t>> spareBuffers;
    int busyWorkers = 0;
    bool stopping = false;
    std::string failure;
    std::vector<std::thread> workerThreads;
};
