#pragma once

#include <string>

// Values of command-line options that several programs read the same way.

// A whole decimal number from `low` to `high`, and nothing else (no sign, no
// text after it).
bool readBoundedCount(const std::string& text, long long low, long long high, long long& value);

// "WIDTHxHEIGHT", two counts from 1 to `maxSide`.
bool readFrameSize(const std::string& text, long long maxSide, int& width, int& height);
