#include "base/ShowTime.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Up to twelve characters of digits with at most one point, and at least one
// digit: nothing strtod would read differently (signs, exponents, "inf").
bool isPlainDecimal(const std::string& text)
{
    return !text.empty() && text.size() <= 12 &&
           text.find_first_not_of("0123456789.") == std::string::npos &&
           std::count(text.begin(), text.end(), '.') <= 1 && text != ".";
}

// A minute count and the seconds within it: under 60, at most two whole digits.
bool readMinutes(const std::string& minutesText, const std::string& secondsText, double& minutes)
{
    const size_t wholeDigits = std::min(secondsText.find('.'), secondsText.size());
    if (minutesText.empty() || minutesText.find_first_not_of("0123456789") != std::string::npos ||
        minutesText.size() > 6 || wholeDigits > 2 || std::atof(secondsText.c_str()) >= 60.0)
        return false;
    minutes = std::atof(minutesText.c_str());
    return true;
}

}  // namespace

bool readShowTime(const std::string& text, double& seconds)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        const bool unit = !text.empty() && text.back() == 's';
        const std::string number = unit ? text.substr(0, text.size() - 1) : text;
        if (!isPlainDecimal(number))
            return false;
        seconds = std::atof(number.c_str());
        return true;
    }
    const std::string secondsText = text.substr(colon + 1);
    double minutes = 0.0;
    if (!isPlainDecimal(secondsText) || !readMinutes(text.substr(0, colon), secondsText, minutes))
        return false;
    seconds = minutes * 60.0 + std::atof(secondsText.c_str());
    return true;
}

bool looksLikeTime(const std::string& text)
{
    return text.find(':') != std::string::npos || (!text.empty() && text.back() == 's');
}
