#include "capture/VideoOptions.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// Options that set how the streams are encoded, and nothing else: each takes
// one value, none of which names a file (those of the x264 and x265 settings
// are looked at one by one). Options that are left out change what the video
// holds (-t, -frames, -ss, -r, -s, -vf, -map, -an) or write other files (-y,
// -f, -pass, -passlogfile, -stats, -report).
const char* const encodingOptions[] = {
    "c", "codec", "vcodec", "acodec",                          // codecs
    "preset", "tune", "profile", "level",                      // encoder settings
    "crf", "qp", "q", "qscale", "qmin", "qmax",                // quality
    "b", "minrate", "maxrate", "bufsize",                      // bit rates
    "g", "keyint_min", "bf", "refs", "sc_threshold",           // frame structure
    "rc-lookahead", "aq-mode", "aq-strength",
    "pix_fmt", "sample_fmt", "compression_level",
    "x264-params", "x264opts", "x265-params",
    "color_primaries", "color_trc", "colorspace", "color_range",
    "movflags", "threads", "metadata", "tag",
};

// The x264 and x265 settings that read or write a file of their own (stats
// of a pass, quantiser, timecode, analysis, reconstruction or log files), or
// make the encoder write a first pass's stats.
const char* const fileSettings[] = {
    "pass", "stats", "qpfile", "cqmfile", "dump-yuv", "tcfile-in", "tcfile-out",
    "opencl-clbin", "log-file", "csv", "analysis-save", "analysis-load",
    "analysis-reuse-file", "recon", "zonefile", "scaling-list", "lambda-file",
    "dhdr10-info", "dolby-vision-rpu", "input", "output",
};

template <size_t count>
bool listed(const char* const (&names)[count], const std::string& name)
{
    return std::find_if(names, names + count, [&](const char* listedName) {
               return name == listedName;
           }) != names + count;
}

// "-b:v" -> "b", "v".
void splitOption(const std::string& word, std::string& name, std::string& streams)
{
    const size_t colon = word.find(':');
    name = word.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
    streams = colon == std::string::npos ? "" : word.substr(colon + 1);
}

// A stream specifier: "v", "a:0", "s:v" (for -metadata), letters, digits and colons.
bool streamSpecifier(const std::string& streams)
{
    return streams.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789:") == std::string::npos;
}

// The x264 and x265 settings are "key=value" pairs joined by ":"; keys may
// be spelt with "_" for "-".
bool settingsNameNoFile(const std::string& option, const std::string& value, std::string& error)
{
    std::istringstream pairs(value);
    for (std::string pair; std::getline(pairs, pair, ':');) {
        std::string key = pair.substr(0, pair.find('='));
        std::replace(key.begin(), key.end(), '_', '-');
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (listed(fileSettings, key)) {
            error = "--video-options: \"" + option + " " + value + "\": the setting \"" + key +
                    "\" reads or writes files of its own";
            return false;
        }
    }
    return true;
}

bool videoStreams(const std::string& streams)
{
    return streams.empty() || streams[0] == 'v';
}

// The value of the last option among `names` that applies to the video
// stream, or `otherwise`.
std::string lastVideoValue(const std::vector<std::string>& options,
                           const std::vector<std::string>& names,
                           const std::vector<std::string>& videoNames, const std::string& otherwise)
{
    std::string value = otherwise;
    for (size_t i = 0; i + 1 < options.size(); i += 2) {
        std::string name, streams;
        splitOption(options[i], name, streams);
        const bool general = std::find(names.begin(), names.end(), name) != names.end();
        const bool video = std::find(videoNames.begin(), videoNames.end(), name) != videoNames.end();
        if ((general && videoStreams(streams)) || video)
            value = options[i + 1];
    }
    return value;
}

// x264 takes at most 16384 pixels a side ("invalid width x height" above).
constexpr int x264MaxSide = 16384;
// H.264's highest level (6.2) allows frames of at most 139264 macroblocks of
// 16 x 16 pixels, 8192 x 4352 or 6880 x 5160 (4:3) for example; x264 takes more, but slowly (3
// frames of 8192 x 8192 take 19 s and 1.7 GB), and players refuse it.
constexpr int64_t h264MaxMacroblocks = 139264;

// Measured with ffmpeg 5.1's libx264 at the veryfast preset on two cores:
// ffmpeg holds 110 to 140 bytes a pixel (at 3840 x 2160 and 1920 x 1080);
// the capture's surface (colour and depth), the frame read back and the one
// handed over take 15 more; and about 100 MB do not grow with the frame.
constexpr uint64_t captureBytesPerPixel = 155;
constexpr uint64_t captureFixedBytes = uint64_t(100) << 20;

bool subsamplesBothWays(const std::string& format)
{
    return format.find("420") != std::string::npos || format.rfind("nv12", 0) == 0 ||
           format.rfind("nv21", 0) == 0 || format.rfind("p01", 0) == 0;
}

