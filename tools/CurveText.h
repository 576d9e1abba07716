#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/CurvePath.h"

// The text form of a curve file, for authors who edit paths by hand:
//
//   # comments run from "#" to the end of the line; blank lines are skipped
//   4                       the segment count, 0 to 63
//   0 2 20  -1 -0.333 1.67  1 0.333 -1.67
//   ...                     one line per key 0 .. segment count: point,
//                           in-handle and out-handle, nine numbers
//
// Numbers are written with nine significant digits, so every 32-bit float
// reads back as the same float and text made from a file converts back to the
// same bytes (keys past the last one and the unused bytes are zero).

// The most text a curve is read from: a count and 64 key lines of nine
// numbers take a few kilobytes, even with generous comments.
constexpr size_t maxCurveTextBytes = size_t(1) << 20;

// The text of a path: its segment count held to 0..63 as the player
// evaluates it, and keys 0 to that count. `note` lines go first, as comments.
std::string curveToText(const CurvePath& path, const std::string& note = std::string());

// Reads the text form into `path` (keys not given stay zero). On bad text,
// or text longer than maxCurveTextBytes, returns false and sets `error` to
// "NAME:LINE: what is wrong", where NAME is `fileName` as given.
bool curveFromText(const std::string& text, const std::string& fileName, CurvePath& path,
                   std::string& error);

// A whole word as a 32-bit float, as the text form reads numbers: decimal
// digits, sign, point and exponent. False for anything else ("nan", "inf"
// and hex floats among them) and for a number beyond the float range.
bool parseCurveNumber(const std::string& word, float& value);

// A word of the input as error messages show it: bytes that are not
// printable ASCII as \xNN (a binary file given by mistake holds any byte),
// and cut with "..." past about 40 characters.
std::string wordForMessage(const std::string& word);

// The 2564 bytes of a curve file for `path`, with the unused bytes zero.
std::string curveFileBytes(const CurvePath& path);
