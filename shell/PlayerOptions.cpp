/*
 * Turns a command line into PlayerOptions by way of a table that pairs each option name with a
 * small reader function. The parse loop looks an argument up, checks that the calling player takes
 * it, fetches its value where the row asks for one and hands it to the reader, which writes
 * straight into the options or fills in the error. The first refusal ends the parse, and what
 * earlier arguments stored stays stored. Readers see what those before them wrote, so the size,
 * rate and party readers share flags that settle which choice wins. The usage text is written by
 * hand beside the table, not built from it.
 */
#include "shell/PlayerOptions.h"

#include <cmath>
#include <cstdlib>

#include "base/OptionValues.h"
#include "base/ShowDirectory.h"

namespace {

// Only bounds for the numbers: the display and GL have lower limits of their own.
constexpr long long maxDisplaySide = 16384;
constexpr long long maxFrameRate = 1000;
// Compared with the absolute value, so it bounds both signs. The error text of --audio-delay
// spells 2000 out itself and has to change along with it.
constexpr double maxAudioDelayMs = 2000.0;

using Reader = bool (*)(const std::string& value, PlayerOptions& options, std::string& error);

// Keeps the text as given: whether it is a time or a scene name is settled in
// SeekingPlayer::resolveStart, once the show and its order have been read.
bool readStart(const std::string& value, PlayerOptions& options, std::string& error)
{
    // An empty start stands for "not given" in PlayerOptions::seeking(), so it cannot be accepted
    // as a value.
    if (value.empty()) {
        error = "--start needs a time (seconds, or minutes:seconds) or a scene name";
        return false;
    }
    options.start = value;
    return true;
}

bool readShowFolder(const std::string& value, PlayerOptions& options, std::string& error)
{
    // An empty folder already means the working directory, so it is refused rather than silently
    // taken as that. A repeated --show overwrites the one before.
    if (value.empty()) {
        error = showFolderRefusal;
        return false;
    }
    options.showFolder = value;
    return true;
}

bool readSize(const std::string& value, PlayerOptions& options, std::string& error)
{
    if (readFrameSize(value, maxDisplaySide, options.width, options.height)) {
        // Set only once the size has been read; a later --party then leaves the display choice
        // alone.
        options.sizeChosen = true;
        return true;
    }
    error = "--size takes WIDTHxHEIGHT in pixels, 1280x720 for example, not \"" + value + "\"";
    return false;
}

bool readMode(const std::string& value, PlayerOptions& options, std::string& error)
{
    // Assigned either way, not just switched on: in "--party --mode 1024x768" the size clears the
    // desktop mode that --party had set.
    options.desktopMode = value == "desktop";
    // "desktop" never reaches the size reader, so width and height keep their earlier values. It
    // counts as a chosen size all the same.
    if (options.desktopMode ||
        readFrameSize(value, maxDisplaySide, options.width, options.height)) {
        options.sizeChosen = true;
        return true;
    }
    error = "--mode takes WIDTHxHEIGHT in pixels, 1920x1080 for example, or \"desktop\", not \"" +
            value + "\"";
    return false;
}

bool readMaxFps(const std::string& value, PlayerOptions& options, std::string& error)
{
    long long rate = 0;
    // Zero is refused because maxFps uses it for "no cap".
    if (!readBoundedCount(value, 1, maxFrameRate, rate)) {
        error = "--max-fps takes a whole number from 1 to " + std::to_string(maxFrameRate) +
                ", not \"" + value + "\"";
        return false;
    }
    // The narrowing loses nothing, as the rate is at most 1000 here.
    options.maxFps = int(rate);
    // An explicit rate replaces the party's cap: "--party --max-fps 50" ends at 50, just as the
    // reverse order does.
    options.capAtRefresh = false;
    return true;
}

// Milliseconds, whole or with decimals, and below zero for a picture that
// reaches the screen later than the sound reaches the ear.
bool readAudioDelay(const std::string& value, PlayerOptions& options, std::string& error)
{
    char* end = nullptr;
    const double ms = std::strtod(value.c_str(), &end);
    // strtod alone is too generous. The end check refuses "40ms", which stops at the m, and the
    // character check refuses forms strtod would take, such as "1e3", "0x10", "+5" or a leading
    // space. Empty text needs its own test, since its end pointer already stands on the
    // terminator.
    if (value.empty() || *end != '\0' || !std::isfinite(ms) || std::fabs(ms) > maxAudioDelayMs ||
        value.find_first_not_of("-0123456789.") != std::string::npos) {
        error = "--audio-delay takes milliseconds from -2000 to 2000, 40 for example, not \"" +
                value + "\"";
        return false;
    }
    options.audioDelayMs = ms;
    return true;
}

// The member is a template argument, so each flag gets a plain function that fits Reader. With
// `on` false it clears a flag that starts out true, as --no-sound does.
template <bool PlayerOptions::*flag, bool on = true>
bool setFlag(const std::string&, PlayerOptions& options, std::string&)
{
    options.*flag = on;
    return true;
}

// Fills in only the rate and display left open so far; vsync is switched on regardless. After
// "--max-fps 50 --party" the cap stays 50 and capAtRefresh stays false.
bool setPartyDefaults(const std::string&, PlayerOptions& options, std::string&)
{
    options.party = true;
    options.vsync = true;
    if (options.maxFps == 0)
        options.capAtRefresh = true;
    if (!options.sizeChosen)
        options.desktopMode = true;
    return true;
}

// Which players take an option.
enum Players { both, windowedOnly, fullscreenOnly };

// One row of the table. `takesValue` decides whether the parser consumes the following argument; a
// reader without a value is passed an empty string.
struct Option {
    const char* name;
    bool takesValue;
    Players players;
    Reader read;
};

const Option options[] = {
    {"--help", false, both, setFlag<&PlayerOptions::help>},
    {"-h", false, both, setFlag<&PlayerOptions::help>},
    {"--show", true, both, readShowFolder},
    {"--author", false, both, setFlag<&PlayerOptions::author>},
    {"--start", true, both, readStart},
    {"--size", true, windowedOnly, readSize},
    {"--mode", true, fullscreenOnly, readMode},
    {"--vsync", false, both, setFlag<&PlayerOptions::vsync>},
    {"--max-fps", true, both, readMaxFps},
    {"--audio-delay", true, both, readAudioDelay},
    {"--no-sound", false, both, setFlag<&PlayerOptions::sound, false>},
    {"--setup", false, both, setFlag<&PlayerOptions::setup>},
    {"--party", false, both, setPartyDefaults},
};

// Names match whole and in exact case, so "--show=DIR" finds nothing. The pointer leads into the
// constant table and stays valid; null means unknown.
const Option* optionNamed(const std::string& name)
{
    for (const Option& option : options)
        if (name == option.name)
            return &option;
    return nullptr;
}

// For a row of one player the two comparisons must agree: fullscreenOnly with the full-screen
// player gives false == false, so it is taken. This relies on there being just two player kinds.
bool takenBy(const Option& option, PlayerKind kind)
{
    return option.players == both ||
           (option.players == windowedOnly) == (kind == PlayerKind::windowed);
}

}  // namespace

