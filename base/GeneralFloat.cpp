#include "base/GeneralFloat.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// A float is m × 2^e with a 24-bit m. Its six significant digits are
// round(m × 2^e × 10^s) for the s that brings the value into
// [100000, 1000000). That product is taken in fixed point, with 40 bits below
// the units, from a 64-bit table of powers of ten; it is less than two units
// of its last bit below the exact value and less than one above, so the
// rounding is decided exactly unless the result lies within two such units
// of a half. Those cases are handed to printf itself: about one float in a
// thousand, nearly all exact ties of 1000 and more such as 1234.125 or
// 1000005; of the 200 million floats of size 0.001 to 4, 338.

namespace {

__extension__ typedef unsigned __int128 Product;

// 10^s for s = -33..50 (every scale a float needs) as 64-bit numbers:
// tenPowers[s + 33] × 2^(floorLog2OfTenPower(s) − 63), rounded to nearest.
// From 10^0 to 10^27 they are exact.
constexpr int lowestTenPower = -33;
constexpr uint64_t tenPowers[] = {
    0xa6274bbdd0fadd62u, 0xcfb11ead453994bau, 0x81ceb32c4b43fcf5u,
    0xa2425ff75e14fc32u, 0xcad2f7f5359a3b3eu, 0xfd87b5f28300ca0eu,
    0x9e74d1b791e07e48u, 0xc612062576589ddbu, 0xf79687aed3eec551u,
    0x9abe14cd44753b53u, 0xc16d9a0095928a27u, 0xf1c90080baf72cb1u,
    0x971da05074da7befu, 0xbce5086492111aebu, 0xec1e4a7db69561a5u,
    0x9392ee8e921d5d07u, 0xb877aa3236a4b449u, 0xe69594bec44de15bu,
    0x901d7cf73ab0acd9u, 0xb424dc35095cd80fu, 0xe12e13424bb40e13u,
    0x8cbccc096f5088ccu, 0xafebff0bcb24aaffu, 0xdbe6fecebdedd5bfu,
    0x89705f4136b4a597u, 0xabcc77118461cefdu, 0xd6bf94d5e57a42bcu,
    0x8637bd05af6c69b6u, 0xa7c5ac471b478423u, 0xd1b71758e219652cu,
    0x83126e978d4fdf3bu, 0xa3d70a3d70a3d70au, 0xcccccccccccccccdu,
    0x8000000000000000u, 0xa000000000000000u, 0xc800000000000000u,
    0xfa00000000000000u, 0x9c40000000000000u, 0xc350000000000000u,
    0xf424000000000000u, 0x9896800000000000u, 0xbebc200000000000u,
    0xee6b280000000000u, 0x9502f90000000000u, 0xba43b74000000000u,
    0xe8d4a51000000000u, 0x9184e72a00000000u, 0xb5e620f480000000u,
    0xe35fa931a0000000u, 0x8e1bc9bf04000000u, 0xb1a2bc2ec5000000u,
    0xde0b6b3a76400000u, 0x8ac7230489e80000u, 0xad78ebc5ac620000u,
    0xd8d726b7177a8000u, 0x878678326eac9000u, 0xa968163f0a57b400u,
    0xd3c21bcecceda100u, 0x84595161401484a0u, 0xa56fa5b99019a5c8u,
    0xcecb8f27f4200f3au, 0x813f3978f8940984u, 0xa18f07d736b90be5u,
    0xc9f2c9cd04674edfu, 0xfc6f7c4045812296u, 0x9dc5ada82b70b59eu,
    0xc5371912364ce305u, 0xf684df56c3e01bc7u, 0x9a130b963a6c115cu,
    0xc097ce7bc90715b3u, 0xf0bdc21abb48db20u, 0x96769950b50d88f4u,
    0xbc143fa4e250eb31u, 0xeb194f8e1ae525fdu, 0x92efd1b8d0cf37beu,
    0xb7abc627050305aeu, 0xe596b7b0c643c719u, 0x8f7e32ce7bea5c70u,
    0xb35dbf821ae4f38cu, 0xe0352f62a19e306fu, 0x8c213d9da502de45u,
    0xaf298d050e4395d7u, 0xdaf3f04651d47b4cu, 0x88d8762bf324cd10u,
};

// floor(b × log10 2), exact for -149 <= b <= 127 (and well beyond).
int floorLog10OfTwoPower(int b) { return (b * 78913) >> 18; }

// floor(s × log2 10), exact for -33 <= s <= 50 (and well beyond).
int floorLog2OfTenPower(int s) { return (s * 1741647) >> 19; }

constexpr int fractionBits = 40;
constexpr uint64_t unit = uint64_t(1) << fractionBits;

// m × 2^e × 10^s with fractionBits bits below the units, for m < 2^24 with
// its bit 23 set. The shift is at least 23 wherever the result stays below
// 10^7 units, so the table's error (half a unit of its last bit times m)
// moves the result by less than one unit of its last bit either way; with the
// cut-off bits it ends less than two units below the exact value and less
// than one above.
uint64_t scaledFixed(uint32_t m, int e, int s)
{
    const Product product = Product(m) * tenPowers[s - lowestTenPower];
    const int shift = 63 - floorLog2OfTenPower(s) - e - fractionBits;
    return uint64_t(product >> shift);
}

const char digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void writePair(char* out, uint32_t pair) { std::memcpy(out, digitPairs + 2 * pair, 2); }

char* formatWithPrintf(float value, char* out)
{
    char text[generalFloatMaxChars + 1];
    const int length = std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    std::memcpy(out, text, size_t(length));
    return out + length;
}

// Drops the zeros after the point, then the point if nothing follows it.
char* dropTrailingZeros(char* end)
{
    while (end[-1] == '0')
        --end;
    return end[-1] == '.' ? end - 1 : end;
}

// "inf" or "nan", from the fraction bits of an all-ones exponent.
char* writeNotFinite(char* out, uint32_t fraction)
{
    std::memcpy(out, fraction ? "nan" : "inf", 3);
    return out + 3;
}

// A finite non-zero float as m × 2^e, with bit 23 of m set.
struct Binary {
    uint32_t m;
    int e;
};

Binary normalised(uint32_t biasedExponent, uint32_t fraction)
{
    if (biasedExponent != 0)
        return {fraction | 0x800000, int(biasedExponent) - 150};
    // A subnormal: shift its bits up to where a normal float has them.
    const int shift = __builtin_clz(fraction) - 8;
    return {fraction << shift, -149 - shift};
}

// Six significant digits, 100000 to 999999, and the decimal exponent of the
// first: the value is digits × 10^(exponent − 5).
struct SixDigits {
    uint32_t digits;
    int exponent;
};

// Rounds to six digits, to nearest; false when the result lies too close to
// a half for the fixed-point product to decide it.
bool roundToSixDigits(Binary value, SixDigits& result)
{
    // The value lies in [2^(e+23), 2^(e+24)), so its decimal exponent is this
    // or the next one up.
    int exponent = floorLog10OfTwoPower(value.e + 23);
    uint64_t scaled = scaledFixed(value.m, value.e, 5 - exponent);
    if (scaled >= 1000000 * unit) {
        // Seven digits before the point: one more digit goes below it. The
        // cut-off bit keeps the result within the same bounds as before.
        scaled /= 10;
        ++exponent;
    }
    const uint64_t rounded = scaled + unit / 2;
    const uint64_t belowUnits = rounded & (unit - 1);
    if (belowUnits < 2 || belowUnits > unit - 2)
        return false;
    uint32_t digits = uint32_t(rounded >> fractionBits);
    if (digits == 1000000) {  // 999999.5 and the like round up to a new power of ten
        digits = 100000;
        ++exponent;
    }
    result = {digits, exponent};
    return true;
}

// From 1 to below 10^6: exponent + 1 digits before the point (at most 16
// characters written).
char* writeWithoutExponent(char* out, const char* digitText, int exponent)
{
    std::memcpy(out, digitText, 8);
    std::memcpy(out + exponent + 2, digitText + exponent + 1, 8);
    out[exponent + 1] = '.';
    return dropTrailingZeros(out + 7);
}

// From 10^-4 to below 1: "0." and -exponent - 1 zeros before the digits.
char* writeBelowOne(char* out, const char* digitText, int exponent)
{
    std::memcpy(out, "0.000000", 8);
    std::memcpy(out + 1 - exponent, digitText, 8);
    return dropTrailingZeros(out + 7 - exponent);
}

// One digit, the point and the rest, then "e", the sign and at least two
// exponent digits.
char* writeWithExponent(char* out, const char* digitText, int exponent)
{
    out[0] = digitText[0];
    out[1] = '.';
    std::memcpy(out + 2, digitText + 1, 8);
    out = dropTrailingZeros(out + 7);
    out[0] = 'e';
    out[1] = exponent < 0 ? '-' : '+';
    writePair(out + 2, uint32_t(exponent < 0 ? -exponent : exponent));
    return out + 4;
}

char* writeSixDigits(char* out, SixDigits value)
{
    // The six digits, with room behind them for the moves of the writers.
    char digitText[16] = {};
    writePair(digitText, value.digits / 10000);
    writePair(digitText + 2, value.digits / 100 % 100);
    writePair(digitText + 4, value.digits % 100);
    if (value.exponent >= 0 && value.exponent < 6)
        return writeWithoutExponent(out, digitText, value.exponent);
    if (value.exponent < 0 && value.exponent >= -4)
        return writeBelowOne(out, digitText, value.exponent);
    return writeWithExponent(out, digitText, value.exponent);
}

}  // namespace

char* formatGeneral(float value, char* out)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char* const start = out;
    if (bits >> 31)
        *out++ = '-';
    const uint32_t biasedExponent = (bits >> 23) & 0xff;
    const uint32_t fraction = bits & 0x7fffff;
    if (biasedExponent == 0xff)
        return writeNotFinite(out, fraction);
    if (biasedExponent == 0 && fraction == 0) {
        *out = '0';
        return out + 1;
    }
    SixDigits digits;
    if (!roundToSixDigits(normalised(biasedExponent, fraction), digits))
        return formatWithPrintf(value, start);
    return writeSixDigits(out, digits);
}
