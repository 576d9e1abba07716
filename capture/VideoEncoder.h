#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An ffmpeg child process that makes one video file of a capture: the raw
// frames go to it through one pipe, the soundtrack through another, and no
// frame touches the disk on the way. It writes to a partial file beside the
// wanted one ("show.unfinished-capture.mp4" for "show.mp4"), which becomes
// the wanted file only when ffmpeg has finished it, and is removed on any
// failure or stop. The run holds a lock on the partial file from before the
// show is read to the end, so two captures cannot make one video at once,
// and a partial file nobody holds is a stopped run's leftover, replaced.
class VideoEncoder {
public:
    struct Settings {
        std::string path;                  // the video file to make
        int width = 0;                     // frames, RGB, bottom row first
        int height = 0;
        int framesPerSecond = 0;
        int audioRate = 0;                 // 16-bit stereo
        std::vector<std::string> options;  // given to ffmpeg after the defaults
        // The soundtrack: renders the next `frames` stereo frames into
        // `samples` (silence past its end).
        std::function<void(int16_t* samples, size_t frames)> renderSound;
        // Audio frames that belong with the first `videoFrames` frames.
        std::function<uint64_t(int64_t videoFrames)> soundFramesFor;
        // Frames the capture will hand over, when known (-1 otherwise): the
        // sound written ahead stops there. A capture stopped before (the
        // window closed) ends with up to the lead of sound past its last frame.
        int64_t expectedFrames = -1;
    };

    VideoEncoder() = default;
    // Stops an encoder that was not finished, removing its partial file.
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Takes the partial file of the video at `path` for this run, before
    // anything is drawn: locked, and emptied. False, with the cause in
    // `error`, when another capture is making the same video or the file
    // cannot be made. `replaced` says when it held a stopped run's leftover.
    bool claim(const std::string& path, std::string& error, bool& replaced);
    // Starts ffmpeg on the claimed partial file; false, with the cause in
    // `error`, when it cannot start.
    bool start(const Settings& chosen, std::string& error);
    // Hands over one frame (`width` x `height` RGB); false once ffmpeg has
    // stopped taking frames. The sound is rendered and written by a thread
    // of its own, ahead of the frames, so that ffmpeg never waits for sound
    // while a picture waits for it.
    bool writeFrame(const std::vector<uint8_t>& pixels);
    // Ends both streams and waits for ffmpeg. True when it made the whole
    // partial file; otherwise the partial file is gone and `error` says why
    // (with what ffmpeg said).
    bool finish(std::string& error);
    // Gives the finished partial file the wanted name. A file that appeared
    // there meanwhile is replaced only when `overwrite` says so; otherwise,
    // and on any failure, the partial file is removed and `error` says why.
    bool publish(bool overwrite, std::string& error);
    // Stops ffmpeg without waiting for it to finish the file, and removes
    // the partial file: for a capture that was stopped.
    void abandon();

    // The file ffmpeg writes until it has finished: a name nobody gives a
    // file of their own by chance, so that a capture can tell its leftovers.
    static std::string partialPath(const std::string& path);
    // ffmpeg's options for the sound of a video file at `path`: FLAC in
    // Matroska, which takes it losslessly; AAC, which all containers play,
    // otherwise.
    static std::vector<std::string> soundOptions(const std::string& path);
    // The arguments ffmpeg gets, after its name, for a video made as
    // `video` says.
    static std::vector<std::string> arguments(const Settings& video);
    // `path` as ffmpeg reads it as a file name and nothing else ("file:-x.mp4",
    // not the option -x.mp4).
    static std::string fileArgument(const std::string& path);

private:
    void writeSound();
    std::string ffmpegSaid() const;
    void stop();
    void release();

    Settings settings;
    std::string partial;  // the claimed partial file
    int partialLock = -1; // a descriptor of it that holds its lock
    pid_t child = -1;
    int videoPipe = -1;
    int audioPipe = -1;
    int messages = -1;    // ffmpeg's standard error: a file without a name
    bool videoFailed = false;

    std::thread soundWriter;
    std::mutex soundLock;
    std::condition_variable framesMoved;
    int64_t framesWritten = 0;  // frames handed over; guarded by soundLock
    bool framesEnded = false;   // no frame follows; guarded by soundLock
    bool audioFailed = false;
};
