#pragma once

#include <cstdint>
#include <vector>

// How long an XM, IT, MPTM or S3M file says it is: where the last of its
// patterns and samples that its headers place ends (compressed samples, whose
// length the headers do not give, left out). 0 for other bytes. The library
// plays many modules cut short without a word, their missing patterns and
// samples silent; a length past the bytes' end tells an author the file was
// cut, say by a save that has not finished.
uint64_t moduleLengthFromHeaders(const std::vector<uint8_t>& bytes);
