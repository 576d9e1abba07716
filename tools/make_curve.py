#!/usr/bin/env python3
"""Writes a curve file (the 2564-byte path format the scene scripts' "curve"
command reads) from a list of points or as a circle.

Handles are chosen so the path runs smoothly through every point (tangents
of a Catmull-Rom spline); a closed path also runs smoothly through its start.

  make_curve.py OUT.crv --points "0,0,0 5,2,0 10,0,-5"
  make_curve.py OUT.crv --circle 8 --height 2 --segments 8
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


def curve_bytes(points, closed):
    if not 2 <= len(points) <= KEYS:
        raise ValueError(f"a path needs 2 to {KEYS} points, got {len(points)}")
    data = bytearray(FILE_BYTES)
    struct.pack_into("<i", data, 0, len(points) - 1)
    for k, (point, (in_handle, out_handle)) in enumerate(zip(points, smooth_handles(points, closed))):
        struct.pack_into("<9f", data, 4 + k * KEY_BYTES, *point, *in_handle, *out_handle)
    return bytes(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("output")
    shape = parser.add_mutually_exclusive_group(required=True)
    shape.add_argument("--points", help='points as "x,y,z x,y,z ..."')
    shape.add_argument("--circle", type=float, metavar="RADIUS")
    parser.add_argument("--height", type=float, default=0.0, help="y of the circle")
    parser.add_argument("--segments", type=int, default=8, help="segments of the circle")
    args = parser.parse_args()
    try:
        if args.circle is not None:
            points, closed = circle_points(args.circle, args.height, args.segments), True
        else:
            points, closed = parse_points(args.points), False
        data = curve_bytes(points, closed)
    except ValueError as error:
        sys.exit(f"make_curve: {error}")
    with open(args.output, "wb") as out:
        out.write(data)
    print(f"make_curve: wrote {args.output} ({len(points) - 1} segments)")


if __name__ == "__main__":
    main()
