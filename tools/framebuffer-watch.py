#!/usr/bin/env python3
"""Watches the screen of an Xvfb started with -fbdir, from outside its machine.

Xvfb keeps its screen in an XWD file (Xvfb_screen0 in the -fbdir folder)
that it draws into directly, so another process, even one outside the chroot
the server runs in, sees the picture by reading that file.

  framebuffer-watch.py pixel XWD_FILE
      prints the middle pixel (RRGGBB) and whether any pixel is not black
  framebuffer-watch.py watch XWD_FILE [--interval S] [--log FILE]
      samples the screen every S seconds (0.25; every 0.05 s until the
      first lit screen, whose time is the figure most looked at) until
      SIGTERM or SIGINT, logs one line a sample, then prints a summary as
      NAME=VALUE lines:
      samples, lit_samples (any pixel not black), middle_lit_samples,
      first_lit_seconds (since the watch began; -1 if never),
      last_middle (RRGGBB)
"""
import argparse
import signal
import struct
import sys
import time

XWD_FILE_VERSION = 7
Z_PIXMAP = 2
HEADER_FIELDS = 25
COLOR_ENTRY_BYTES = 12
FIRST_LIT_INTERVAL = 0.05


class Screen:
    """One XWD picture: its layout, read from the header, and its pixels."""

    def __init__(self, data):
        self.data = data
        fields = self._header_fields(data)
        header_size, _, pixmap_format = fields[0:3]
        self.width, self.height = fields[4], fields[5]
        self.byte_order_msb = fields[7] == 1
        self.bits_per_pixel = fields[11]
        self.bytes_per_line = fields[12]
        self.masks = fields[14:17]
        colors = fields[19]
        if pixmap_format != Z_PIXMAP or self.bits_per_pixel not in (24, 32):
            raise ValueError("only 24- and 32-bit ZPixmap screens are read")
        self.pixels_at = header_size + colors * COLOR_ENTRY_BYTES

    @staticmethod
    def _header_fields(data):
        # The header's byte order is the writer's; the version field tells it.
        for order in (">", "<"):
            fields = struct.unpack_from(order + "%dI" % HEADER_FIELDS, data)
            if fields[1] == XWD_FILE_VERSION:
                return fields
        raise ValueError("not an XWD file (version 7)")

    def pixel(self, x, y):
        """The pixel at (x, y) as (red, green, blue), each 0 to 255."""
        step = self.bits_per_pixel // 8
        at = self.pixels_at + y * self.bytes_per_line + x * step
        value = int.from_bytes(self.data[at:at + step],
                               "big" if self.byte_order_msb else "little")
        return tuple(self._channel(value, mask) for mask in self.masks)

    @staticmethod
    def _channel(value, mask):
        if mask == 0:
            return 0
        shift = (mask & -mask).bit_length() - 1
        top = mask >> shift
        return ((value & mask) >> shift) * 255 // top

    def middle(self):
        return self.pixel(self.width // 2, self.height // 2)

    def any_lit(self):
        """Whether any pixel has colour; the padding byte of 32-bit pixels
        is left out, since the server may keep anything there."""
        rows = self.data[self.pixels_at:self.pixels_at + self.bytes_per_line * self.height]
        step = self.bits_per_pixel // 8
        for byte in self._colour_bytes():
            channel = rows[byte::step]
            if channel.count(0) != len(channel):
                return True
        return False

    def _colour_bytes(self):
        """Byte positions within a pixel that the colour masks cover."""
        step = self.bits_per_pixel // 8
        covered = 0
        for mask in self.masks:
            covered |= mask
        positions = []
        for byte in range(step):
            shift = 8 * (step - 1 - byte) if self.byte_order_msb else 8 * byte
            if covered & (0xFF << shift):
                positions.append(byte)
        return positions


def read_screen(path):
    with open(path, "rb") as f:
        return Screen(f.read())


def hex_colour(rgb):
    return "%02x%02x%02x" % rgb


def show_pixel(path):
    screen = read_screen(path)
    print("middle=%s lit=%d size=%dx%d" % (hex_colour(screen.middle()), screen.any_lit(),
                                           screen.width, screen.height))


class Watch:
    """Samples a screen until told to stop and counts what it saw."""

    def __init__(self, path, log):
        self.path, self.log = path, log
        self.started = time.monotonic()
        self.samples = self.lit = self.middle_lit = 0
        self.first_lit = -1.0
        self.last_middle = "000000"

    def sample(self):
        try:
            screen = read_screen(self.path)
            middle, lit = screen.middle(), screen.any_lit()
        except (OSError, ValueError, struct.error):
            return  # the server is starting or gone: no picture to judge
        seconds = time.monotonic() - self.started
        self.samples += 1
        self.last_middle = hex_colour(middle)
        if lit:
            self.lit += 1
            if self.first_lit < 0:
                self.first_lit = seconds
        if middle != (0, 0, 0):
            self.middle_lit += 1
        if self.log:
            self.log.write("%.2f middle=%s lit=%d\n" % (seconds, self.last_middle, lit))
            self.log.flush()

    def summary(self):
        return ("samples=%d\nlit_samples=%d\nmiddle_lit_samples=%d\n"
                "first_lit_seconds=%.2f\nlast_middle=%s\n"
                % (self.samples, self.lit, self.middle_lit, self.first_lit, self.last_middle))


def watch(path, interval, log_path):
    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(True))
    signal.signal(signal.SIGINT, lambda *_: stopping.append(True))
    log = open(log_path, "w") if log_path else None
    counts = Watch(path, log)
    while not stopping:
        counts.sample()
        time.sleep(interval if counts.first_lit >= 0 else min(interval, FIRST_LIT_INTERVAL))
    sys.stdout.write(counts.summary())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=("pixel", "watch"))
    parser.add_argument("xwd_file")
    parser.add_argument("--interval", type=float, default=0.25)
    parser.add_argument("--log")
    arguments = parser.parse_args()
    if arguments.mode == "pixel":
        show_pixel(arguments.xwd_file)
    else:
        watch(arguments.xwd_file, arguments.interval, arguments.log)


if __name__ == "__main__":
    main()
