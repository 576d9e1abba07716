#!/usr/bin/env python3
"""Draws the bundled show's textures procedurally into show/data/, and the
text object's glyph sheets from the bitmap font in make_fonts.py.

Each picture is described top row first; the writers store it in the row
order of their format (BMP and TGA bottom row first, PNG top row first), so
every file shows the same way up. Run again after changing a picture and
commit the files it writes; an optional argument names another folder to
write into.
"""

import math
import os
import struct
import sys
import zlib

from make_fonts import sheet_pixels

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "show", "data")


def clamp(v):
    return max(0, min(255, int(round(v))))


def lattice(ix, iy, seed, period):
    h = ((ix % period) * 374761393 + (iy % period) * 668265263 + seed * 2246822519) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h ^ (h >> 16)) / 0xFFFFFFFF


def value_noise(x, y, seed, period):
    """Smooth noise that tiles every `period` lattice cells."""
    ix, iy = int(math.floor(x)), int(math.floor(y))
    fx, fy = x - ix, y - iy
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a, b = lattice(ix, iy, seed, period), lattice(ix + 1, iy, seed, period)
    c, d = lattice(ix, iy + 1, seed, period), lattice(ix + 1, iy + 1, seed, period)
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy


def fractal(x, y, seed, period, octaves=4):
    total, weight, scale = 0.0, 1.0, 1.0
    for o in range(octaves):
        total += weight * value_noise(x * scale, y * scale, seed + o, period * int(scale))
        weight *= 0.5
        scale *= 2
    return total / (2 - 2 ** (1 - octaves))


def picture(width, height, shade):
    """Rows top first of (r, g, b, a) from shade(u, v) with u, v in [0, 1)."""
    return [[tuple(clamp(c) for c in shade(x / width, y / height)) for x in range(width)]
            for y in range(height)]


def write_bmp24(name, rows):
    width, height = len(rows[0]), len(rows)
    pad = (4 - width * 3 % 4) % 4
    data = b"".join(b"".join(bytes((b, g, r)) for (r, g, b, a) in row) + b"\0" * pad
                    for row in reversed(rows))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    header = struct.pack("<HIHHI", 0x4D42, 54 + len(data), 0, 0, 54)
    save(name, header + info + data)


def write_bmp565(name, rows):
    width, height = len(rows[0]), len(rows)
    pad = (4 - width * 2 % 4) % 4
    data = b"".join(b"".join(struct.pack("<H", ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
                             for (r, g, b, a) in row) + b"\0" * pad for row in reversed(rows))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 16, 3, len(data), 2835, 2835, 0, 0)
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    header = struct.pack("<HIHHI", 0x4D42, 66 + len(data), 0, 0, 66)
    save(name, header + info + masks + data)


def write_tga(name, rows, with_alpha):
    width, height = len(rows[0]), len(rows)
    depth = 32 if with_alpha else 24
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, depth,
                         8 if with_alpha else 0)
    if with_alpha:
        data = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    else:
        data = b"".join(bytes((b, g, r)) for row in reversed(rows) for (r, g, b, a) in row)
    save(name, header + data)


