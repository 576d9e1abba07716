// curve_tool: shows a curve file as text, writes one from text, and prints
// where the player puts an object along a path, all through the player's own
// curve reading and evaluation.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CurveText.h"
#include "base/FilePath.h"
#include "scene/CurvePath.h"

namespace {

const char usage[] =
    "usage: curve_tool to-text FILE.crv\n"
    "       curve_tool from-text FILE.txt OUT.crv\n"
    "       curve_tool at FILE.crv T [T ...]\n"
    "\n"
    "to-text    prints the curve file as text: the segment count, then one line\n"
    "           per key 0 .. count with point, in-handle and out-handle (nine\n"
    "           numbers); \"#\" starts a comment.\n"
    "from-text  writes the 2564-byte curve file from that text; keys not given\n"
    "           stay zero. Numbers are decimal (no nan, inf or hex); the text is\n"
    "           at most 1 MiB.\n"
    "at         prints \"t x y z\" for each T: the point the player computes on\n"
    "           the path (T outside 0..1 wraps to its fraction).\n"
    "\n"
    "Exit status 0 on success, 1 on bad input or a file that cannot be read or\n"
    "written, 2 on a wrong command line.\n";

int usageError(const std::string& what)
{
    std::fprintf(stderr, "curve_tool: %s\n%s", what.c_str(), usage);
    return 2;
}

int fileError(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", file.c_str(), what.c_str());
    return 1;
}

// Loads a curve file as the player does. A missing file would play as a path
// held at its origin; here it is an error, since it is most likely a typo.
// `sizeNote` says how a file of another size than 2564 bytes was read.
const CurvePath* loadExisting(const std::string& file, std::string& sizeNote)
{
    std::vector<uint8_t> bytes;
    if (!readFileBytes(file, bytes, CurvePath::fileBytes + 1))
        return nullptr;
    if (bytes.size() < size_t(CurvePath::fileBytes))
        sizeNote = file + " is " + std::to_string(bytes.size()) + " bytes, short of " +
                   std::to_string(CurvePath::fileBytes) + ": the rest reads as zero";
    else if (bytes.size() > size_t(CurvePath::fileBytes))
        sizeNote = file + " is longer than " + std::to_string(CurvePath::fileBytes) +
                   " bytes: the rest is not read";
    return loadCurveFile(file);
}

int toText(const std::string& file)
{
    std::string note;
    const CurvePath* path = loadExisting(file, note);
    if (!path)
        return fileError(file, "cannot be read");
    if (path->usableSegments() != path->segmentCount)
        note += std::string(note.empty() ? "" : "\n") + "stored segment count " +
                std::to_string(path->segmentCount) + " is held to 0..63 as the player does";
    std::fputs(curveToText(*path, note).c_str(), stdout);
    return 0;
}

int fromText(const std::string& file, const std::string& out)
{
    // Only a regular file, as everywhere the player reads: a folder or a pipe
    // named by mistake is refused rather than read as empty or waited on.
    std::vector<uint8_t> text;
    if (!readFileBytes(file, text, maxCurveTextBytes + 1))  // one byte more tells it goes on
        return fileError(file, "cannot be read");
    CurvePath path;
    std::string error;
    if (!curveFromText(std::string(text.begin(), text.end()), file, path, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::string bytes = curveFileBytes(path);
    std::ofstream written(out, std::ios::binary | std::ios::trunc);
    if (!written.write(bytes.data(), std::streamsize(bytes.size())) || !written.flush())
        return fileError(out, "cannot be written");
    return 0;
}

int at(const std::string& file, const std::vector<std::string>& times)
{
    std::vector<float> values;
    for (const std::string& word : times) {
        float t = 0.0f;
        if (!parseCurveNumber(word, t))
            return usageError("'" + wordForMessage(word) + "' is not a number");
        values.push_back(t);
    }
    std::string note;
    const CurvePath* path = loadExisting(file, note);
    if (!path)
        return fileError(file, "cannot be read");
    if (!note.empty())
        std::fprintf(stderr, "%s\n", note.c_str());
    for (float t : values) {
        const Vector3 p = path->evaluate(t);
        std::printf("%.9g %.9g %.9g %.9g\n", double(t), double(p.x), double(p.y), double(p.z));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usageError("no command");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(usage, stdout);
        return 0;
    }
    if (command == "to-text" && args.size() == 2)
        return toText(args[1]);
    if (command == "from-text" && args.size() == 3)
        return fromText(args[1], args[2]);
    if (command == "at" && args.size() >= 3)
        return at(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    if (command == "to-text" || command == "from-text" || command == "at")
        return usageError("wrong number of arguments for " + command);
    return usageError("unknown command '" + command + "'");
}
