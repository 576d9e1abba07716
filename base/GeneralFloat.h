#pragma once

#include <cstddef>

// Room formatGeneral needs: "-1.23457e-38" is the longest text it writes.
constexpr size_t generalFloatMaxChars = 16;

// Writes `value` exactly as printf("%g") prints it (six significant digits,
// trailing zeros dropped, the exponent form below 1e-4 and from 1e6 on; "inf"
// and "nan" with their signs) into `out`, which has room for
// generalFloatMaxChars characters. Returns the end of the text; no
// terminating zero is written.
char* formatGeneral(float value, char* out);