bool parsePlayerArguments(int argc, const char* const argv[], PlayerOptions& options,
                          std::string& error, PlayerKind kind)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const Option* option = optionNamed(name);
        if (!option) {
            error = "unknown argument \"" + name + "\"";
            return false;
        }
        // Checked before the value, so a misplaced --mode names the right option even when nothing
        // follows it. The messages name --size and --mode outright, as they are the only rows tied
        // to one player.
        if (!takenBy(*option, kind)) {
            error = kind == PlayerKind::windowed
                        ? name + " is demo_fullscreen's; demo_windowed takes --size WxH"
                        : name + " is demo_windowed's; demo_fullscreen takes --mode WxH|desktop";
            return false;
        }
        if (option->takesValue && i + 1 == argc) {
            error = name == "--start"
                        ? "--start needs a time (seconds, or minutes:seconds) or a scene name"
                        : name + " needs a value";
            return false;
        }
        // Steps past the value so that the loop does not read it as an option. It may begin with a
        // dash, which "--audio-delay -40" needs.
        const std::string value = option->takesValue ? argv[++i] : "";
        if (!option->read(value, options, error))
            return false;
        // The reader's address identifies --show. "--show DIR --party" therefore counts one
        // option, the same as --party alone.
        if (option->read != readShowFolder)
            ++options.optionsGiven;
    }
    return true;
}

