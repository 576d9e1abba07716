#!/usr/bin/env python3
"""Writes the image fixtures of the reader tests into tests/data/.

For every format there are three folders:
  good/     files the readers decode; next to each NAME.EXT lies NAME.rgba,
            the RGBA pixels the reader must produce, rows in file order;
  refused/  well-formed files of kinds the readers do not take;
  malformed/ damaged or hostile files: they must fail, or decode without
            touching memory the reader does not own.

Only the standard library is used; every byte is written here, so the
expected pixels do not come from any decoder. An optional argument names
another folder to write into (the tests compare such a run with the
committed files).
"""

import os
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_good(fmt, name, data, rgba_rows):
    folder = os.path.join(ROOT, fmt, "good")
    write(os.path.join(folder, name + "." + fmt), data)
    write(os.path.join(folder, name + ".rgba"), b"".join(bytes(p) for row in rgba_rows for p in row))


def pattern(x, y):
    """A distinct opaque colour for every position."""
    return ((x * 37 + y * 11) & 255, (x * 5 + y * 71 + 40) & 255, (x * 23 + y * 3 + 90) & 255)


# ---------------------------------------------------------------- BMP ------

def bmp_file(width, height, bit_count, rows, palette=None, colours_used=0, compression=0,
             masks=None, header_size=40, image_size=None, pixel_offset=None):
    """rows: packed bytes of each file row (bottom row first), unpadded."""
    row_size = ((width * bit_count + 31) // 8) & ~3
    data = b"".join(r + b"\0" * (row_size - len(r)) for r in rows)
    if image_size is None:
        image_size = len(data)
    info = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bit_count, compression,
                       image_size, 2835, 2835, colours_used, 0)
    if masks is not None:
        info += struct.pack("<III", *masks)
    info = info.ljust(header_size, b"\0") if header_size > len(info) else info
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in (palette or []))
    offset = 14 + len(info) + len(table) if pixel_offset is None else pixel_offset
    header = struct.pack("<HIHHI", 0x4D42, offset + len(data), 0, 0, offset)
    return header + info + table + data


def palette_of(count, seed):
    return [((i * 53 + seed) & 255, (i * 97 + seed * 3) & 255, (255 - i * 29 - seed) & 255)
            for i in range(count)]


def indexed_rows(width, height, count, offset=0):
    return [[(x * 3 + y * 5 + offset) % count for x in range(width)] for y in range(height)]


def pack_nibbles(indices):
    padded = indices + [0] * (len(indices) % 2)
    return bytes((padded[i] << 4) | padded[i + 1] for i in range(0, len(padded), 2))


def expected_from_palette(index_rows, palette):
    return [[palette[i] + (255,) for i in row] for row in index_rows]


def widen(v, k):
    if k == 1:
        return 0 if v == 0 else 255
    if k == 2:
        return v * 85
    if k == 3:
        return ((v << 5) | (v << 2) | (v >> 1)) & 255
    if k == 4:
        return v * 17
    if k == 5:
        return ((v << 3) | (v >> 2)) & 255
    if k == 6:
        return ((v << 2) | (v >> 4)) & 255
    if k == 7:
        return ((v << 1) | (v >> 6)) & 255
    return v & 255


def split16(value, masks):
    out = []
    for i, mask in enumerate(masks):
        shift = (mask & -mask).bit_length() - 1 if i < 2 else 0
        out.append(widen((value & mask) >> shift, bin(mask).count("1")))
    return tuple(out) + (255,)


