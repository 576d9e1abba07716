/*
 * Runs image files through Texture::loadImage and compares the held pixels with stored RGBA bytes
 * and with what stb_image decodes. Fixtures lie under TEST_DATA_DIR in a folder per format, split
 * into good, refused and malformed; damaged and oversized files are written to a scratch folder.
 * After a failed load the texture must hold no pixels, whatever it held before. In the sanitizer
 * build, allocation hooks also record the largest single request made during a load. The last
 * tests call the pixel helpers directly with small worked values.
 */
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#include <stb/stb_image.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/BmpReader.h"
#include "assets/Texture.h"
#include "support/TestFiles.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (GCC ships no header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*onAllocation)(const volatile void* pointer, size_t size),
    void (*onRelease)(const volatile void* pointer));
#endif

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector, so a missing fixture shows up as a mismatch
// or an empty input rather than as an error here.
std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string dataPath(const std::string& relative)
{
    return std::string(TEST_DATA_DIR) + "/" + relative;
}

// Copies the pixels so that they compare by value; a texture without pixels gives an empty vector
// instead of a range built on a null pointer.
std::vector<uint8_t> heldPixels(const Texture& texture)
{
    if (!texture.hasPixels())
        return {};
    return std::vector<uint8_t>(texture.pixels.get(), texture.pixels.get() + texture.pixelBytes());
}

// One good fixture. The picture and its expected pixels lie side by side under the same name, such
// as bmp/good/bits4_5x3.bmp and bmp/good/bits4_5x3.rgba.
struct GoodImage {
    const char* format;  // folder and file ending
    const char* name;
    int32_t width;
    int32_t height;
    bool storedBottomUp;  // BMP and lower-left TGA keep the bottom row first
};

// gtest prints a parameter through this operator, so a failing case is reported as "bmp/bits4_5x3"
// and not as raw bytes.
std::ostream& operator<<(std::ostream& out, const GoodImage& image)
{
    return out << image.format << "/" << image.name;
}

std::string goodPath(const GoodImage& image, const char* ending)
{
    return dataPath(std::string(image.format) + "/good/" + image.name + "." + ending);
}

// An entry needs both its picture and its .rgba file on disk. The size in the name is repeated in
// the numbers, and these are what the tests compare.
const GoodImage goodImages[] = {
    {"bmp", "bits4_5x3", 5, 3, true},
    {"bmp", "bits8_clrused0_7x4", 7, 4, true},
    {"bmp", "bits8_clrused20_6x2", 6, 2, true},
    {"bmp", "bits8_header124_5x4", 5, 4, true},
    {"bmp", "bits16_555_5x3", 5, 3, true},
    {"bmp", "bits16_565_4x2", 4, 2, true},
    {"bmp", "bits16_444_3x2", 3, 2, true},
    {"bmp", "bits24_3x2", 3, 2, true},
    {"bmp", "bits24_8x5", 8, 5, true},
    {"bmp", "bits24_imagesize0_5x3", 5, 3, true},
    {"bmp", "bits32_4x3", 4, 3, true},
    {"tga", "bits24_5x3", 5, 3, true},
    {"tga", "bits24_id_5x3", 5, 3, true},
    {"tga", "bits32_4x3", 4, 3, true},
    {"tga", "bits32_id_4x3", 4, 3, true},
    {"png", "palette8_5x4", 5, 4, false},
    {"png", "palette8_trns_5x4", 5, 4, false},
    {"png", "palette4_5x3", 5, 3, false},
    {"png", "gray8_6x3", 6, 3, false},
    {"png", "gray2_7x2", 7, 2, false},
    {"png", "grayalpha8_4x3", 4, 3, false},
    {"png", "rgb8_4x3", 4, 3, false},
    {"png", "rgb8_4x4", 4, 4, false},
    {"png", "rgb8_trns_5x3", 5, 3, false},
    {"png", "rgba8_4x3", 4, 3, false},
};

class GoodImageFile : public ::testing::TestWithParam<GoodImage> {};

// The .rgba bytes follow the row order of the picture file, so for a bottom-up picture they begin
// with the bottom row.
TEST_P(GoodImageFile, DecodesToTheExpectedRgbaRowsInFileOrder)
{
    const GoodImage& image = GetParam();
    Texture texture;
    ASSERT_TRUE(texture.loadImage(goodPath(image, image.format)));
    EXPECT_EQ(texture.width, image.width);
    EXPECT_EQ(texture.height, image.height);
    EXPECT_EQ(heldPixels(texture), fileBytes(goodPath(image, "rgba")));
}

