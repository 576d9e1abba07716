/*
 * Checks the bounds rules of two readers: ImageFile on a ten-byte scratch file and ByteReader on a
 * short array. Range questions run as a parameterised table; the other tests are sequences in
 * which each call starts at the position left by earlier ones. An exact read that would pass the
 * end must fail instead of handing out part of the data.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "assets/ImageFile.h"
#include "base/ByteReader.h"
#include "support/TestFiles.h"

namespace {

struct HoldsCase {
    uint64_t offset;
    uint64_t count;
    bool holds;
};

class ImageFileHolds : public ::testing::TestWithParam<HoldsCase> {};

TEST_P(ImageFileHolds, ChecksRangesAgainstTheFileLengthWithoutOverflow)
{
    TempDir scratch;
    ImageFile file(scratch.write("ten.bin", "0123456789"));
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.length(), 10u);
    EXPECT_EQ(file.holds(GetParam().offset, GetParam().count), GetParam().holds);
}

// An offset equal to the length is valid for zero bytes. 1 + UINT64_MAX wraps to 0, so comparing
// the plain sum with the length would accept it.
INSTANTIATE_TEST_SUITE_P(Ranges, ImageFileHolds, ::testing::Values(
    HoldsCase{0, 10, true}, HoldsCase{0, 11, false}, HoldsCase{10, 0, true},
    HoldsCase{11, 0, false}, HoldsCase{9, 1, true}, HoldsCase{9, 2, false},
    HoldsCase{1, UINT64_MAX, false}, HoldsCase{UINT64_MAX, 1, false}));

TEST(ImageFile, ReadsExactlyOrFails)
{
    TempDir scratch;
    ImageFile file(scratch.write("ten.bin", "0123456789"));
    char buffer[8] = {};
    ASSERT_TRUE(file.seek(6));
    EXPECT_FALSE(file.read(buffer, 5));
    // Seeks again so that the result does not depend on where the failed read left the position.
    ASSERT_TRUE(file.seek(6));
    EXPECT_TRUE(file.read(buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_FALSE(file.seek(11));
    EXPECT_EQ(file.readSome(buffer, sizeof buffer), 0u);
}

TEST(ImageFile, MissingFileIsNotOpenAndReadsNothing)
{
    ImageFile file("no\\such\\file.bmp");
    char buffer[4];
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.read(buffer, 1));
    EXPECT_EQ(file.readSome(buffer, 4), 0u);
}

TEST(ByteReader, ReadsLittleEndianAndClearsOkPastTheEnd)
{
    const uint8_t bytes[] = {0x42, 0x4D, 0x01, 0x02, 0x03, 0x04, 0xFF};
    ByteReader in(bytes, sizeof bytes);
    EXPECT_EQ(in.u16le(), 0x4D42);
    EXPECT_EQ(in.u32le(), 0x04030201u);
    EXPECT_TRUE(in.ok);
    EXPECT_EQ(in.u16le(), 0);  // one byte left: not enough
    EXPECT_FALSE(in.ok);
    in.seek(6);
    EXPECT_EQ(in.get8(), 0xFF);
    EXPECT_FALSE(in.ok);  // stays cleared
    ByteReader again(bytes, sizeof bytes);
    // The array has seven bytes, so 7 is the end and 8 lies beyond it.
    again.seek(8);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.take(1), nullptr);
}

}  // namespace