def make_bmp():
    # 4 bits, 5 wide: pixels 0, 2, 4 from high nibbles; colours-used 0 means 16.
    pal = palette_of(16, 7)
    idx = indexed_rows(5, 3, 16)
    write_good("bmp", "bits4_5x3", bmp_file(5, 3, 4, [pack_nibbles(r) for r in idx], pal),
               expected_from_palette(idx, pal))

    # 8 bits with colours-used 0: the full 256-entry table, indices above 200.
    pal = palette_of(256, 1)
    idx = indexed_rows(7, 4, 56, offset=200)
    write_good("bmp", "bits8_clrused0_7x4", bmp_file(7, 4, 8, [bytes(r) for r in idx], pal),
               expected_from_palette(idx, pal))

    # 8 bits with a short table of 20 colours.
    pal = palette_of(20, 99)
    idx = indexed_rows(6, 2, 20)
    write_good("bmp", "bits8_clrused20_6x2",
               bmp_file(6, 2, 8, [bytes(r) for r in idx], pal, colours_used=20),
               expected_from_palette(idx, pal))

    # 8 bits behind a 124-byte information header: the table follows the whole header.
    pal = palette_of(256, 42)
    idx = indexed_rows(5, 4, 256, offset=17)
    write_good("bmp", "bits8_header124_5x4",
               bmp_file(5, 4, 8, [bytes(r) for r in idx], pal, header_size=124),
               expected_from_palette(idx, pal))

    # 16 bits, no compression: 5-5-5.
    masks = (0x7C00, 0x03E0, 0x001F)
    values = [[(x * 2311 + y * 977 + 13) & 0x7FFF for x in range(5)] for y in range(3)]
    write_good("bmp", "bits16_555_5x3",
               bmp_file(5, 3, 16, [b"".join(struct.pack("<H", v) for v in r) for r in values]),
               [[split16(v, masks) for v in r] for r in values])

    # 16 bits, bit fields 5-6-5; holds 0xFFFF and 0x0841.
    masks = (0xF800, 0x07E0, 0x001F)
    values = [[0xFFFF, 0x0841, 0x0000, 0xF800], [0x07E0, 0x001F, 0x1234, 0xABCD]]
    write_good("bmp", "bits16_565_4x2",
               bmp_file(4, 2, 16, [b"".join(struct.pack("<H", v) for v in r) for r in values],
                        compression=3, masks=masks),
               [[split16(v, masks) for v in r] for r in values])

    # 16 bits, bit fields 4-4-4 (each channel times 17).
    masks = (0x0F00, 0x00F0, 0x000F)
    values = [[0x0FFF, 0x0123, 0x0A5C], [0x0000, 0x0F0F, 0x0871]]
    write_good("bmp", "bits16_444_3x2",
               bmp_file(3, 2, 16, [b"".join(struct.pack("<H", v) for v in r) for r in values],
                        compression=3, masks=masks),
               [[split16(v, masks) for v in r] for r in values])

    # 24 bits, 3 wide: 9 data bytes and 3 padding bytes per row.
    for (w, h) in ((3, 2), (8, 5)):
        colours = [[pattern(x, y) for x in range(w)] for y in range(h)]
        rows = [b"".join(bytes((b, g, r)) for (r, g, b) in row) for row in colours]
        write_good("bmp", "bits24_%dx%d" % (w, h), bmp_file(w, h, 24, rows),
                   [[c + (255,) for c in row] for row in colours])

    # 24 bits with an image-size field of 0.
    colours = [[pattern(x, y + 9) for x in range(5)] for y in range(3)]
    rows = [b"".join(bytes((b, g, r)) for (r, g, b) in row) for row in colours]
    write_good("bmp", "bits24_imagesize0_5x3", bmp_file(5, 3, 24, rows, image_size=0),
               [[c + (255,) for c in row] for row in colours])

    # 32 bits whose fourth bytes are 0: still opaque.
    colours = [[pattern(x + 4, y) for x in range(4)] for y in range(3)]
    rows = [b"".join(bytes((b, g, r, 0)) for (r, g, b) in row) for row in colours]
    write_good("bmp", "bits32_4x3", bmp_file(4, 3, 32, rows),
               [[c + (255,) for c in row] for row in colours])

    refused = os.path.join(ROOT, "bmp", "refused")
    one_bit = bmp_file(8, 2, 1, [b"\xAA", b"\x55"], [(0, 0, 0), (255, 255, 255)])
    write(os.path.join(refused, "bits1.bmp"), one_bit)
    write(os.path.join(refused, "rle8.bmp"),
          bmp_file(2, 1, 8, [b"\x02\x01\x00\x01"], palette_of(2, 0), compression=1))
    top_down = bmp_file(2, 2, 24, [b"\1" * 6, b"\2" * 6])
    write(os.path.join(refused, "top_down.bmp"), patch32(top_down, 22, -2))
    core = struct.pack("<HIHHI", 0x4D42, 14 + 12 + 8, 0, 0, 26) + \
        struct.pack("<IHHHH", 12, 2, 1, 1, 24) + b"\0" * 8
    write(os.path.join(refused, "core_header.bmp"), core)
    write(os.path.join(refused, "not_bm.bmp"), b"MB" + one_bit[2:])

    malformed = os.path.join(ROOT, "bmp", "malformed")
    good24 = bmp_file(3, 2, 24, [b"\x10" * 9, b"\x20" * 9])
    good8 = bmp_file(5, 4, 8, [bytes(r) for r in indexed_rows(5, 4, 256)], palette_of(256, 3))
    good32 = bmp_file(4, 3, 32, [b"\x33" * 16] * 3)
    good16 = bmp_file(4, 2, 16, [b"\x41\x08" * 4] * 2, compression=3,
                      masks=(0xF800, 0x07E0, 0x001F))
    cases = {
        "empty": b"",
        "magic_only": b"BM",
        "file_header_only": good24[:14],
        "info_header_cut": good24[:30],
        "palette_cut": good8[:54 + 100],
        "pixels_cut": good24[:-5],
        "pixels_cut_32": good32[:-1],
        "masks_cut": good16[:58],
        "image_size_too_small": patch32(good24, 34, 4),
        "image_size_huge": patch32(good24, 34, 0x7FFFFFFF),
        "image_size_max": patch32(good24, 34, 0xFFFFFFFF),
        "image_size_small_32": patch32(good32, 34, 20),
        "width_huge": patch32(good24, 18, 100000),
        "width_negative": patch32(good24, 18, -3),
        "width_zero": patch32(good24, 18, 0),
        "width_min": patch32(good24, 18, -0x80000000),
        "height_huge": patch32(good24, 22, 0x7FFFFFFF),
        "height_zero": patch32(good24, 22, 0),
        "sides_at_limit": patch32(patch32(good24, 18, 16384), 22, 16384),
        "sides_over_limit": patch32(patch32(good32, 18, 16385), 22, 16385),
        "palette_count_300": patch32(good8, 46, 300),
        "palette_count_max": patch32(good8, 46, 0xFFFFFFFF),
        "pixel_offset_past_end": patch32(good24, 10, len(good24) + 1),
        "pixel_offset_max": patch32(good24, 10, 0xFFFFFFFF),
        "pixel_offset_in_header": patch32(good8, 10, 0),
        "header_size_max": patch32(good8, 14, 0xFFFFFFFF),
        "header_size_past_end": patch32(good8, 14, 2000),
        "header_size_zero": patch32(good8, 14, 0),
        "masks_zero": patch32(patch32(patch32(good16, 54, 0), 58, 0), 62, 0),
        "masks_full": patch32(patch32(patch32(good16, 54, 0xFFFFFFFF), 58, 0xFFFFFFFF), 62,
                              0xFFFFFFFF),
        "bit_count_zero": patch16(good24, 28, 0),
        "bit_count_max": patch16(good24, 28, 0xFFFF),
        "compression_bitfields_8": patch32(good8, 30, 3),
    }
    for name, data in cases.items():
        write(os.path.join(malformed, name + ".bmp"), data)


