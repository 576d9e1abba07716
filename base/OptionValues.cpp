/*
 * Parses option text strictly, a frame size being split at its first "x" into two bounded counts.
 */
#include "base/OptionValues.h"

#include <cstdlib>

bool readBoundedCount(const std::string& text, long long low, long long high, long long& value)
{
    // Eighteen digits always fit a long long, so the conversion below cannot overflow.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 18)
        return false;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return value >= low && value <= high;
}

bool readFrameSize(const std::string& text, long long maxSide, int& width, int& height)
{
    const size_t by = text.find('x');
    long long across = 0, down = 0;
    // "1x2x3" fails here: its second part, "2x3", is not all digits.
    if (by == std::string::npos || !readBoundedCount(text.substr(0, by), 1, maxSide, across) ||
        !readBoundedCount(text.substr(by + 1), 1, maxSide, down))
        return false;
    width = int(across);
    height = int(down);
    return true;
}