bool subsamplesAcross(const std::string& format)
{
    return subsamplesBothWays(format) || format.find("422") != std::string::npos ||
           format.rfind("nv16", 0) == 0 || format.rfind("yuyv", 0) == 0 ||
           format.rfind("uyvy", 0) == 0;
}

std::string sizeText(int64_t width, int64_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

bool fitsSubsampling(int width, int height, const std::string& format, std::string& error)
{
    const bool across = subsamplesAcross(format) && width % 2 != 0;
    const bool down = subsamplesBothWays(format) && height % 2 != 0;
    if (!across && !down)
        return true;
    error = "--size " + sizeText(width, height) + ": " + format +
            " keeps the colour at half the resolution, so the " +
            (subsamplesBothWays(format) ? "width and height" : "width") + " must be even: " +
            sizeText(width - width % 2, subsamplesBothWays(format) ? height - height % 2 : height) +
            " is the largest size within it (or \"-pix_fmt yuv444p\" in --video-options)";
    return false;
}

bool fitsH264(int width, int height, std::string& error)
{
    const int64_t macroblocks = ((width + 15) / 16) * int64_t((height + 15) / 16);
    if (width > x264MaxSide || height > x264MaxSide) {
        error = "--size " + sizeText(width, height) + ": libx264 takes at most " +
                std::to_string(x264MaxSide) + " pixels a side";
        return false;
    }
    if (macroblocks > h264MaxMacroblocks) {
        error = "--size " + sizeText(width, height) + ": H.264 frames hold at most " +
                std::to_string(h264MaxMacroblocks) +
                " macroblocks of 16 x 16 pixels (its highest level), this one " +
                std::to_string(macroblocks) + ": 8192x4352 for example, or 6880x5160 at 4:3";
        return false;
    }
    return true;
}

bool fitsMemory(int width, int height, uint64_t memory, std::string& error)
{
    const uint64_t needed = videoCaptureMemory(width, height);
    if (memory == 0 || needed <= memory)
        return true;
    // The same shape, as large as the memory takes.
    const double scale = memory <= captureFixedBytes
                             ? 0.0
                             : std::sqrt(double(memory - captureFixedBytes) /
                                         double(needed - captureFixedBytes));
    const int64_t across = int64_t(width * scale) & ~int64_t(1);
    const int64_t down = int64_t(height * scale) & ~int64_t(1);
    error = "--size " + sizeText(width, height) + ": the capture would need about " +
            std::to_string(needed >> 20) + " MB while it runs, and this machine has " +
            std::to_string(memory >> 20) + " MB free: " + sizeText(across, down) +
            " is about the largest of this shape it can take";
    return false;
}

}  // namespace

bool checkVideoOptions(const std::vector<std::string>& words, std::string& error)
{
    for (size_t i = 0; i < words.size(); i += 2) {
        const std::string& word = words[i];
        if (word.size() < 2 || word[0] != '-') {
            error = "--video-options: \"" + word +
                    "\" is not an option name: ffmpeg would take it as another output file";
            return false;
        }
        std::string name, streams;
        splitOption(word, name, streams);
        if (!listed(encodingOptions, name) || !streamSpecifier(streams)) {
            error = "--video-options: \"" + word +
                    "\" is refused: only options that set how the streams are encoded are "
                    "taken (codec, preset, crf, bit rates, pix_fmt, ...); others change what "
                    "the video holds or write other files";
            return false;
        }
        if (i + 1 == words.size()) {
            error = "--video-options: \"" + word + "\" needs a value";
            return false;
        }
        if ((name == "x264-params" || name == "x264opts" || name == "x265-params") &&
            !settingsNameNoFile(word, words[i + 1], error))
            return false;
    }
    return true;
}

std::string chosenVideoCodec(const std::vector<std::string>& options)
{
    return lastVideoValue(options, {"c", "codec"}, {"vcodec"}, "libx264");
}

std::string chosenPixelFormat(const std::vector<std::string>& options)
{
    return lastVideoValue(options, {"pix_fmt"}, {}, "yuv420p");
}

uint64_t videoCaptureMemory(int width, int height)
{
    return uint64_t(width) * uint64_t(height) * captureBytesPerPixel + captureFixedBytes;
}

uint64_t availableMemory()
{
    std::ifstream info("/proc/meminfo");
    std::string line;
    while (std::getline(info, line)) {
        std::istringstream words(line);
        std::string name;
        uint64_t kilobytes = 0;
        if (words >> name >> kilobytes && name == "MemAvailable:")
            return kilobytes * 1024;
    }
    return 0;
}

bool videoFrameSizeFits(int width, int height, const std::vector<std::string>& options,
                        uint64_t memory, std::string& error)
{
    const std::string codec = chosenVideoCodec(options);
    if ((codec == "libx264" || codec == "libx264rgb") && !fitsH264(width, height, error))
        return false;
    return fitsSubsampling(width, height, chosenPixelFormat(options), error) &&
           fitsMemory(width, height, memory, error);
}
