#pragma once

#include <string>
#include <vector>

// True when "--help" (or "-h") stands anywhere among a tool's arguments: the
// tools then print their usage and do nothing else, whatever came with it.
inline bool asksForHelp(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}
