// PNG writer through libpng, for frames read back from the frame buffer.
#include "assets/PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

// Everything one write holds, so that an error return from inside libpng can
// free it. Lives in the caller's frame, not in the frame that calls setjmp.
struct PngWrite {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
};

// Errors return to the writer's setjmp point without printing anything.
void returnOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void freeWrite(PngWrite& write)
{
    if (write.png)
        png_destroy_write_struct(&write.png, write.info ? &write.info : nullptr);
    write.png = nullptr;
    write.info = nullptr;
}

// True when the whole file reached the disk.
bool closeFile(PngWrite& write)
{
    const bool flushed = std::fflush(write.file) == 0 && !std::ferror(write.file);
    const bool closed = std::fclose(write.file) == 0;
    write.file = nullptr;
    return flushed && closed;
}

// PNG stores the top row first; the frame buffer gives the bottom row first.
void pointAtRowsTopFirst(PngWrite& write, const RgbFrame& frame)
{
    const size_t rowBytes = size_t(frame.width) * 3;
    write.rows.resize(frame.height);
    for (int y = 0; y < frame.height; ++y)
        write.rows[y] = const_cast<png_bytep>(frame.pixels + rowBytes * (frame.height - 1 - y));
}

// libpng's part of the write; false when libpng gave up. Kept apart from
// anything with a destructor, as an error leaves it through longjmp.
bool encode(PngWrite& write, const RgbFrame& frame, int compressionLevel)
{
    if (setjmp(png_jmpbuf(write.png)))
        return false;
    png_init_io(write.png, write.file);
    png_set_compression_level(write.png, compressionLevel);
    // The "up" filter alone: on rendered frames it compresses as well as
    // letting libpng pick a filter for every row, at half the cost.
    png_set_filter(write.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(write.png, write.info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_rows(write.png, write.info, write.rows.data());
    png_write_png(write.png, write.info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

}  // namespace

bool writeRgbPng(const std::string& path, const RgbFrame& frame, int compressionLevel)
{
    if (frame.width <= 0 || frame.height <= 0)
        return false;
    PngWrite write;
    write.file = std::fopen(path.c_str(), "wb");
    if (!write.file)
        return false;
    write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &returnOnError, nullptr);
    if (write.png)
        write.info = png_create_info_struct(write.png);
    pointAtRowsTopFirst(write, frame);
    const bool encoded = write.info && encode(write, frame, compressionLevel);
    freeWrite(write);
    const bool closed = closeFile(write);
    if (encoded && closed)
        return true;
    std::remove(path.c_str());
    return false;
}