def patch32(data, offset, value):
    return data[:offset] + struct.pack("<I", value & 0xFFFFFFFF) + data[offset + 4:]


def patch16(data, offset, value):
    return data[:offset] + struct.pack("<H", value & 0xFFFF) + data[offset + 2:]


# ---------------------------------------------------------------- TGA ------

def tga_file(width, height, depth, pixel_bytes, ident=b"", image_type=2, colour_map_type=0):
    header = struct.pack("<BBBHHBHHHHBB", len(ident), colour_map_type, image_type, 0, 0, 0,
                         0, 0, width, height, depth, 8 if depth == 32 else 0)
    assert len(header) == 18
    return header + ident + pixel_bytes


def make_tga():
    colours = [[pattern(x, y + 2) for x in range(5)] for y in range(3)]
    data = b"".join(bytes((b, g, r)) for row in colours for (r, g, b) in row)
    expected = [[c + (255,) for c in row] for row in colours]
    write_good("tga", "bits24_5x3", tga_file(5, 3, 24, data), expected)
    write_good("tga", "bits24_id_5x3", tga_file(5, 3, 24, data, ident=b"kestova"), expected)

    pixels = [[pattern(x, y) + ((x * 60 + y * 30) & 255,) for x in range(4)] for y in range(3)]
    data = b"".join(bytes((b, g, r, a)) for row in pixels for (r, g, b, a) in row)
    write_good("tga", "bits32_4x3", tga_file(4, 3, 32, data), pixels)
    write_good("tga", "bits32_id_4x3", tga_file(4, 3, 32, data, ident=bytes(range(200))), pixels)

    refused = os.path.join(ROOT, "tga", "refused")
    write(os.path.join(refused, "rle_type10.tga"),
          tga_file(2, 1, 24, b"\x81\x01\x02\x03", image_type=10))
    write(os.path.join(refused, "colour_mapped.tga"),
          tga_file(2, 1, 24, b"\0" * 6, colour_map_type=1))
    write(os.path.join(refused, "bits16.tga"), tga_file(2, 1, 16, b"\0" * 4))
    write(os.path.join(refused, "gray_type3.tga"), tga_file(2, 1, 8, b"\0" * 2, image_type=3))

    malformed = os.path.join(ROOT, "tga", "malformed")
    good = tga_file(3, 2, 32, b"\x40" * 24)
    cases = {
        "empty": b"",
        "header_cut": good[:10],
        "pixels_cut": good[:-1],
        "id_past_end": bytes([255]) + good[1:],
        "width_zero": good[:12] + b"\0\0" + good[14:],
        "sides_max": good[:12] + b"\xff\xff\xff\xff" + good[16:],
        "sides_over_limit": good[:12] + struct.pack("<HH", 16385, 1) + good[16:],
        "depth_zero": good[:16] + b"\0" + good[17:],
    }
    for name, data in cases.items():
        write(os.path.join(malformed, name + ".tga"), data)


