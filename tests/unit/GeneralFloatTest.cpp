#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "base/GeneralFloat.h"

namespace {

float fromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string formatted(float value)
{
    char text[generalFloatMaxChars];
    return std::string(text, formatGeneral(value, text));
}

std::string printed(float value)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return std::string(text, size_t(length));
}

struct PrintCase {
    float value;
    const char* text;  // what printf("%g") prints, to keep the table readable
};

// Names the case by its bits: several cases print the same text.
std::ostream& operator<<(std::ostream& stream, const PrintCase& printCase)
{
    uint32_t bits;
    std::memcpy(&bits, &printCase.value, sizeof bits);
    char name[16];
    std::snprintf(name, sizeof name, "0x%08x", bits);
    return stream << name;
}

class FormatGeneral : public ::testing::TestWithParam<PrintCase> {};

TEST_P(FormatGeneral, WritesWhatPrintfPrints)
{
    EXPECT_EQ(printed(GetParam().value), GetParam().text);
    EXPECT_EQ(formatted(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, FormatGeneral, ::testing::Values(
    PrintCase{0.0f, "0"},
    PrintCase{-0.0f, "-0"},
    PrintCase{1.0f, "1"},
    PrintCase{-3.0f, "-3"},
    PrintCase{0.5f, "0.5"},
    PrintCase{-0.123456789f, "-0.123457"},
    PrintCase{2.75f, "2.75"},
    PrintCase{-2.999999f, "-3"},
    PrintCase{123456.0f, "123456"},
    PrintCase{12345.678f, "12345.7"},
    PrintCase{0.1f, "0.1"},
    PrintCase{1e-5f, "1e-05"},
    PrintCase{-1.5e-7f, "-1.5e-07"},
    PrintCase{3.0e-12f, "3e-12"},
    PrintCase{16777216.0f, "1.67772e+07"},
    PrintCase{1e10f, "1e+10"},
    // Rounding up to a new power of ten changes the form.
    PrintCase{999999.5f, "1e+06"},
    PrintCase{9.999996e-05f, "0.0001"},
    PrintCase{9.999995e-05f, "9.99999e-05"},  // the float lies below the half
    PrintCase{99999.96f, "100000"},
    PrintCase{-9.999996f, "-10"},
    // Exact halfway cases go to the even digit.
    PrintCase{1000005.0f, "1e+06"},
    PrintCase{1000015.0f, "1.00002e+06"},
    PrintCase{1234.125f, "1234.12"},
    PrintCase{1234.375f, "1234.38"},
    PrintCase{-2.5f, "-2.5"},
    // The exponent boundaries from both sides.
    PrintCase{1e-4f, "0.0001"},
    PrintCase{fromBits(0x38d1b716), "0.0001"},       // 1e-4f less 1 ulp
    PrintCase{fromBits(0x38d1b718), "0.0001"},       // 1e-4f plus 1 ulp
    PrintCase{9.99999e-05f, "9.99999e-05"},
    PrintCase{1e6f, "1e+06"},
    PrintCase{999999.0f, "999999"},
    PrintCase{fromBits(0x497423ff), "1e+06"},        // 1e6f less 1 ulp
    PrintCase{fromBits(0x49742401), "1e+06"},        // 1e6f plus 1 ulp
    PrintCase{1000010.0f, "1.00001e+06"},
    // Extremes: subnormals, the smallest normal, the largest float.
    PrintCase{fromBits(0x00000001), "1.4013e-45"},
    PrintCase{fromBits(0x80000003), "-4.2039e-45"},
    PrintCase{fromBits(0x007fffff), "1.17549e-38"},
    PrintCase{fromBits(0x00800000), "1.17549e-38"},
    PrintCase{fromBits(0x7f7fffff), "3.40282e+38"},
    PrintCase{fromBits(0xff7fffff), "-3.40282e+38"},
    // Infinities and not-a-numbers with either sign.
    PrintCase{fromBits(0x7f800000), "inf"},
    PrintCase{fromBits(0xff800000), "-inf"},
    PrintCase{fromBits(0x7fc00000), "nan"},
    PrintCase{fromBits(0xffc00001), "-nan"}));

TEST(FormatGeneral, MatchesPrintfOnRandomBitPatterns)
{
    std::mt19937 random(20261215);
    int mismatches = 0;
    for (int i = 0; i < 100000; ++i) {
        const float value = fromBits(uint32_t(random()));
        if (formatted(value) != printed(value) && ++mismatches <= 5)
            ADD_FAILURE() << "got " << formatted(value) << ", printf prints " << printed(value);
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
