#include "capture/PictureFiles.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "sequence/MusicPlayer.h"

namespace {

// Level 1 with the "up" filter: measured on frames of the bundled show, a
// frame takes about 7 ms to write and 190 KB, against 39 ms and 150 KB with
// libpng's defaults (level 6, a filter picked for every row). Writing would
// otherwise cost more than drawing.
constexpr int pngCompressionLevel = 1;
// One worker writes while the main thread draws; GL's own rasteriser
// threads take the other core.
constexpr int pngWorkers = 1;
// Enough to ride out a slow frame on either side, at 1.4 MB a frame.
constexpr size_t framesQueued = 4;
constexpr int stereo = 2;

bool makeFolder(const std::string& folder, std::string& error)
{
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (!failure && std::filesystem::is_directory(folder, failure))
        return true;
    error = failure ? failure.message() : "it is not a folder";
    return false;
}

bool isCaptureFile(const std::filesystem::directory_entry& entry)
{
    const std::string name = entry.path().filename().string();
    std::error_code failure;
    return (FrameWriter::isFrameName(name) || name == PictureFiles::soundtrackName) &&
           !entry.is_directory(failure);
}

// The frames and soundtrack an earlier capture left in `folder`, and nothing
// else: other files there are the user's.
std::vector<std::filesystem::path> earlierCapture(const std::string& folder, std::string& error)
{
    std::vector<std::filesystem::path> found;
    std::error_code failure;
    for (std::filesystem::directory_iterator entry(folder, failure), end;
         !failure && entry != end; entry.increment(failure)) {
        if (isCaptureFile(*entry))
            found.push_back(entry->path());
    }
    if (failure)
        error = failure.message();
    return found;
}

// A capture into a folder that holds one would leave the old frames past the
// new run's last beside the new ones: it is refused unless --overwrite says
// to remove them first.
bool clearEarlierCapture(const CaptureSettings& settings, std::string& error)
{
    const std::vector<std::filesystem::path> earlier = earlierCapture(settings.folder, error);
    if (!error.empty())
        return false;
    if (earlier.empty())
        return true;
    if (!settings.overwrite) {
        error = "it holds " + std::to_string(earlier.size()) +
                " files of an earlier capture (frame_*.png, soundtrack.wav): give --overwrite "
                "to replace them, or another --out";
        return false;
    }
    for (const std::filesystem::path& file : earlier) {
        std::error_code failure;
        if (!std::filesystem::remove(file, failure)) {
            error = "cannot remove " + file.string() + ": " + failure.message();
            return false;
        }
    }
    return true;
}

}  // namespace

bool PictureFiles::prepare(const CaptureSettings& settings)
{
    std::string error;
    if (!makeFolder(settings.folder, error)) {
        std::fprintf(stderr, "demo_capture: cannot make the folder %s: %s\n",
                     settings.folder.c_str(), error.c_str());
        return false;
    }
    if (!clearEarlierCapture(settings, error)) {
        std::fprintf(stderr, "demo_capture: %s: %s\n", settings.folder.c_str(), error.c_str());
        return false;
    }
    return true;
}

PictureFiles::PictureFiles(const std::string& into, int width, int height)
    : folder(into), wavPath(into + "/" + soundtrackName),
      frames(into, width, height, pngWorkers, framesQueued, pngCompressionLevel)
{
}

bool PictureFiles::open(const CaptureSettings&, int64_t)
{
    if (wav.open(wavPath, musicPlayer.sound.mixRate(), stereo))
        return true;
    std::fprintf(stderr, "demo_capture: cannot write %s\n", wavPath.c_str());
    return false;
}

bool PictureFiles::finish()
{
    const bool framesWritten = frames.finish();
    const bool wavWritten = wav.finish();
    if (!framesWritten)
        std::fprintf(stderr, "demo_capture: cannot write %s\n", frames.firstFailure().c_str());
    if (!wavWritten)
        std::fprintf(stderr, "demo_capture: cannot write %s: %s\n", wavPath.c_str(),
                     wav.failureCause() != 0 ? std::strerror(wav.failureCause()) : "write failed");
    return framesWritten && wavWritten;
}

void PictureFiles::abandon()
{
    frames.finish();
    wav.finish();
    std::remove(wavPath.c_str());
}

std::string PictureFiles::leftAfterStop(int64_t firstFrame, int64_t count) const
{
    if (count == 0)
        return "no frame written, and no soundtrack";
    return FrameWriter::framePath(folder, firstFrame) + " to " +
           FrameWriter::framePath(folder, firstFrame + count - 1) +
           " are written, without the soundtrack";
}

std::string PictureFiles::written(int64_t firstFrame) const
{
    return "frames: " + FrameWriter::framePath(folder, firstFrame) + ", sound: " + wavPath;
}
