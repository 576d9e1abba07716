#!/usr/bin/env python3
"""Writes the bundled show's MD3 models into show/data/models/.

    make_models.py [FOLDER]          the show's models (default show/data/models)
    make_models.py --large FOLDER    large.md3 only: 400 frames, 3,072 triangles,
                                     the benchmark's model

blob.md3: a sphere whose surface ripples and a ring that tumbles around it,
two surfaces over 32 key frames that loop. logo.md3: the word KESTOVA in
extruded block letters, fronts and sides as two surfaces, with a wave running
along it over 24 key frames.

Geometry is built with z up, counter-clockwise seen from outside. The model
object shows a file vertex (x, y, z) at (-x, z, -y), a mirror, so each
triangle is written in the reverse order and a shape meant to face the
viewer's +x is built towards -x. Run again after changing a shape and commit
the files it writes.
"""

import math
import os
import struct
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "show", "data", "models")

NORMAL_STEP = 2 * math.pi / 255


class Surface:
    """One mesh: texture coordinates per vertex, positions and normals per
    frame and vertex, triangles counter-clockwise seen from outside."""

    def __init__(self, name, tex_coords, triangles):
        self.name = name
        self.tex_coords = tex_coords
        self.triangles = triangles
        self.frames = []   # each a list of (position, normal)


def encode_normal(n):
    x, y, z = n
    length = math.sqrt(x * x + y * y + z * z) or 1.0
    x, y, z = x / length, y / length, z / length
    a = round(math.acos(max(-1.0, min(1.0, z))) / NORMAL_STEP)
    b = round((math.atan2(y, x) % (2 * math.pi)) / NORMAL_STEP) % 256
    return a, b


def stored(value):
    return max(-32768, min(32767, int(round(value * 64))))


def surface_bytes(surface):
    frames = len(surface.frames)
    vertices = len(surface.tex_coords)
    triangles_at = 108
    tex_at = triangles_at + 12 * len(surface.triangles)
    vertices_at = tex_at + 8 * vertices
    end = vertices_at + 8 * vertices * frames
    # flags, frames, shaders, vertices, triangles, then the offsets of the
    # triangles, shaders (none), texture coordinates, vertices and the end.
    out = [b"IDP3", surface.name.encode().ljust(64, b"\0"),
           struct.pack("<10i", 0, frames, 0, vertices, len(surface.triangles), triangles_at,
                       end, tex_at, vertices_at, end)]
    for a, b, c in surface.triangles:
        out.append(struct.pack("<3i", a, c, b))  # reversed for the mirror
    for s, t in surface.tex_coords:
        out.append(struct.pack("<2f", s, t))
    for frame in surface.frames:
        for position, normal in frame:
            out.append(struct.pack("<3h2B", *(stored(v) for v in position), *encode_normal(normal)))
    return b"".join(out)


def model_bytes(name, surfaces):
    frames = len(surfaces[0].frames)
    body = b"".join(surface_bytes(s) for s in surfaces)
    frame_records = []
    for f in range(frames):
        points = [p for s in surfaces for p, _ in s.frames[f]]
        low = [min(p[i] for p in points) for i in range(3)]
        high = [max(p[i] for p in points) for i in range(3)]
        radius = max(math.sqrt(sum(c * c for c in p)) for p in points)
        frame_records.append(struct.pack("<10f", *low, *high, 0, 0, 0, radius) +
                             ("frame%d" % f).encode().ljust(16, b"\0"))
    surfaces_at = 108 + 56 * frames
    header = b"IDP3" + struct.pack("<i", 15) + name.encode().ljust(64, b"\0") + \
        struct.pack("<4i", 0, frames, 0, len(surfaces)) + \
        struct.pack("<5i", 0, 108, surfaces_at, surfaces_at, surfaces_at + len(body))
    return header + b"".join(frame_records) + body


def grid_surface(name, columns, rows, point, wrap_columns=True):
    """A surface over a (columns + 1) x (rows + 1) grid of parameters; point(u,
    v, frame_time) gives a position; normals from the grid's differences."""
    tex = [(c / columns, r / rows) for r in range(rows + 1) for c in range(columns + 1)]
    triangles = []
    for r in range(rows):
        for c in range(columns):
            i = r * (columns + 1) + c
            triangles.append((i, i + 1, i + columns + 2))
            triangles.append((i, i + columns + 2, i + columns + 1))
    surface = Surface(name, tex, triangles)
    surface.point = point
    surface.columns, surface.rows, surface.wrap = columns, rows, wrap_columns
    return surface


def fill_frames(surface, frame_count):
    columns, rows = surface.columns, surface.rows
    for f in range(frame_count):
        time = f / frame_count
        grid = [[surface.point(c / columns, r / rows, time) for c in range(columns + 1)]
                for r in range(rows + 1)]
        frame = []
        for r in range(rows + 1):
            for c in range(columns + 1):
                frame.append((grid[r][c], grid_normal(grid, r, c, surface)))
        surface.frames.append(frame)


def grid_normal(grid, r, c, surface):
    rows, columns = len(grid) - 1, len(grid[0]) - 1

    def at(rr, cc):
        if surface.wrap:
            cc %= columns
        return grid[max(0, min(rows, rr))][max(0, min(columns, cc))]

    du = [a - b for a, b in zip(at(r, c + 1), at(r, c - 1))]
    dv = [a - b for a, b in zip(at(r + 1, c), at(r - 1, c))]
    n = (du[1] * dv[2] - du[2] * dv[1], du[2] * dv[0] - du[0] * dv[2], du[0] * dv[1] - du[1] * dv[0])
    if sum(x * x for x in n) < 1e-12:  # a pole: the normal points away from the centre
        n = grid[r][c]
    return n


