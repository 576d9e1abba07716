#pragma once

#include <cstddef>

// Room formatGeneral needs: "-1.23457e-38" is the longest text it writes, but
// it may scribble past the end of the text up to this many characters.
constexpr size_t generalFloatMaxChars = 16;

// Writes `value` exactly as glibc's printf("%g", (double)value) prints it:
// six significant digits rounded to nearest (ties to even) from the exact
// binary value, trailing zeros and a trailing point dropped, the exponent form
// ("1e+06", "1.5e-07") below 1e-4 and from 1e6 on, "-0" for negative zero,
// "inf", "-inf", "nan" and "-nan". `out` must have room for
// generalFloatMaxChars characters; characters past the returned end may be
// overwritten. Returns the end of the text; no terminating zero is written.
// It is several times faster than snprintf, for debug output written every
// frame.
char* formatGeneral(float value, char* out);