std::string playerUsage(const std::string& program, PlayerKind kind)
{
    const std::string display =
        kind == PlayerKind::windowed
            ? "  --size WxH          a window of that size (800x600 without it)\n"
            : "  --mode WxH|desktop  that display mode, or the display's own mode as it\n"
              "                      is (800x600 without it); a mode the display does not\n"
              "                      offer is refused with the list of those it offers\n";
    const std::string shape = kind == PlayerKind::windowed ? "--size WxH" : "--mode WxH|desktop";
    // The defaults and rates in this text are literals: 800x600 and the party's 60 repeat values
    // in PlayerOptions, so a change there needs one here.
    return "Usage: " + program + " [--show DIR] [" + shape + "] [--vsync]\n"
           "       [--max-fps N] [--audio-delay MS] [--no-sound] [--setup] [--party]\n"
           "       [--author] [--start TIME|SCENE] [--help]\n"
           "\n"
           "Plays the show in the working directory, or in DIR with --show\n"
           "(data\\globals.ksc and the files it names). Keys: Return next scene, Escape\n"
           "quit, 1 to 9 run the current scene's sync lists 0 to 8, F1 full screen, F2\n"
           "add tmpscene.ksc to the current scene.\n"
           "\n"
           "  --show DIR          the show in the folder DIR, read as from the working\n"
           "                      directory (the last --show counts)\n" +
           display +
           "                      The show's 4:3 picture is drawn as large as fits,\n"
           "                      centred, with black bars\n"
           "  --vsync             ask the driver to wait for the display's refresh (with\n"
           "                      --author the player says whether the driver does)\n"
           "  --max-fps N         at most N frames a second, sleeping between them\n"
           "  --audio-delay MS    show each sync MS milliseconds later than it is heard\n"
           "                      from the sound output (speakers or a projector that\n"
           "                      lag); below zero for a picture that lags\n"
           "  --no-sound          the music is not heard; it still drives the show\n"
           "  --setup             a set-up screen first: display mode, window or full\n"
           "                      screen, vsync, sound, audio delay for this run;\n"
           "                      Up/Down pick a row, Left/Right change it, Return\n"
           "                      starts the show, Escape quits\n"
           "  --party             the party defaults: the display's own mode, vsync and\n"
           "                      at most its refresh rate in frames a second (60 where\n"
           "                      the display does not give it); given alone, on a\n"
           "                      display of several modes, the set-up screen first\n"
           "  --start TIME|SCENE  start at a time of the show (seconds, like 95 or 95.5,\n"
           "                      or minutes:seconds, like 1:35) or at the start of the\n"
           "                      named scene of the order. The show is stepped there\n"
           "                      frame by frame (30 a second, as a capture) without\n"
           "                      drawing, and the music moved there; a time past the\n"
           "                      end starts at the end\n"
           "  --author            authoring mode: a display of time, scene and syncs with\n"
           "                      the timeline across the bottom, keys to pause and seek,\n"
           "                      and every file of the show read again when it changes\n"
           "                      on disk, at the same time of the show:\n"
           "      Space       pause / play          .           one frame on, paused\n"
           "      Left/Right  back / on 1 second    Down/Up     back / on a pattern\n"
           "      Page Up     previous scene        Page Down   next scene\n"
           "      Backspace   start of this scene   Home        start of the show\n"
           "      [ / ]       loop start / end      L           loop on / off\n"
           "      H           display on / off\n"
           "  --help              this text\n"
           "\n"
           "Without options the show plays from its start and its music drives it, each\n"
           "sync shown when its sound is heard.\n";
}