// stb_image returns the top row first whatever the file stores.
TEST_P(GoodImageFile, AgreesWithAnIndependentDecoder)
{
    const GoodImage& image = GetParam();
    Texture texture;
    ASSERT_TRUE(texture.loadImage(goodPath(image, image.format)));
    int width = 0, height = 0, channels = 0;
    // The final 4 makes stb_image return four bytes per pixel whatever the file holds; `channels`
    // receives the file's own count and is not compared.
    stbi_uc* reference = stbi_load(goodPath(image, image.format).c_str(), &width, &height,
                                   &channels, 4);
    ASSERT_NE(reference, nullptr) << stbi_failure_reason();
    // Both sizes must agree before the loop, which uses the reference's width and height to index
    // the texture's pixels.
    ASSERT_EQ(width, texture.width);
    ASSERT_EQ(height, texture.height);
    const size_t rowBytes = size_t(width) * 4;
    for (int row = 0; row < height; ++row) {
        // In a bottom-up picture of height 3, held row 0 is reference row 2 and held row 2 is
        // reference row 0.
        const int referenceRow = image.storedBottomUp ? height - 1 - row : row;
        const std::vector<uint8_t> ours(texture.pixels.get() + row * rowBytes,
                                        texture.pixels.get() + (row + 1) * rowBytes);
        const std::vector<uint8_t> theirs(reference + referenceRow * rowBytes,
                                          reference + (referenceRow + 1) * rowBytes);
        EXPECT_EQ(ours, theirs) << "row " << row;
    }
    stbi_image_free(reference);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoodImageFile, ::testing::ValuesIn(goodImages));

// Full paths of the entries directly inside a data folder, in whatever order the directory
// iterator delivers them. A missing folder throws, which fails the test.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dataPath(folder)))
        files.push_back(entry.path().string());
    return files;
}

// The parameter is a format's folder name, and the tests add the subfolder they need.
class ImageFolder : public ::testing::TestWithParam<const char*> {};

TEST_P(ImageFolder, RefusedKindsFailAndHoldNoPixels)
{
    const std::vector<std::string> files = filesIn(std::string(GetParam()) + "/refused");
    // Without this check an empty folder would let the loop pass without testing anything.
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        Texture texture;
        EXPECT_FALSE(texture.loadImage(file)) << file;
        EXPECT_FALSE(texture.hasPixels()) << file;
    }
}

// The sanitizer build proves that no read or write leaves the reader's buffers.
TEST_P(ImageFolder, MalformedFilesFailOrDecodeWithinTheirBuffers)
{
    const std::vector<std::string> files = filesIn(std::string(GetParam()) + "/malformed");
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        Texture texture;
        // Either outcome is accepted, but it must be consistent: success comes with acceptable
        // sides and pixels, failure with no pixels.
        if (texture.loadImage(file)) {
            EXPECT_TRUE(imageSidesAcceptable(texture.width, texture.height)) << file;
            EXPECT_TRUE(texture.hasPixels()) << file;
        } else {
            EXPECT_FALSE(texture.hasPixels()) << file;
        }
    }
}

// Every good file with bytes overwritten at pseudo-random places, the same
// places on every run.
TEST_P(ImageFolder, DamagedGoodFilesNeverEscapeTheirBuffers)
{
    TempDir scratch;
    // The seed is fixed. The unsigned arithmetic wraps modulo 2^32, and the shift drops the lowest
    // bits, which repeat after short periods in such a generator; results stay below 2^24.
    uint32_t state = 12345;
    auto nextRandom = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    int decoded = 0;
    for (const std::string& file : filesIn(std::string(GetParam()) + "/good")) {
        // The expected pixels share the folder with the pictures and are no input for a reader.
        if (fs::path(file).extension() == ".rgba")
            continue;
        const std::vector<uint8_t> original = fileBytes(file);
        for (int round = 0; round < 40; ++round) {
            // Each round starts from the undamaged bytes, so damage does not add up over the 40
            // rounds.
            std::string damaged(original.begin(), original.end());
            // One to four bytes are overwritten; the places may coincide and a new value may equal
            // the old one.
            const int changes = 1 + int(nextRandom() % 4);
            for (int i = 0; i < changes; ++i)
                damaged[nextRandom() % damaged.size()] = static_cast<char>(nextRandom());
            // Rounds 0, 5, 10 and so on, 8 of the 40, are cut short as well. The new length runs
            // from 0 to one less than the full size, so an empty file is possible.
            if (round % 5 == 0)
                damaged.resize(nextRandom() % damaged.size());
            Texture texture;
            // The ending is kept because loadImage picks the reader by it.
            const std::string path =
                scratch.write("damaged" + fs::path(file).extension().string(), damaged);
            if (texture.loadImage(path)) {
                ++decoded;
                EXPECT_TRUE(texture.hasPixels());
            } else {
                EXPECT_FALSE(texture.hasPixels());
            }
        }
    }
    // Most single-byte changes land in pixel data and still decode.
    EXPECT_GT(decoded, 0);
}