# ---------------------------------------------------------------- PNG ------

def chunk(kind, payload):
    return struct.pack(">I", len(payload)) + kind + payload + \
        struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF)


def png_file(width, height, bit_depth, colour_type, raw_rows, extra=b"", ihdr=None):
    """raw_rows: packed bytes of each row without the filter byte."""
    header = ihdr if ihdr is not None else struct.pack(">IIBBBBB", width, height, bit_depth,
                                                       colour_type, 0, 0, 0)
    raw = b"".join(b"\0" + r for r in raw_rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra + \
        chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def pack_bits(values, bits):
    out, acc, n = bytearray(), 0, 0
    for v in values:
        acc = (acc << bits) | v
        n += bits
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


def make_png():
    pal = palette_of(16, 5)
    plte = chunk(b"PLTE", b"".join(bytes(c) for c in pal))
    idx = indexed_rows(5, 4, 16)
    write_good("png", "palette8_5x4", png_file(5, 4, 8, 3, [bytes(r) for r in idx], plte),
               expected_from_palette(idx, pal))

    alphas = [(i * 40) & 255 for i in range(6)]
    trns = chunk(b"tRNS", bytes(alphas))
    write_good("png", "palette8_trns_5x4",
               png_file(5, 4, 8, 3, [bytes(r) for r in idx], plte + trns),
               [[pal[i] + ((alphas[i] if i < len(alphas) else 255),) for i in row] for row in idx])

    idx4 = indexed_rows(5, 3, 16, offset=3)
    write_good("png", "palette4_5x3",
               png_file(5, 3, 4, 3, [pack_bits(r, 4) for r in idx4], plte),
               expected_from_palette(idx4, pal))

    grays = [[(x * 40 + y * 7) & 255 for x in range(6)] for y in range(3)]
    write_good("png", "gray8_6x3", png_file(6, 3, 8, 0, [bytes(r) for r in grays]),
               [[(v, v, v, 255) for v in row] for row in grays])

    grays2 = [[(x + y) % 4 for x in range(7)] for y in range(2)]
    write_good("png", "gray2_7x2", png_file(7, 2, 2, 0, [pack_bits(r, 2) for r in grays2]),
               [[(v * 85,) * 3 + (255,) for v in row] for row in grays2])

    ga = [[((x * 50 + y) & 255, (x * 20 + y * 90) & 255) for x in range(4)] for y in range(3)]
    write_good("png", "grayalpha8_4x3",
               png_file(4, 3, 8, 4, [b"".join(bytes(p) for p in r) for r in ga]),
               [[(v, v, v, a) for (v, a) in row] for row in ga])

    colours = [[pattern(x, y + 5) for x in range(4)] for y in range(3)]
    write_good("png", "rgb8_4x3",
               png_file(4, 3, 8, 2, [b"".join(bytes(c) for c in r) for r in colours]),
               [[c + (255,) for c in row] for row in colours])

    colours = [[pattern(x * 3, y * 5) for x in range(4)] for y in range(4)]
    write_good("png", "rgb8_4x4",
               png_file(4, 4, 8, 2, [b"".join(bytes(c) for c in r) for r in colours]),
               [[c + (255,) for c in row] for row in colours])

    key = (10, 200, 30)
    keyed = [[key if (x + y) % 3 == 0 else pattern(x, y) for x in range(5)] for y in range(3)]
    write_good("png", "rgb8_trns_5x3",
               png_file(5, 3, 8, 2, [b"".join(bytes(c) for c in r) for r in keyed],
                        chunk(b"tRNS", struct.pack(">HHH", *key))),
               [[c + ((0 if c == key else 255),) for c in row] for row in keyed])

    rgba = [[pattern(x, y) + ((x * 70 + y * 20) & 255,) for x in range(4)] for y in range(3)]
    write_good("png", "rgba8_4x3",
               png_file(4, 3, 8, 6, [b"".join(bytes(p) for p in r) for r in rgba]), rgba)

    refused = os.path.join(ROOT, "png", "refused")
    write(os.path.join(refused, "rgb16.png"), png_file(2, 2, 16, 2, [b"\x12\x34" * 6] * 2))
    write(os.path.join(refused, "rgba16.png"), png_file(2, 1, 16, 6, [b"\x55" * 16]))
    write(os.path.join(refused, "gray16.png"), png_file(3, 1, 16, 0, [b"\x80" * 6]))

    malformed = os.path.join(ROOT, "png", "malformed")
    good = png_file(4, 3, 8, 6, [b"".join(bytes(p) for p in r) for r in rgba])
    bad_crc = bytearray(good)
    bad_crc[29] ^= 0xFF
    idat_at = good.index(b"IDAT")
    bad_zlib = bytearray(good)
    for i in range(idat_at + 6, idat_at + 12):
        bad_zlib[i] ^= 0x5A
    cases = {
        "empty": b"",
        "signature_only": good[:8],
        "ihdr_cut": good[:20],
        "idat_cut": good[:idat_at + 10],
        "no_iend": good[:-12],
        "ihdr_crc_wrong": bytes(bad_crc),
        "zlib_damaged": bytes(bad_zlib),
        "too_little_data": png_file(4, 30, 8, 6, [b"\0" * 16]),
        "sides_huge": png_file(1, 1, 8, 2, [b"\0\0\0"],
                               ihdr=struct.pack(">IIBBBBB", 0x7FFFFFFF, 0x7FFFFFFF, 8, 2, 0, 0, 0)),
        "sides_over_limit": png_file(1, 1, 8, 2, [b"\0\0\0"],
                                     ihdr=struct.pack(">IIBBBBB", 16385, 1, 8, 2, 0, 0, 0)),
        # Small files whose headers ask for more pixels than any reader takes.
        "sides_at_limit": png_file(1, 1, 8, 2, [b"\0\0\0"],
                                   ihdr=struct.pack(">IIBBBBB", 16384, 16384, 8, 2, 0, 0, 0)),
        "pixels_over_limit": png_file(1, 1, 8, 6, [b"\0" * 4],
                                      ihdr=struct.pack(">IIBBBBB", 4097, 4096, 8, 6, 0, 0, 0)),
        "width_zero": png_file(1, 1, 8, 2, [b"\0\0\0"],
                               ihdr=struct.pack(">IIBBBBB", 0, 1, 8, 2, 0, 0, 0)),
        "bad_colour_type": png_file(1, 1, 8, 5, [b"\0\0\0"]),
        "palette_missing": png_file(2, 1, 8, 3, [b"\0\1"]),
        "palette_index_beyond": png_file(2, 1, 8, 3, [b"\0\x09"], chunk(b"PLTE", b"\1\2\3" * 2)),
        "bad_filter_byte": good[:idat_at - 4] + chunk(
            b"IDAT", zlib.compress(b"\x07" + b"\0" * 16 + (b"\0" + b"\0" * 16) * 2)) +
        chunk(b"IEND", b""),
    }
    for name, data in cases.items():
        write(os.path.join(malformed, name + ".png"), data)


def make_pair():
    """One picture saved as BMP, bottom row first, and as PNG, top row first."""
    picture = [[pattern(x, y + 20) for x in range(3)] for y in range(2)]  # top row first
    folder = os.path.join(ROOT, "pair")
    bottom_first = list(reversed(picture))
    write(os.path.join(folder, "picture.bmp"),
          bmp_file(3, 2, 24, [b"".join(bytes((b, g, r)) for (r, g, b) in row)
                              for row in bottom_first]))
    write(os.path.join(folder, "picture.png"),
          png_file(3, 2, 8, 2, [b"".join(bytes(c) for c in row) for row in picture]))


def main():
    global ROOT
    if len(sys.argv) > 1:
        ROOT = sys.argv[1]
    make_bmp()
    make_tga()
    make_png()
    make_pair()
    return 0


if __name__ == "__main__":
    sys.exit(main())