def write_png(name, rows, with_alpha):
    width, height = len(rows[0]), len(rows)

    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + \
            struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF)

    channels = 4 if with_alpha else 3
    raw = b"".join(b"\0" + b"".join(bytes(p[:channels]) for p in row) for row in rows)
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6 if with_alpha else 2, 0, 0, 0)
    save(name, b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
         chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def save(name, data):
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def clouds(u, v):
    n = fractal(u * 8, v * 8, 3, 8)
    k = max(0.0, n - 0.35) / 0.65
    return (90 + 165 * k, 120 + 135 * k, 200 + 55 * k, 255)


def blue(u, v):
    line = 1.0 if (u * 16) % 4 < 0.35 or (v * 16) % 4 < 0.35 else 0.0
    glow = 0.5 + 0.5 * math.sin(u * math.pi * 2) * math.sin(v * math.pi * 2)
    return (20 + 60 * line, 40 + 40 * glow + 100 * line, 140 + 80 * glow + 35 * line, 255)


def stars(u, v):
    n = lattice(int(u * 128), int(v * 128), 11, 1 << 20)
    star = 255 if n > 0.985 else 0
    nebula = fractal(u * 4, v * 4, 21, 4)
    return (star + 40 * nebula, star + 10 * nebula, star + 70 * nebula, 255)


def frame(u, v):
    edge = min(u, v, 1 - u, 1 - v)
    alpha = 255 if edge < 0.06 else max(0, 255 - (edge - 0.06) * 255 / 0.1)
    return (30 + 200 * u, 200 - 150 * v, 230, alpha)


def skywall(u, v):
    horizon = 0.62 + 0.08 * math.sin(u * math.pi * 6) + 0.05 * fractal(u * 8, 0.5, 5, 8)
    if v > horizon:
        return (40, 55 + 40 * (1 - v), 70, 255)
    k = v / horizon
    return (70 + 150 * k, 110 + 120 * k, 200 + 40 * k, 255)


def skytop(u, v):
    n = fractal(u * 4, v * 4, 9, 4)
    return (60 + 120 * n, 100 + 110 * n, 210 + 40 * n, 255)


def panel(u, v):
    checker = (int(u * 8) + int(v * 8)) % 2
    ring = abs(math.hypot(u - 0.5, v - 0.5) - 0.3) < 0.05
    if ring:
        return (250, 210, 60, 255)
    return (60 + 120 * checker, 60 + 60 * checker, 90 + 100 * checker, 255)


def grid(u, v):
    on = (u * 8) % 1 < 0.1 or (v * 8) % 1 < 0.1
    return (40 + 200 * on, 200 * on + 30, 120 + 100 * on, 255)


def chess(u, v):
    """Two by two squares of light and dark marble; the floor repeats it."""
    dark = (int(u * 2) + int(v * 2)) % 2
    vein = 0.5 + 0.5 * math.sin((u + v) * math.pi * 6 + 5 * fractal(u * 4, v * 4, 31, 4))
    if dark:
        return (40 + 30 * vein, 35 + 25 * vein, 60 + 35 * vein, 255)
    return (205 + 40 * vein, 200 + 40 * vein, 190 + 45 * vein, 255)


def chrome(u, v):
    """Reflection of a sky over a dark ground, laid out for sphere mapping."""
    x, y = 2 * u - 1, 1 - 2 * v
    r = min(1.0, math.hypot(x, y))
    if y > -0.1 * (1 - r):
        k = max(0.0, y)
        return (150 + 105 * (1 - k), 180 + 75 * (1 - k), 255, 255)
    k = min(1.0, -y)
    return (90 - 60 * k, 60 - 40 * k, 40 - 25 * k, 255)


def glyph(shape, colour):
    """A bright shape on a transparent square with a soft edge."""
    def shade(u, v):
        x, y = 2 * u - 1, 1 - 2 * v
        if shape == "ring":
            d = abs(math.hypot(x, y) - 0.65) - 0.15
        elif shape == "cross":
            d = min(max(abs(x) - 0.2, abs(y) - 0.8), max(abs(x) - 0.8, abs(y) - 0.2))
        elif shape == "triangle":
            d = max(-y - 0.6, y - 0.8 + 1.2 * abs(x))
        else:  # diamond
            d = abs(x) + abs(y) - 0.85
        alpha = max(0.0, min(1.0, 0.5 - d * 16))
        light = 0.75 + 0.25 * y
        return (colour[0] * light, colour[1] * light, colour[2] * light, 255 * alpha)
    return shade


GLYPHS = [("ring", (255, 200, 60)), ("cross", (90, 220, 255)),
          ("triangle", (255, 90, 150)), ("diamond", (140, 255, 120))]


def main():
    global OUT
    if len(sys.argv) > 1:
        OUT = sys.argv[1]
    write_bmp24("clouds.bmp", picture(128, 128, clouds))
    write_tga("blue.tga", picture(64, 64, blue), with_alpha=False)
    write_png("stars.png", picture(128, 128, stars), with_alpha=False)
    write_png("frame.png", picture(128, 128, frame), with_alpha=True)
    write_png("skywall.png", picture(128, 64, skywall), with_alpha=False)
    write_tga("skytop.tga", picture(64, 64, skytop), with_alpha=True)
    write_png("panel.png", picture(128, 128, panel), with_alpha=False)
    write_bmp565("grid.bmp", picture(64, 64, grid))
    write_bmp24("chess.bmp", picture(64, 64, chess))
    write_png("chrome.png", picture(128, 128, chrome), with_alpha=False)
    for shape, colour in GLYPHS:
        write_png(f"{shape}.png", picture(64, 64, glyph(shape, colour)), with_alpha=True)
    write_png("fontv3-1.png", sheet_pixels(0), with_alpha=True)
    write_png("fontv3-2.png", sheet_pixels(1), with_alpha=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
