#pragma once

#include <string>

// A time of the show as authors write it on a command line: seconds ("95",
// "95.5", or with an "s": "95.5s") or minutes and seconds ("1:35", "1:35.5").
// False for anything else, leaving `seconds` as it was.
bool readShowTime(const std::string& text, double& seconds);

// Whether `text` says by its form that it is a time, not a plain count: it
// holds a colon or ends with "s". A program that reads a bare number as a
// frame takes only these as times.
bool looksLikeTime(const std::string& text);
