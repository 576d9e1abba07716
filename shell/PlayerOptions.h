#pragma once

#include <string>

// The player's options. Without any it plays the show exactly as it always
// has; --start and --author make it a seeking player, whose time is counted
// by the show's own clock and whose sync values come from the show's
// timeline, so that it can start anywhere and jump about.
struct PlayerOptions {
    bool author = false;  // authoring mode: keys to pause and seek, display, live reload
    std::string start;    // where to start: a time or a scene name; empty for the start
    bool help = false;

    bool seeking() const { return author || !start.empty(); }
};

// Reads the command line; false, with what is wrong in `error`, for an
// unknown option or a missing value.
bool parsePlayerArguments(int argc, const char* const argv[], PlayerOptions& options,
                          std::string& error);
// The --help text of `program`.
std::string playerUsage(const std::string& program);