// Three formats times the three tests of the suite give nine runs.
INSTANTIATE_TEST_SUITE_P(Formats, ImageFolder, ::testing::Values("bmp", "tga", "png"));

// Largest single allocation (malloc and new, libpng's included) made while
// `watching` is set. The sanitizer's allocation hooks see them, so only the
// sanitizer build, which the test command makes, can tell.
std::atomic<bool> watching{false};
std::atomic<size_t> largestAllocation{0};

#if defined(__SANITIZE_ADDRESS__)
// Called from inside the allocator, possibly on several threads, so it uses only atomics and
// allocates nothing itself. A failed exchange reloads `seen`: if it was 100, `size` is 300 and
// another thread has just stored 500, the loop ends and 500 stays.
void noteAllocation(const volatile void*, size_t size)
{
    if (!watching)
        return;
    size_t seen = largestAllocation.load();
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
    }
}

// The hooks are installed as a pair; releases do not affect the largest single request.
void noteRelease(const volatile void*) {}

// The static makes repeated calls install the hooks only once. The result tells whether recording
// works at all.
bool watchAllocations()
{
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(&noteAllocation, &noteRelease) != 0;
    return installed;
}
#else
bool watchAllocations()
{
    return false;
}
#endif

// Writes the low `size` bytes of `value`, lowest first: 4097, or 0x1001, in two bytes becomes 0x01
// 0x10. `bytes` must already reach to offset + size.
void putLe(std::string& bytes, size_t offset, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

// Header of an uncompressed bottom-up bitmap; a 4-bit one gets an all-black
// colour table of 16 entries, and the pixel data follows right after.
std::string bitmapHeader(uint32_t width, uint32_t height, int bitCount, uint32_t imageSize)
{
    // The two headers take 14 + 40 = 54 bytes. A 4-bit bitmap adds 16 entries of 4 bytes, which
    // puts its pixel data at 118.
    const size_t table = bitCount == 4 ? 16 * 4 : 0;
    std::string bytes(54 + table, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    // Tells the reader where the pixel data starts, which is right behind the bytes built here: 54
    // or 118.
    putLe(bytes, 10, uint32_t(bytes.size()), 4);
    putLe(bytes, 14, 40, 4);
    putLe(bytes, 18, width, 4);
    putLe(bytes, 22, height, 4);
    putLe(bytes, 26, 1, 2);
    putLe(bytes, 28, uint32_t(bitCount), 2);
    // Fields that are not written stay zero, and for the compression field zero means
    // uncompressed. An image size of 0 is allowed for such a bitmap.
    putLe(bytes, 34, imageSize, 4);
    return bytes;
}

// Header of an uncompressed true-colour TGA without identification field.
std::string targaHeader(uint16_t width, uint16_t height, int depth)
{
    std::string bytes(18, '\0');
    // Type 2 is uncompressed true colour. The zero left in byte 0 says that no identification
    // field follows the header.
    bytes[2] = 2;
    putLe(bytes, 12, width, 2);
    putLe(bytes, 14, height, 2);
    bytes[16] = static_cast<char>(depth);
    return bytes;
}

struct HugeImage {
    const char* what;
    const char* name;     // file name, whose ending picks the reader
    std::string head;     // written bytes; empty: the committed fixture `name`
    uint64_t fileLength;  // with the pixel data the header asks for, as zeros; 0: as written
    bool decodes;
};

// Headers that ask for far more memory than the file's size suggests. The
// BMP and TGA files really hold every byte their headers promise (zeros in
// sparse files, so the disk holds next to nothing), which is what those
// readers check before they allocate.
TEST(LoadImage, HugeDeclaredImagesClaimNoLargeBuffers)
{
    const uint32_t over = 4097;  // 4097 x 4096 is one row past the most pixels taken
    // A row of 4097 four-bit pixels needs 2049 bytes, padded to a multiple of four: 2052. The last
    // bitmap needs only two rows of 8 bytes but claims 16,777,216; it must decode without a buffer
    // of the claimed size.
    const HugeImage cases[] = {
        {"png declaring 16384 x 16384 rgb", "png/malformed/sides_at_limit.png", "", 0, false},
        {"png declaring 4097 x 4096 rgba", "png/malformed/pixels_over_limit.png", "", 0, false},
        {"tga 4097 x 4096 with all its data", "big.tga", targaHeader(over, 4096, 24),
         18 + uint64_t(over) * 4096 * 3, false},
        {"4-bit bmp 4097 x 4096 with all its rows", "big.bmp", bitmapHeader(over, 4096, 4, 0),
         118 + uint64_t(2052) * 4096, false},
        {"2 x 2 bmp whose image size is the rest of a 16 MiB file", "long.bmp",
         bitmapHeader(2, 2, 24, 16u << 20), 54 + (uint64_t(16) << 20), true},
    };
    // The hooks have to be in place before the first load, or its allocations would go unseen.
    const bool probing = watchAllocations();
    TempDir scratch;
    for (const HugeImage& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dataPath(c.name);
        if (!c.head.empty()) {
            path = scratch.write(c.name, c.head);
            // Growing the file fills it with zeros up to the promised length, so a refusal cannot
            // come from missing data.
            fs::resize_file(path, c.fileLength);
        }
        Texture texture;
        // The record restarts for each case, and `watching` is set only around the load, so the
        // test's own strings and files do not count.
        largestAllocation = 0;
        watching = true;
        const bool decoded = texture.loadImage(path);
        watching = false;
        EXPECT_EQ(decoded, c.decodes);
        EXPECT_EQ(texture.hasPixels(), c.decodes);
        if (probing) {
            // The bound is 1 MiB. Four bytes for each of the 16,781,312 pixels of a 4097 x 4096
            // image would be about 64 times that.
            EXPECT_LT(largestAllocation.load(), size_t(1) << 20);
        }
    }
    // Skips only at the end, so the decoding results above are checked in every build.
    if (!probing)
        GTEST_SKIP() << "allocations are only seen in the sanitizer build";
}

TEST(LoadImage, ChoosesTheReaderByTheEndingInAnyCase)
{
    TempDir scratch;
    const std::vector<uint8_t> bytes = fileBytes(dataPath("png/good/rgb8_4x3.png"));
    const std::string png(bytes.begin(), bytes.end());
    // The bare name "png" is accepted too: the last three characters decide, and no dot is needed.
    for (const char* name : {"a.png", "b.PNG", "c.Png", "png"}) {
        Texture texture;
        EXPECT_TRUE(texture.loadImage(scratch.write(name, png))) << name;
        EXPECT_EQ(texture.width, 4) << name;
    }
    // All four files hold a valid PNG, so refusal shows that the content does not choose the
    // reader. "g.pn" ends in ".pn", which matches no format.
    for (const char* name : {"d.jpg", "e.bmp", "f.tga", "g.pn"}) {
        Texture texture;
        EXPECT_FALSE(texture.loadImage(scratch.write(name, png))) << name;
        EXPECT_FALSE(texture.hasPixels()) << name;
    }
    Texture texture;
    // "ng" and the empty name are shorter than an ending of three characters and must fail without
    // a read before the start of the string.
    EXPECT_FALSE(texture.loadImage("ng"));
    EXPECT_FALSE(texture.loadImage(""));
    EXPECT_FALSE(texture.loadImage(scratch.path() + "/missing.bmp"));
}

TEST(LoadImage, FailureDiscardsTheImageHeldBefore)
{
    Texture texture;
    // The first load has to succeed, or there would be no image for the failure to discard.
    ASSERT_TRUE(texture.loadImage(dataPath("bmp/good/bits24_3x2.bmp")));
    ASSERT_TRUE(texture.hasPixels());
    EXPECT_FALSE(texture.loadImage(dataPath("bmp/refused/rle8.bmp")));
    EXPECT_FALSE(texture.hasPixels());
}

TEST(LoadImage, ScriptSeparatorsReachTheFile)
{
    Texture texture;
    // Only the part below the data folder uses backslashes, so the path works only if they are
    // turned into the platform's separators.
    const std::string path = std::string(TEST_DATA_DIR) + "\\tga\\good\\bits24_5x3.tga";
    EXPECT_TRUE(texture.loadImage(path));
}

TEST(LoadImage, BmpAndPngOfOnePictureHoldTheirRowsInOppositeOrder)
{
    Texture bitmap;
    Texture png;
    ASSERT_TRUE(bitmap.loadImage(dataPath("pair/picture.bmp")));
    ASSERT_TRUE(png.loadImage(dataPath("pair/picture.png")));
    ASSERT_EQ(bitmap.pixelBytes(), png.pixelBytes());
    const size_t rowBytes = size_t(bitmap.width) * 4;
    // The picture has two rows, so the comparison is crossed: the bitmap's first row is the PNG's
    // second, and the other way round.
    EXPECT_EQ(std::vector<uint8_t>(bitmap.pixels.get(), bitmap.pixels.get() + rowBytes),
              std::vector<uint8_t>(png.pixels.get() + rowBytes, png.pixels.get() + 2 * rowBytes));
    EXPECT_EQ(std::vector<uint8_t>(bitmap.pixels.get() + rowBytes, bitmap.pixels.get() + 2 * rowBytes),
              std::vector<uint8_t>(png.pixels.get(), png.pixels.get() + rowBytes));
}

TEST(BmpReader, SixteenBitFivesixfiveValuesWidenByBitRepetition)
{
    const ChannelMasks masks{0xF800, 0x07E0, 0x001F};
    struct Case {
        uint32_t value;
        uint8_t rgba[4];
    };
    // 0x0841 holds red 1 and blue 1 in five bits and green 2 in six. Five-bit 1 widens to 1 << 3 |
    // 1 >> 2 = 8, and six-bit 2 to 2 << 2 | 2 >> 4 = 8. The masks name no alpha, so alpha is 255.
    const Case cases[] = {
        {0xFFFF, {255, 255, 255, 255}},
        {0x0841, {8, 8, 8, 255}},
        {0x0000, {0, 0, 0, 255}},
        {0xF800, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        uint8_t out[4] = {};
        decodeMaskedPixel(c.value, masks, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(c.rgba, c.rgba + 4))
            << std::hex << c.value;
    }
}

TEST(BmpReader, ZeroMaskGivesZeroAndBlueIsNotShifted)
{
    uint8_t out[4] = {};
    decodeMaskedPixel(0xFFFF, ChannelMasks{0, 0xFF00, 0x00FF}, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 255);
    // A blue mask above the low bits is taken unshifted: its low 8 bits remain.
    decodeMaskedPixel(0x0F00, ChannelMasks{0x000F, 0x00F0, 0x0F00}, out);
    // Shifted down, the value would be 15 in four bits and widen to 255; the low byte of 0x0F00 is
    // 0.
    EXPECT_EQ(out[2], 0);
}

TEST(BmpReader, ChannelWideningTable)
{
    struct Case {
        uint32_t value;
        int bits;
        uint8_t wide;
    };
    // Below eight bits the pattern repeats until a byte is full: 5 in three bits, 101, gives
    // 10110110 = 182, and 16 in five bits gives 10000100 = 132. From eight bits on, and for a
    // width of 0, the low byte is taken, so 0x123 gives 0x23.
    const Case cases[] = {
        {0, 1, 0},     {1, 1, 255},   {3, 2, 255},  {2, 2, 170},  {5, 3, 182},
        {7, 3, 255},   {9, 4, 153},   {31, 5, 255}, {16, 5, 132}, {63, 6, 255},
        {33, 6, 134},  {127, 7, 255}, {64, 7, 129}, {200, 8, 200}, {0x1FF, 9, 0xFF},
        {0x123, 0, 0x23},
    };
    for (const Case& c : cases)
        EXPECT_EQ(widenChannel(c.value, c.bits), c.wide) << c.value << " with " << c.bits << " bits";
}

TEST(PixelOperations, SwapFillAndExpand)
{
    Texture texture;
    // The size must be set before allocatePixels, which takes no arguments; 2 x 2 pixels at four
    // bytes each make 16 bytes.
    texture.width = 2;
    texture.height = 2;
    ASSERT_TRUE(texture.allocatePixels());
    // Two rows of two 3-byte pixels with two bytes to skip after each row.
    const uint8_t source[] = {1, 2, 3, 4, 5, 6, 99, 99, 7, 8, 9, 10, 11, 12};
    // The source has 6 + 2 + 6 = 14 bytes: the skipped pair after the last row may be absent. With
    // the last argument true, red and blue change places, so 1, 2, 3 becomes 3, 2, 1, 255.
    ASSERT_TRUE(texture.expandRgb(source, sizeof source, 2, true));
    EXPECT_EQ(heldPixels(texture),
              (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}));
    // Swapping again restores the source order, and fillAlpha then replaces each 255 with 7.
    texture.swapRedBlue();
    texture.fillAlpha(7);
    EXPECT_EQ(heldPixels(texture),
              (std::vector<uint8_t>{1, 2, 3, 7, 4, 5, 6, 7, 7, 8, 9, 7, 10, 11, 12, 7}));
    // 13 bytes are one short of the last pixel, so the call must fail instead of reading past the
    // given length.
    EXPECT_FALSE(texture.expandRgb(source, sizeof source - 1, 2, false));
}

}  // namespace
