// curve_tool, run as a process: its text form must give back the very bytes
// of a curve file, refuse bad text with the file and line, and place points
// where the player does.
#include <gtest/gtest.h>


#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "scene/CurvePath.h"
#include "support/TestFiles.h"

namespace {

// Runs a program with the words of `args` (each quoted for the shell).
CommandRun run(const TempDir& dir, const std::string& program, const std::vector<std::string>& args)
{
    // The single quotes keep an argument with spaces, such as the --points list below, one shell
    // word. Nothing escapes a quote inside an argument, so none may contain one.
    std::string command = "'" + program + "'";
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    return runCommand(command, dir.path());
}

// The tests below expect status 0 for success, 1 for a file or text that is refused, and 2 for a
// wrong command line.
CommandRun curveTool(const TempDir& dir, const std::vector<std::string>& args)
{
    return run(dir, CURVE_TOOL_PATH, args);
}

// to-text, then from-text of what it printed; returns the bytes written.
std::string roundTrip(const TempDir& dir, const std::string& curveFile)
{
    const CommandRun text = curveTool(dir, {"to-text", curveFile});
    // ASSERT_EQ would not compile here, because it returns without a value from a function that
    // must return a string. EXPECT_EQ notes the failure and goes on.
    EXPECT_EQ(text.status, 0) << text.err;
    const std::string textFile = dir.write("round.txt", text.out);
    const std::string written = dir.path() + "/round.crv";
    const CommandRun back = curveTool(dir, {"from-text", textFile, written});
    EXPECT_EQ(back.status, 0) << back.err;
    return fileText(written);
}

const std::string bundled = SHOW_DIR "/data/curves/";

TEST(CurveTool, BundledCurvesSurviveTheTextForm)
{
    for (const char* name : {"flyby.crv", "orbit.crv"}) {
        TempDir dir;
        const std::string original = fileText(bundled + name);
        // Only a file of full size can come back unchanged: a shorter one gains zero bytes on the
        // way and a longer one loses its tail.
        ASSERT_EQ(original.size(), size_t(CurvePath::fileBytes)) << name;
        EXPECT_EQ(roundTrip(dir, bundled + name), original) << name;
    }
}

// Floats at the ends of the range, the smallest denormal among them, come
// back to the bit.
TEST(CurveTool, ExtremeFloatsSurviveTheTextForm)
{
    TempDir dir;
    // One segment takes two key lines of nine numbers: point, in-handle, out-handle. So the fourth
    // number, -0, is key 0's inHandle.x, and the last one is key 1's outHandle.z.
    const std::string text = "1\n1.40129846e-45 -1.17549421e-38 3.40282347e+38 -0 0.1 0 0 0 0\n"
                             "0 0 0 0 0 0 0 0 -3.40282347e+38\n";
    const std::string file = dir.path() + "/extreme.crv";
    ASSERT_EQ(curveTool(dir, {"from-text", dir.write("extreme.txt", text), file}).status, 0);
    const CurvePath* path = loadCurveFile(file);
    EXPECT_EQ(path->keys[0].point.x, std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(path->keys[0].point.z, std::numeric_limits<float>::max());
    // -0 compares equal to 0, so the sign bit has to be looked at to see that it was kept.
    EXPECT_TRUE(std::signbit(path->keys[0].inHandle.x));
    EXPECT_EQ(path->keys[1].outHandle.z, -std::numeric_limits<float>::max());
    EXPECT_EQ(roundTrip(dir, file), fileText(file));
}

// The generator's text form is the tool's: made into a curve file it gives
// the generator's own bytes, which are the bundled files.
TEST(CurveTool, MakeCurveTextGivesTheBundledCurves)
{
    struct Case {
        const char* file;
        std::vector<std::string> shape;
    };
    // These arguments must reproduce the bundled files byte for byte. Whoever reshapes a bundled
    // curve has to change its row here too.
    const Case cases[] = {
        {"flyby.crv", {"--points", "0,2,20 6,4,10 0,6,0 -6,4,-10 0,2,-20"}},
        {"orbit.crv", {"--circle", "12", "--height", "3", "--segments", "8"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> binaryArgs = {TOOLS_DIR "/make_curve.py", dir.path() + "/made.crv"};
        binaryArgs.insert(binaryArgs.end(), c.shape.begin(), c.shape.end());
        std::vector<std::string> textArgs = binaryArgs;
        // Element 0 is the script that python3 runs and element 1 its output file, so the second
        // run differs in its target and in --text.
        textArgs[1] = dir.path() + "/made.txt";
        textArgs.push_back("--text");
        ASSERT_EQ(run(dir, "python3", binaryArgs).status, 0) << c.file;
        ASSERT_EQ(run(dir, "python3", textArgs).status, 0) << c.file;

        const CommandRun back = curveTool(dir, {"from-text", dir.path() + "/made.txt", dir.path() + "/back.crv"});
        EXPECT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(fileText(dir.path() + "/back.crv"), fileText(dir.path() + "/made.crv")) << c.file;
        EXPECT_EQ(fileText(dir.path() + "/made.crv"), fileText(bundled + c.file)) << c.file;
        // Both writers print the same text for the same path.
        EXPECT_EQ(curveTool(dir, {"to-text", bundled + c.file}).out, fileText(dir.path() + "/made.txt"))
            << c.file;
    }
}

TEST(CurveTool, TextMayHoldCommentsBlankLinesTabsAndDosLineEnds)
{
    TempDir dir;
    // Without comments, blank lines and carriage returns, this leaves the count 1 and two lines of
    // nine numbers. The tab parts words as a space does, a comment may follow the count on its
    // line, and the last line has no line end.
    const std::string text =
        "# a path\r\n\r\n  1 # one segment\r\n"
        "1 2 3\t0 0 0 0.5 0 0\r\n"
        "\r\n# the end point\r\n-4 5e-1 -0 0 0 0 0 0 0\r\n# done";
    const CommandRun made = curveTool(dir, {"from-text", dir.write("p.txt", text), dir.path() + "/p.crv"});
    ASSERT_EQ(made.status, 0) << made.err;
    const CurvePath* path = loadCurveFile(dir.path() + "/p.crv");
    EXPECT_EQ(path->segmentCount, 1);
    EXPECT_EQ(path->keys[0].point.z, 3.0f);
    EXPECT_EQ(path->keys[0].outHandle.x, 0.5f);
    EXPECT_EQ(path->keys[1].point.x, -4.0f);
    EXPECT_EQ(path->keys[1].point.y, 0.5f);
    EXPECT_TRUE(std::signbit(path->keys[1].point.z));
}

// The title becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores. The text is a std::string because some rows hold zero bytes; those rows need the s
// suffix, as a plain literal would be cut at its first zero.
struct BadText {
    const char* title;
    std::string text;
    std::string message;  // after "FILE:"
};

// GoogleTest prints a parameter through this operator. The title alone keeps raw bytes and texts
// of a mebibyte out of the test output.
std::ostream& operator<<(std::ostream& out, const BadText& c)
{
    return out << c.title;
}

std::string repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

using namespace std::string_literals;

class CurveToolBadText : public ::testing::TestWithParam<BadText> {};

TEST_P(CurveToolBadText, IsRefusedWithFileAndLine)
{
    TempDir dir;
    const std::string textFile = dir.write("bad.txt", GetParam().text);
    const std::string out = dir.path() + "/out.crv";
    const CommandRun result = curveTool(dir, {"from-text", textFile, out});
    EXPECT_EQ(result.status, 1);
    // Standard error is compared whole, so the tool must stop at the first fault and print one
    // line for it. The message starts with the line number.
    EXPECT_EQ(result.err, textFile + ":" + GetParam().message + "\n");
    EXPECT_FALSE(std::filesystem::exists(out)) << "bad text must not leave a curve file";
}

// One complete key line. As a macro it can be joined to the string literals beside it, which a
// constant could not.
#define NINE "1 2 3 4 5 6 7 8 9\n"
INSTANTIATE_TEST_SUITE_P(Cases, CurveToolBadText, ::testing::Values(
    BadText{"empty", "", "1: no segment count"},
    BadText{"only_comments", "# nothing\n\n", "2: no segment count"},
    BadText{"count_with_more", "1 2\n", "1: expected the segment count alone, found 2 words"},
    BadText{"count_not_whole", "# c\n1.5\n", "2: segment count '1.5' is not a whole number"},
    BadText{"count_too_big", "64\n", "1: segment count 64 is outside 0 to 63"},
    BadText{"count_negative", "-1\n", "1: segment count -1 is outside 0 to 63"},
    BadText{"eight_numbers", "1\n" NINE "1 2 3 4 5 6 7 8\n",
            "3: key 1 has 8 numbers, expected 9 (point, in-handle, out-handle)"},
    BadText{"ten_numbers", "0\n1 2 3 4 5 6 7 8 9 10\n",
            "2: key 0 has 10 numbers, expected 9 (point, in-handle, out-handle)"},
    BadText{"too_few_keys", "2\n" NINE NINE, "3: found 2 key lines, 2 segments need 3"},
    BadText{"too_many_keys", "0\n" NINE "# more\n" NINE,
            "4: one key line too many: 0 segments take keys 0 to 0"},
    BadText{"word", "0\n1 2 x 4 5 6 7 8 9\n", "2: 'x' is not a number (key 0)"},
    BadText{"decimal_comma", "0\n1,5 2 3 4 5 6 7 8 9\n", "2: '1,5' is not a number (key 0)"},
    BadText{"beyond_float", "0\n1e39 2 3 4 5 6 7 8 9\n", "2: '1e39' is not a number (key 0)"},
    // strtof reads these, but the curve they make sends its object nowhere.
    BadText{"nan", "0\nnan 2 3 4 5 6 7 8 9\n", "2: 'nan' is not a number (key 0)"},
    BadText{"nan_payload", "0\n1 NAN(1) 3 4 5 6 7 8 9\n", "2: 'NAN(1)' is not a number (key 0)"},
    BadText{"inf", "0\n1 2 3 4 5 6 7 8 inf\n", "2: 'inf' is not a number (key 0)"},
    BadText{"minus_infinity", "0\n-Infinity 2 3 4 5 6 7 8 9\n",
            "2: '-Infinity' is not a number (key 0)"},
    BadText{"hex_float", "0\n1 2 0x1p3 4 5 6 7 8 9\n", "2: '0x1p3' is not a number (key 0)"},
    // Bad words are quoted to about 40 characters, bytes that do not print
    // as \xNN: a binary curve file given by mistake stops at no zero byte
    // and rings no bell.
    BadText{"long_word", "0\n" + std::string(500000, 'x') + " 2 3 4 5 6 7 8 9\n",
            "2: '" + std::string(40, 'x') + "...' is not a number (key 0)"},
    BadText{"word_of_exactly_40", "0\n" + std::string(40, '7') + "x 2 3 4 5 6 7 8 9\n",
            "2: '" + std::string(40, '7') + "...' is not a number (key 0)"},
    BadText{"unprintable_bytes", "0\n1\b\0\x7f\xff\xc3\xa9 2 3 4 5 6 7 8 9\n"s,
            "2: '1\\x08\\x00\\x7F\\xFF\\xC3\\xA9' is not a number (key 0)"},
    BadText{"long_unprintable_word", "0\n" + std::string(30, '\x01') + " 2 3 4 5 6 7 8 9\n",
            "2: '" + repeated("\\x01", 10) + "...' is not a number (key 0)"},
    BadText{"count_unprintable", "\x01\0\n"s,
            "1: segment count '\\x01\\x00' is not a whole number"},
    BadText{"count_long", std::string(100, '0') + "64\n",
            "1: segment count " + std::string(40, '0') + "... is outside 0 to 63"},
    // The first line with too many numbers ends the reading, whatever follows.
    BadText{"line_of_many_numbers", "0\n" + repeated("1 ", 100000) + "\n" + std::string(1000, 'x'),
            "2: key 0 has 100000 numbers, expected 9 (point, in-handle, out-handle)"},
    // Curve text is a count and at most 64 key lines: a few kilobytes. Past
    // 1 MiB it is refused at the line where that mebibyte ends.
    BadText{"over_a_mebibyte", repeated("# comment\n", 104858),
            "104858: the text goes on past 1048576 bytes: a curve is a count and at most 64 key "
            "lines"},
    BadText{"one_word_over_a_mebibyte", std::string((size_t(1) << 20) + 1, '7'),
            "1: the text goes on past 1048576 bytes: a curve is a count and at most 64 key lines"}),
    [](const auto& tested) { return std::string(tested.param.title); });
#undef NINE

// The tool answers with the player's own evaluation, wrapping included.
TEST(CurveTool, AtGivesThePlayersPoints)
{
    TempDir dir;
    const std::string file = bundled + "flyby.crv";
    // 1 stays at the last key, while 1.25 wraps to 0.25, 2 to 0, -0.25 to 0.75 and -3.7 to about
    // 0.3.
    const std::vector<std::string> times = {"0", "0.3", "0.5", "1", "1.25", "2", "-0.25", "-3.7"};
    std::vector<std::string> args = {"at", file};
    args.insert(args.end(), times.begin(), times.end());
    const CommandRun result = curveTool(dir, args);
    ASSERT_EQ(result.status, 0) << result.err;

    const CurvePath* path = loadCurveFile(file);
    std::istringstream lines(result.out);
    for (const std::string& word : times) {
        const float t = std::strtof(word.c_str(), nullptr);
        float printedT = 0, x = 0, y = 0, z = 0;
        ASSERT_TRUE(lines >> printedT >> x >> y >> z) << word;
        const Vector3 expected = path->evaluate(t);
        // The first number of a line is t as it was given, so 1.25 and not the wrapped 0.25. Exact
        // comparison works because the tool must print enough digits for each float to read back
        // the same.
        EXPECT_EQ(printedT, t);
        EXPECT_EQ(x, expected.x) << "t " << word;
        EXPECT_EQ(y, expected.y) << "t " << word;
        EXPECT_EQ(z, expected.z) << "t " << word;
    }
    std::string extra;
    EXPECT_FALSE(lines >> extra) << "one line per t";
}

// A short or damaged file reads as the player reads it: the missing bytes
// zero, a segment count held to 0..63. Converting back gives those bytes.
TEST(CurveTool, ShortAndDamagedFilesShowWhatThePlayerReads)
{
    const std::string flyby = fileText(bundled + "flyby.crv");
    // The full size is 2564 bytes: 4 for the count and 64 keys of 40 bytes each.
    auto padded = [](std::string bytes) {
        bytes.resize(CurvePath::fileBytes, '\0');
        return bytes;
    };
    // Overwrites the count in the first four bytes and leaves the keys as they are.
    auto withCount = [&](int32_t count) {
        std::string bytes = flyby;
        std::memcpy(&bytes[0], &count, 4);
        return bytes;
    };
    struct Case {
        const char* title;
        std::string file;
        std::string readBack;
        const char* note;  // a comment the text must carry
    };
    // Key k starts at byte 4 + 40k, so key 2 starts at 84 and a cut at 100 leaves it its point and
    // one float of its in-handle. The byte missing from one_byte_short is among the last key's
    // four unused ones, so flyby comes back whole. A count of 1000 becomes 63, which keeps all 64
    // keys. A count of -7 becomes 0, which keeps key 0 alone: bytes 4 to 39 survive and the rest
    // turn to zero.
    const Case cases[] = {
        {"empty", "", padded(""), "is 0 bytes, short of 2564"},
        {"cut_in_key_2", flyby.substr(0, 100), padded(flyby.substr(0, 100)), "is 100 bytes, short of 2564"},
        {"one_byte_short", flyby.substr(0, 2563), flyby, "is 2563 bytes, short of 2564"},
        {"too_long", flyby + "tail", flyby, "is longer than 2564 bytes"},
        {"count_1000", withCount(1000), withCount(63), "stored segment count 1000 is held to 0..63"},
        {"count_negative", withCount(-7), padded(flyby.substr(0, 40)).replace(0, 4, 4, '\0'),
         "stored segment count -7 is held to 0..63"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string file = dir.write("in.crv", c.file);
        // The note is part of the printed text, so the round trip on the next line also shows that
        // from-text skips it as a comment.
        EXPECT_NE(curveTool(dir, {"to-text", file}).out.find(c.note), std::string::npos) << c.title;
        EXPECT_EQ(roundTrip(dir, file), c.readBack) << c.title;
    }
}

TEST(CurveTool, CommandLineAndFileFailures)
{
    TempDir dir;
    const std::string missing = dir.path() + "/missing.crv";
    // The smallest valid text: even 0 segments take one key line, for key 0. With it, the
    // from-text rows below fail for their arguments or output path and not for their input.
    const std::string text = dir.write("ok.txt", "0\n0 0 0 0 0 0 0 0 0\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // the first line of standard error
    };
    // The rows with a bad t name a curve that exists, so the complaint must be about the number.
    // An output folder that is missing is an error; the tool is not expected to create it.
    const Case cases[] = {
        {{"--help"}, 0, ""},
        {{}, 2, "curve_tool: no command"},
        {{"draw", "x"}, 2, "curve_tool: unknown command 'draw'"},
        {{"from-text", text}, 2, "curve_tool: wrong number of arguments for from-text"},
        {{"at", bundled + "orbit.crv", "half"}, 2, "curve_tool: 'half' is not a number"},
        {{"at", bundled + "orbit.crv", "nan"}, 2, "curve_tool: 'nan' is not a number"},
        {{"to-text", missing}, 1, missing + ": cannot be read"},
        {{"at", missing, "0.5"}, 1, missing + ": cannot be read"},
        {{"from-text", missing, dir.path() + "/o.crv"}, 1, missing + ": cannot be read"},
        {{"from-text", text, dir.path() + "/no-such-folder/o.crv"}, 1,
         dir.path() + "/no-such-folder/o.crv: cannot be written"},
    };
    for (const Case& c : cases) {
        const CommandRun result = curveTool(dir, c.args);
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(result.status, c.status) << label;
        // With no line end in the error text, find gives npos and substr takes everything, so the
        // empty output of --help compares as it should.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.err) << label;
    }
    EXPECT_NE(curveTool(dir, {"--help"}).out.find("from-text FILE.txt OUT.crv"), std::string::npos);
}

}  // namespace
