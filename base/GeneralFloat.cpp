#include "base/GeneralFloat.h"

#include <cstdio>

char* formatGeneral(float value, char* out)
{
    char text[generalFloatMaxChars + 1];
    const int length = std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    for (int i = 0; i < length; ++i)
        *out++ = text[i];
    return out;
}
