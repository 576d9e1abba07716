#!/usr/bin/env python3
"""Writes a curve file (the 2564-byte path format the scene scripts' "curve"
command reads) from a list of points or as a circle; with --text, writes the
same path in the text form of curve_tool instead, for editing by hand and
turning into a curve file with `curve_tool from-text`.

Handles are chosen so the path runs smoothly through every point (tangents
of a Catmull-Rom spline); a closed path also runs smoothly through its start.

  make_curve.py OUT.crv --points "0,0,0 5,2,0 10,0,-5"
  make_curve.py OUT.crv --circle 8 --height 2 --segments 8
  make_curve.py OUT.txt --text --points "0,0,0 5,2,0 10,0,-5"
"""
import argparse
import math
import struct
import sys

KEYS = 64
KEY_BYTES = 40
FILE_BYTES = 4 + KEYS * KEY_BYTES


def parse_points(text):
    points = []
    for item in text.split():
        parts = item.split(",")
        if len(parts) != 3:
            raise ValueError(f"point '{item}' is not x,y,z")
        points.append(tuple(float(p) for p in parts))
    return points


def circle_points(radius, height, segments):
    # Counter-clockwise seen from above, starting in front of the origin (+z).
    return [(radius * math.sin(2 * math.pi * k / segments), height,
             radius * math.cos(2 * math.pi * k / segments)) for k in range(segments + 1)]


def smooth_handles(points, closed):
    """In- and out-handle offsets for each point (a third of the neighbour span)."""
    count = len(points)
    handles = []
    for k, point in enumerate(points):
        if closed:
            before = points[(k - 1) % (count - 1)] if k > 0 else points[count - 2]
            after = points[(k + 1) % (count - 1)] if k < count - 1 else points[1]
        else:
            before = points[max(k - 1, 0)]
            after = points[min(k + 1, count - 1)]
        tangent = tuple((a - b) / 6.0 for a, b in zip(after, before))
        handles.append((tuple(-t for t in tangent), tangent))
    return handles


def curve_keys(points, closed):
    """The nine 32-bit floats of each key: point, in-handle, out-handle."""
    if not 2 <= len(points) <= KEYS:
        raise ValueError(f"a path needs 2 to {KEYS} points, got {len(points)}")
    return [struct.unpack("<9f", struct.pack("<9f", *point, *in_handle, *out_handle))
            for point, (in_handle, out_handle) in zip(points, smooth_handles(points, closed))]


def curve_bytes(keys):
    data = bytearray(FILE_BYTES)
    struct.pack_into("<i", data, 0, len(keys) - 1)
    for k, key in enumerate(keys):
        struct.pack_into("<9f", data, 4 + k * KEY_BYTES, *key)
    return bytes(data)


def curve_text(keys):
    """The text form that curve_tool prints and reads: nine significant digits
    bring every 32-bit float back unchanged."""
    segments = len(keys) - 1
    lines = [f"# segment count, then keys 0 to {segments}: "
             "point x y z, in-handle x y z, out-handle x y z", str(segments)]
    for k, key in enumerate(keys):
        groups = (" ".join("%.9g" % value for value in key[i:i + 3]) for i in (0, 3, 6))
        lines.append("   ".join(groups) + f"   # key {k}")
    return "".join(line + "\n" for line in lines).encode()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("output")
    shape = parser.add_mutually_exclusive_group(required=True)
    shape.add_argument("--points", help='points as "x,y,z x,y,z ..."')
    shape.add_argument("--circle", type=float, metavar="RADIUS")
    parser.add_argument("--height", type=float, default=0.0, help="y of the circle")
    parser.add_argument("--segments", type=int, default=8, help="segments of the circle")
    parser.add_argument("--text", action="store_true", help="write the text form of curve_tool")
    args = parser.parse_args()
    try:
        if args.circle is not None:
            points, closed = circle_points(args.circle, args.height, args.segments), True
        else:
            points, closed = parse_points(args.points), False
        keys = curve_keys(points, closed)
        data = curve_text(keys) if args.text else curve_bytes(keys)
    except ValueError as error:
        sys.exit(f"make_curve: {error}")
    with open(args.output, "wb") as out:
        out.write(data)
    print(f"make_curve: wrote {args.output} ({len(points) - 1} segments)")


if __name__ == "__main__":
    main()