def blob():
    def sphere(u, v, t):
        theta, phi = 2 * math.pi * u, math.pi * (1 - v)
        ripple = 0.22 * math.sin(3 * theta + 2 * math.pi * t) * math.sin(2 * phi) + \
            0.12 * math.sin(5 * phi - 4 * math.pi * t)
        radius = 1.2 + ripple
        return (radius * math.sin(phi) * math.cos(theta), radius * math.sin(phi) * math.sin(theta),
                radius * math.cos(phi))

    def ring(u, v, t):
        theta, tube = 2 * math.pi * u, 2 * math.pi * v
        major, minor = 2.0, 0.18 + 0.06 * math.sin(6 * theta + 2 * math.pi * t)
        x = (major + minor * math.cos(tube)) * math.cos(theta)
        y = (major + minor * math.cos(tube)) * math.sin(theta)
        z = minor * math.sin(tube)
        tilt = 0.6 * math.sin(2 * math.pi * t)
        spin = 2 * math.pi * t
        x, z = x * math.cos(tilt) - z * math.sin(tilt), x * math.sin(tilt) + z * math.cos(tilt)
        x, y = x * math.cos(spin) - y * math.sin(spin), x * math.sin(spin) + y * math.cos(spin)
        return (x, y, z)

    surfaces = [grid_surface("sphere", 24, 16, sphere), grid_surface("ring", 32, 8, ring)]
    for s in surfaces:
        fill_frames(s, 32)
    return model_bytes("blob", surfaces)


# 5 x 7 block capitals, top row first.
LETTERS = {
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
}

DOT = 0.25      # side of one block in model units
DEPTH = 0.5     # extrusion depth

# Faces of a unit block: outward normal in display space (x right, y up, z
# towards the viewer), neighbour step in dots, and corners counter-clockwise
# seen from outside.
BLOCK_FACES = [
    ((0, 0, 1), None, [(0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]),
    ((0, 0, -1), None, [(1, 0, 0), (0, 0, 0), (0, 1, 0), (1, 1, 0)]),
    ((1, 0, 0), (1, 0), [(1, 0, 1), (1, 0, 0), (1, 1, 0), (1, 1, 1)]),
    ((-1, 0, 0), (-1, 0), [(0, 0, 0), (0, 0, 1), (0, 1, 1), (0, 1, 0)]),
    ((0, 1, 0), (0, 1), [(0, 1, 1), (1, 1, 1), (1, 1, 0), (0, 1, 0)]),
    ((0, -1, 0), (0, -1), [(0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1)]),
]


def display_to_file(x, y, z):
    """Where to store a point that the model object should show at (x, y, z)."""
    return (-x, -z, y)


def logo(word="KESTOVA", frame_count=24):
    dots = set()
    for i, letter in enumerate(word):
        for row, line in enumerate(LETTERS[letter]):
            for column, mark in enumerate(line):
                if mark == "#":
                    dots.add((i * 6 + column, 6 - row))
    width = len(word) * 6 - 1
    surfaces = {"fronts": Surface("fronts", [], []), "sides": Surface("sides", [], [])}
    corners = {name: [] for name in surfaces}   # (display corner, normal, dot column)
    for (dx, dy) in sorted(dots):
        for normal, step, quad in BLOCK_FACES:
            if step and (dx + step[0], dy + step[1]) in dots:
                continue   # hidden against its neighbour
            name = "fronts" if step is None else "sides"
            surface = surfaces[name]
            first = len(surface.tex_coords)
            for cx, cy, cz in quad:
                x, y = (dx + cx) * DOT - width * DOT / 2, (dy + cy) * DOT - 7 * DOT / 2
                z = (cz - 0.5) * DEPTH
                surface.tex_coords.append(((dx + cx) / width, 1 - (dy + cy) / 7))
                corners[name].append(((x, y, z), normal, dx + cx))
            # Counter-clockwise in display space is clockwise once stored
            # through the mirror of display_to_file.
            surface.triangles += [(first, first + 2, first + 1), (first, first + 3, first + 2)]
    for f in range(frame_count):
        time = f / frame_count
        for name, surface in surfaces.items():
            frame = []
            for (x, y, z), normal, column in corners[name]:
                lift = 0.35 * math.sin(2 * math.pi * (time - column / width))
                frame.append((display_to_file(x, y + lift, z), display_to_file(*normal)))
            surface.frames.append(frame)
    return model_bytes("logo", [surfaces["fronts"], surfaces["sides"]])


def large():
    def knot(u, v, t):
        p, q = 2, 3
        phi = 2 * math.pi * u
        r = 2 + math.cos(q * phi) + 0.3 * math.sin(2 * math.pi * t)
        centre = (r * math.cos(p * phi), r * math.sin(p * phi), -math.sin(q * phi))
        tube = 2 * math.pi * v
        thick = 0.4 + 0.1 * math.sin(8 * phi + 2 * math.pi * t)
        return (centre[0] + thick * math.cos(tube) * math.cos(p * phi),
                centre[1] + thick * math.cos(tube) * math.sin(p * phi),
                centre[2] + thick * math.sin(tube))

    surface = grid_surface("knot", 64, 24, knot)
    fill_frames(surface, 400)
    return model_bytes("large", [surface])


def save(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--large":
        save(sys.argv[2], "large.md3", large())
        return 0
    folder = sys.argv[1] if len(sys.argv) > 1 else OUT
    save(folder, "blob.md3", blob())
    save(folder, "logo.md3", logo())
    return 0


if __name__ == "__main__":
    sys.exit(main())
