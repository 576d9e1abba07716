/*
 * Runs the timeline tool as a separate process with --svg and judges the picture by parsing the
 * file back. A test writes a module, and often a globals file, into its own temporary folder, runs
 * the tool, and hands the picture to parseSvg, whose Python script prints facts that are read into
 * a ParsedSvg. Checks then go by the parsed texts and tick count, so layout is left free. The last
 * tests cover pictures that cannot be written and a --svg without its file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "GeneratedModules.h"
#include "support/TestFiles.h"

namespace {

// The tool's run on `arguments`, with what it said caught in `folder`.
CommandRun runSyncTimeline(const std::string& arguments, const TempDir& folder)
{
    // The macro has to be a string literal, since it is joined to the blank by adjacency. The
    // arguments are pasted in as they stand, so quoting a path is the caller's part.
    return runCommand(SYNC_TIMELINE_PATH " " + arguments, folder.path());
}

// What an XML parser finds in the picture: the root's name and namespace,
// the sync ticks, and every text shown, entities undone.
struct ParsedSvg {
    // Stays false when the parser refused the file; the other fields then hold their defaults and
    // say nothing about the picture.
    bool parsed = false;
    std::string root;
    std::string nameSpace;
    int ticks = 0;
    std::vector<std::string> texts;

    // Compares whole texts, not parts: a picture showing "Z00 to outro" does not show "Z00".
    bool shows(const std::string& text) const
    {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

// Python's own XML parser refuses anything not well-formed.
constexpr const char* parseScript =
    "import sys, xml.dom.minidom as m\n"
    "d = m.parse(sys.argv[1]).documentElement\n"
    "print('root', d.tagName)\n"
    "print('namespace', d.getAttribute('xmlns'))\n"
    "print('ticks', sum(1 for g in d.getElementsByTagName('g') if g.getAttribute('class') == 'sync'))\n"
    "for t in d.getElementsByTagName('text'):\n"
    "    print('text', ''.join(n.data for n in t.childNodes if n.nodeType == n.TEXT_NODE))\n";

// The script prints one fact a line, a key, a blank and the value, and the loop below sorts them
// by key. Lines with an unknown key are dropped.
ParsedSvg parseSvg(const TempDir& folder, const std::string& path)
{
    ParsedSvg svg;
    const std::string script = folder.write("parse_svg.py", parseScript);
    const CommandRun run = runCommand("python3 '" + script + "' '" + path + "'", folder.path());
    // ASSERT_* cannot be used in a function that returns a value, so the failure is added by hand
    // and the caller checks `parsed`.
    if (run.status != 0) {
        ADD_FAILURE() << "not well-formed: " << run.err;
        return svg;
    }
    svg.parsed = true;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        // Cuts at the first blank only, so values keep theirs: "text Z01 white flash" gives the
        // key "text" and the value "Z01 white flash". Without a blank, space + 1 would wrap round
        // to 0 and make the whole line the value, hence the check.
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "root")
            svg.root = value;
        else if (key == "namespace")
            svg.nameSpace = value;
        else if (key == "ticks")
            svg.ticks = std::stoi(value);
        else if (key == "text")
            svg.texts.push_back(value);
    }
    return svg;
}

struct SvgCase {
    const char* name;
    const char* options;  // before the module
    const char* scenes;   // the globals file's order line; none: no globals file
    // Texts beyond these are allowed, so a new label in the picture breaks no case.
    std::vector<std::string> shown;  // texts the picture must show
};

// GoogleTest prints the case through this in its messages; without it the struct would appear as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const SvgCase& c)
{
    return out << c.name;
}

class SyncTimelineSvg : public ::testing::TestWithParam<SvgCase> {
protected:
    TempDir folder;
};

// The "basic" module plays Z01, Z07, Z1B, ZFF and last Z00: a tick each.
TEST_P(SyncTimelineSvg, DrawsEveryValueAndScene)
{
    const GeneratedModule module = generateModule("basic", folder.path());
    std::string globals;
    // Without scenes `globals` stays empty and the tool gets the module alone. The second scene's
    // name holds characters that are markup in XML, so it comes back whole only if the tool
    // escapes them.
    if (GetParam().scenes)
        globals = folder.write("globals.ksc",
                               std::string("new scene a.ksc intro\nnew scene b.ksc r&d<'x'>\n") +
                                   GetParam().scenes + "\n");
    const std::string picture = folder.path() + "/timeline.svg";
    const CommandRun run = runSyncTimeline(std::string(GetParam().options) + " --svg '" + picture +
                                               "' " + module.path + " " + globals,
                                           folder);
    // Stops here on failure, since there may be no picture to parse.
    ASSERT_EQ(run.status, 0) << run.err;
    const ParsedSvg svg = parseSvg(folder, picture);
    ASSERT_TRUE(svg.parsed);
    EXPECT_EQ(svg.root, "svg");
    EXPECT_EQ(svg.nameSpace, "http://www.w3.org/2000/svg");
    EXPECT_EQ(svg.ticks, int(module.timeline.size()));
    for (const std::string& text : GetParam().shown)
        EXPECT_TRUE(svg.shows(text)) << text;
    // The listing still goes to standard output.
    EXPECT_NE(run.out.find("runs on sync 7"), std::string::npos) << run.out;
}

// The last label depends on the order: with two scenes Z00 leads to the second, with one it ends
// the show, and without a globals file there is only a scene change to speak of.
INSTANTIATE_TEST_SUITE_P(Shows, SyncTimelineSvg, ::testing::Values(
    SvgCase{"two_scenes", "", "scenes intro r&d<'x'>",
            {"intro", "r&d<'x'>", "Z01 white flash", "Z07 on sync 7", "Z1B white flash",
             "ZFF slow fade to white", "Z00 to r&d<'x'>", "0 s", "order 0: pattern 0"}},
    SvgCase{"at_a_frame_rate", "--fps 30", "scenes intro",
            {"intro", "Z00 end of show"}},
    SvgCase{"without_globals", "", nullptr,
            {"scenes unknown: no globals file given", "Z00 scene change"}}),
    [](const ::testing::TestParamInfo<SvgCase>& tested) { return std::string(tested.param.name); });

// Scene names are the globals file's bytes: those XML cannot hold (bytes
// that are no UTF-8, control characters) show as U+FFFD; UTF-8 stays.
TEST(SyncTimelineSvgNames, AnyBytesMakeAPictureThatParses)
{
    TempDir folder;
    const GeneratedModule module = generateModule("basic", folder.path());
    // The bytes are the same in the "new scene" and "scenes" lines, so that the order finds its
    // scenes. The \xc3 before "name" starts a two-byte character that never gets its second byte.
    const std::string globals = folder.write(
        "globals.ksc", "new scene a.ksc bad\xff\x01\x1b\xc3name\nnew scene b.ksc \xc3\xa9t\xc3\xa9\xef\xbf\xbe\n"
                       "scenes bad\xff\x01\x1b\xc3name \xc3\xa9t\xc3\xa9\xef\xbf\xbe\n");
    const std::string picture = folder.path() + "/timeline.svg";
    const CommandRun run =
        runSyncTimeline("--svg '" + picture + "' " + module.path + " " + globals, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const ParsedSvg svg = parseSvg(folder, picture);
    ASSERT_TRUE(svg.parsed);
    const std::string unknown = "\xef\xbf\xbd";
    // One mark for each of the four bad bytes: \xff, \x01, \x1b and the lone \xc3.
    EXPECT_TRUE(svg.shows("bad" + unknown + unknown + unknown + unknown + "name"));
    // The last three bytes are U+FFFE, sound UTF-8 but a character XML does not allow; it is
    // replaced byte by byte, so three marks.
    EXPECT_TRUE(svg.shows("\xc3\xa9t\xc3\xa9" + unknown + unknown + unknown));
}

struct UnwritableCase {
    const char* name;
    const char* picture;  // below the test's folder
};

class SyncTimelineSvgUnwritable : public ::testing::TestWithParam<UnwritableCase> {
protected:
    TempDir folder;
};

TEST_P(SyncTimelineSvgUnwritable, SaysSoAndFails)
{
    const GeneratedModule module = generateModule("basic", folder.path());
    // Makes "taken" a folder with something in it, for the case that names it as the picture.
    folder.write("taken/file", "");
    const std::string picture = folder.path() + "/" + GetParam().picture;
    const CommandRun run = runSyncTimeline("--svg '" + picture + "' " + module.path, folder);
    // Status 1 means the work failed; a wrong command line gives 2, as in the test of the
    // arguments below.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(picture + ": cannot write the picture"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Paths, SyncTimelineSvgUnwritable, ::testing::Values(
    UnwritableCase{"missing_folder", "none/timeline.svg"},
    UnwritableCase{"a_folder", "taken"}),
    [](const ::testing::TestParamInfo<UnwritableCase>& tested) { return std::string(tested.param.name); });

TEST(SyncTimelineSvgArguments, SvgWithoutAFileIsAUsageError)
{
    TempDir folder;
    // Nothing named x.xm is written here, so the complaint has to be about the option and not
    // about the module.
    const CommandRun run = runSyncTimeline("x.xm --svg", folder);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("--svg takes the file"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[--svg FILE]"), std::string::npos) << run.err;
}

}  // namespace
