#!/usr/bin/env python3
"""Writes small FastTracker 2 (XM) modules with synthesized instruments.

The modules are the player's test material and the bundled show's soundtrack.
Zxx commands in the pattern data are the show's sync points, so the writer can
also walk the song the way a tracker plays it (speed, tempo, pattern break,
position jump, pattern delay, pattern loop) and print when each Zxx plays.

    make_xm.py NAME OUT.xm            write the named module
    make_xm.py NAME OUT.it            the same as IT (also .mptm, .s3m; see make_it_s3m.py)
    make_xm.py NAME OUT.xm --timeline also print its sync timeline
    make_xm.py --list                 list the module names

Timeline lines: order pattern row channel value seconds (value in decimal).
"""

import math
import os
import random
import struct
import sys

TRACKER_NAME = "FastTracker v2.00"
KEY_OFF = 97

# Effect letters as XM stores them: 0-9 and A-Z map to 0..35.
EFFECT_NUMBERS = {str(d): d for d in range(10)}
EFFECT_NUMBERS.update({chr(ord("A") + i): 10 + i for i in range(26)})

SEMITONES = {"C": 0, "C#": 1, "D": 2, "D#": 3, "E": 4, "F": 5,
             "F#": 6, "G": 7, "G#": 8, "A": 9, "A#": 10, "B": 11}


def note(name):
    """'A-3' or 'C#4' to an XM note number (C-0 is 1)."""
    pitch, octave = name[:-1].rstrip("-"), int(name[-1])
    return octave * 12 + SEMITONES[pitch] + 1


class Cell:
    __slots__ = ("note", "instrument", "volume", "effect", "param")

    def __init__(self, note=0, instrument=0, volume=0, effect=None, param=0):
        self.note = note
        self.instrument = instrument
        self.volume = volume          # XM volume column byte (0x10..0x50 sets 0..64)
        self.effect = effect          # effect letter, or None
        self.param = param

    def is_empty(self):
        return not (self.note or self.instrument or self.volume or self.effect)


class Instrument:
    """One instrument with one 8-bit sample and an optional volume envelope."""

    def __init__(self, name, samples, loop=True, relative_note=0, envelope=None, volume=64):
        self.name = name
        self.samples = samples          # signed 8-bit values
        self.loop = loop
        self.relative_note = relative_note
        self.envelope = envelope or []  # (tick, volume 0..64) points
        self.volume = volume


# One waveform cycle of 32 samples plays C-4 at about 261 Hz.
CYCLE = 32


def waveform(kind):
    values = []
    for i in range(CYCLE):
        phase = i / CYCLE
        if kind == "square":
            v = 1.0 if phase < 0.5 else -1.0
        elif kind == "saw":
            v = 2.0 * phase - 1.0
        elif kind == "triangle":
            v = 4.0 * phase - 1.0 if phase < 0.5 else 3.0 - 4.0 * phase
        elif kind == "sine":
            v = math.sin(2.0 * math.pi * phase)
        else:
            raise ValueError(kind)
        values.append(int(round(v * 100)))
    return values


def kick_drum():
    """A sine that falls in pitch and dies away: played at 8363 Hz for C-4."""
    values, phase = [], 0.0
    for i in range(2400):
        t = i / 8363.0
        freq = 40.0 + 110.0 * math.exp(-t * 30.0)
        phase += 2.0 * math.pi * freq / 8363.0
        values.append(int(round(120 * math.sin(phase) * math.exp(-t * 9.0))))
    return values


def noise_burst(length, decay, seed):
    rng = random.Random(seed)
    return [int(round(rng.uniform(-110, 110) * math.exp(-decay * i / length)))
            for i in range(length)]


def standard_instruments():
    pluck = [(0, 64), (6, 48), (48, 26), (160, 12)]
    return [
        Instrument("square", waveform("square"), envelope=pluck, volume=40),
        Instrument("saw", waveform("saw"), envelope=[(0, 64), (12, 40), (60, 20)], volume=48),
        Instrument("triangle", waveform("triangle"), volume=64),
        Instrument("sine", waveform("sine"), volume=64),
        Instrument("kick", kick_drum(), loop=False, volume=64),
        Instrument("snare", noise_burst(2600, 5.0, 7), loop=False, volume=40),
        Instrument("hat", noise_burst(700, 6.0, 11), loop=False, volume=24),
    ]


# Instrument numbers of standard_instruments() (XM counts from 1).
SQUARE, SAW, TRIANGLE, SINE, KICK, SNARE, HAT = range(1, 8)


class Song:
    def __init__(self, name, channels, speed=6, bpm=125, instruments=None):
        self.name = name
        self.channels = channels
        self.speed = speed
        self.bpm = bpm
        self.instruments = instruments if instruments is not None else standard_instruments()
        self.patterns = []
        self.orders = []

    def new_pattern(self, rows=64):
        self.patterns.append([[Cell() for _ in range(self.channels)] for _ in range(rows)])
        return len(self.patterns) - 1

    def cell(self, pattern, row, channel):
        return self.patterns[pattern][row][channel]

    def put(self, pattern, row, channel, note_name=None, instrument=0, volume=None):
        c = self.cell(pattern, row, channel)
        c.note = KEY_OFF if note_name == "off" else (note(note_name) if note_name else 0)
        c.instrument = instrument
        c.volume = 0x10 + volume if volume is not None else 0

    def effect(self, pattern, row, channel, letter, param):
        c = self.cell(pattern, row, channel)
        c.effect, c.param = letter, param


# --- writing ---------------------------------------------------------------

def fixed_text(text, size):
    return text.encode("latin-1")[:size].ljust(size, b"\0")


def pack_cell(cell):
    if cell.is_empty():
        return b"\x80"
    fields = [(1, cell.note), (2, cell.instrument), (4, cell.volume),
              (8, EFFECT_NUMBERS[cell.effect] if cell.effect else 0),
              (16, cell.param if cell.effect else 0)]
    present = [(bit, value) for bit, value in fields if value]
    flags = 0x80 | sum(bit for bit, _ in present)
    return bytes([flags] + [value for _, value in present])


def pattern_bytes(pattern):
    data = b"".join(pack_cell(cell) for row in pattern for cell in row)
    return struct.pack("<IBHH", 9, 0, len(pattern), len(data)) + data


def envelope_bytes(points):
    padded = list(points)[:12] + [(0, 0)] * (12 - len(points[:12]))
    return b"".join(struct.pack("<HH", x, y) for x, y in padded)


def instrument_bytes(ins):
    header = struct.pack("<I", 263) + fixed_text(ins.name, 22) + struct.pack("<BH", 0, 1)
    header += struct.pack("<I", 40) + bytes(96)
    header += envelope_bytes(ins.envelope) + envelope_bytes([])
    header += bytes([len(ins.envelope), 0, 0, 0, 0, 0, 0, 0])
    header += bytes([1 if ins.envelope else 0, 0])
    header += bytes(4) + struct.pack("<H", 0) + bytes(22)
    assert len(header) == 263
    length = len(ins.samples)
    loop_start, loop_length, kind = (0, length, 1) if ins.loop else (0, 0, 0)
    sample = struct.pack("<IIIBbBBbB", length, loop_start, loop_length, ins.volume, 0, kind,
                         128, ins.relative_note, 0) + fixed_text(ins.name, 22)
    # Sample data is stored as differences between neighbours.
    deltas, previous = bytearray(), 0
    for value in ins.samples:
        deltas.append((value - previous) & 0xFF)
        previous = value
    return header + sample + bytes(deltas)


def xm_bytes(song):
    orders = bytes(song.orders) + bytes(256 - len(song.orders))
    header = b"Extended Module: " + fixed_text(song.name, 20) + b"\x1a"
    header += fixed_text(TRACKER_NAME, 20) + struct.pack("<H", 0x0104)
    header += struct.pack("<IHHHHHHHH", 276, len(song.orders), 0, song.channels,
                          len(song.patterns), len(song.instruments), 1, song.speed, song.bpm)
    header += orders
    body = b"".join(pattern_bytes(p) for p in song.patterns)
    body += b"".join(instrument_bytes(i) for i in song.instruments)
    return header + body


def write_module(song, path):
    """Writes XM, or the format that the other writer knows by the extension."""
    writer = xm_bytes
    extension = os.path.splitext(path)[1].lower()
    if extension != ".xm":
        import make_it_s3m
        writer = make_it_s3m.WRITERS.get(extension, xm_bytes)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as out:
        out.write(writer(song))


# --- playing order ---------------------------------------------------------

def played_rows(song):
    """Walks the song the way the tracker plays it.

    Yields (order, pattern, row, cells, start seconds) for every row that
    plays. A row that a pattern loop repeats plays again; a delayed row plays
    once, for longer; arriving at a row that already played (other than
    through a pattern loop) ends the song, as does running past the last order.
    """
    speed, bpm, seconds = song.speed, song.bpm, 0.0
    order, row = 0, 0
    visited = set()
    loop_start = [0] * song.channels
    loop_count = [0] * song.channels
    while order < len(song.orders) and (order, row) not in visited:
        visited.add((order, row))
        pattern = song.orders[order]
        cells = song.patterns[pattern][row]
        delay = 0
        for c in cells:
            if c.effect == "F" and c.param:
                if c.param < 32:
                    speed = c.param
                else:
                    bpm = c.param
            elif c.effect == "E" and c.param >> 4 == 0xE:
                delay = c.param & 15
        yield order, pattern, row, cells, seconds
        seconds += speed * (1 + delay) * 2.5 / bpm
        order, row = next_position(song, order, row, cells, loop_start, loop_count, visited)
    yield None, None, None, None, seconds


def next_position(song, order, row, cells, loop_start, loop_count, visited):
    jump, break_row, loop_to = None, None, None
    for channel, c in enumerate(cells):
        if c.effect == "B":
            jump = c.param
        elif c.effect == "D":
            break_row = (c.param >> 4) * 10 + (c.param & 15)
        elif c.effect == "E" and c.param >> 4 == 0x6:
            count = c.param & 15
            if count == 0:
                loop_start[channel] = row
            elif loop_count[channel] == 0:
                loop_count[channel] = count
                loop_to = loop_start[channel]
            else:
                loop_count[channel] -= 1
                if loop_count[channel]:
                    loop_to = loop_start[channel]
    if loop_to is not None:
        # The looped rows may play again without ending the song.
        for r in range(loop_to, row + 1):
            visited.discard((order, r))
        return order, loop_to
    if jump is not None or break_row is not None:
        order = jump if jump is not None else order + 1
        row = break_row if break_row is not None else 0
        if order < len(song.orders) and row >= len(song.patterns[song.orders[order]]):
            row = 0
        return order, row
    row += 1
    if row >= len(song.patterns[song.orders[order]]):
        return order + 1, 0
    return order, row


def timeline(song):
    """(order, pattern, row, channel, value, seconds) of every Zxx, as played."""
    events = []
    for order, pattern, row, cells, seconds in played_rows(song):
        if cells is None:
            break
        for channel, c in enumerate(cells):
            if c.effect == "Z":
                events.append((order, pattern, row, channel, c.param, seconds))
    return events


def song_seconds(song):
    """Playing time of the whole song."""
    return list(played_rows(song))[-1][4]


# --- the modules -----------------------------------------------------------

def backing(song, pattern, bass_root="A-2", lead_channel=1, bass_channel=0, drum_channel=2):
    """A plain groove under the sync commands: bass on every other row, a lead
    note every four rows and a kick on every eighth, so the audio is never
    silent."""
    rows = len(song.patterns[pattern])
    lead = ["A-4", "C-5", "E-5", "G-4"]
    for r in range(0, rows, 2):
        song.put(pattern, r, bass_channel, bass_root, SAW)
    for r in range(0, rows, 4):
        song.put(pattern, r, lead_channel, lead[(r // 4) % 4], SQUARE)
    for r in range(0, rows, 8):
        song.put(pattern, r, drum_channel, "C-4", KICK)


def basic_song():
    """One pattern with a Zxx of each kind of value."""
    song = Song("basic", channels=4, speed=3)
    p = song.new_pattern(32)
    backing(song, p)
    for row, value in [(0, 0x01), (8, 0x07), (16, 0x1B), (24, 0xFF), (31, 0x00)]:
        song.effect(p, row, 3, "Z", value)
    song.orders = [p]
    return song


def flow_song():
    """Pattern break, position jump, speed and tempo changes, and two Zxx in
    one row."""
    song = Song("flow", channels=4, speed=3)
    p0, p1, p2, p3 = (song.new_pattern(16) for _ in range(4))
    for p in (p0, p1, p2, p3):
        backing(song, p)
    song.effect(p0, 0, 3, "Z", 10)
    song.effect(p0, 4, 3, "Z", 11)
    song.effect(p0, 6, 3, "Z", 12)
    song.effect(p0, 6, 1, "D", 0x10)   # break to row 10 of the next order
    song.effect(p0, 8, 3, "Z", 99)     # skipped by the break
    song.effect(p1, 5, 3, "Z", 98)     # before the break target: skipped
    song.effect(p1, 10, 3, "Z", 13)
    song.effect(p1, 12, 3, "Z", 14)
    song.effect(p1, 12, 1, "B", 3)     # jump over order 2
    song.effect(p2, 0, 3, "Z", 97)     # never played
    song.effect(p3, 0, 3, "Z", 15)
    song.effect(p3, 0, 2, "Z", 16)     # same row, lower channel: comes first
    song.effect(p3, 1, 2, "F", 2)      # speed 2
    song.effect(p3, 2, 2, "F", 150)    # tempo 150
    song.effect(p3, 3, 3, "Z", 17)
    song.effect(p3, 15, 3, "Z", 18)
    song.orders = [p0, p1, p2, p3]
    return song


def delay_song():
    """A pattern delay on a row with a Zxx: the row plays once, for longer."""
    song = Song("delay", channels=4, speed=3)
    p = song.new_pattern(16)
    backing(song, p)
    song.effect(p, 2, 3, "Z", 20)
    song.effect(p, 4, 3, "Z", 21)
    song.effect(p, 4, 1, "E", 0xE4)    # row 4 lasts five times as long
    song.effect(p, 5, 3, "Z", 22)
    song.effect(p, 15, 3, "Z", 23)
    song.orders = [p]
    return song


def loop_song():
    """A pattern loop: the looped rows, and their Zxx, play three times."""
    song = Song("loop", channels=4, speed=3)
    p = song.new_pattern(16)
    backing(song, p)
    song.effect(p, 2, 1, "E", 0x60)    # loop start
    song.effect(p, 2, 3, "Z", 30)
    song.effect(p, 4, 3, "Z", 31)
    song.effect(p, 5, 3, "Z", 32)
    song.effect(p, 5, 1, "E", 0x62)    # back to row 2, twice
    song.effect(p, 6, 3, "Z", 33)
    song.effect(p, 15, 3, "Z", 34)
    song.orders = [p]
    return song


def same_row_song():
    """Z00 with other values on its row: a value after it (higher channel),
    and two Z00 on one row, which move the show on by one scene."""
    song = Song("samerow", channels=4, speed=3)
    p = song.new_pattern(32)
    backing(song, p)
    song.effect(p, 4, 2, "Z", 0x00)
    song.effect(p, 4, 3, "Z", 0x05)
    song.effect(p, 12, 3, "Z", 0x07)
    song.effect(p, 20, 2, "Z", 0x00)
    song.effect(p, 20, 3, "Z", 0x00)
    song.effect(p, 28, 3, "Z", 0x01)
    song.orders = [p]
    return song


def filter_song():
    """Zxx on the channel that plays the lead, with values that are filter
    settings for trackers whose macros make Zxx a filter."""
    song = Song("filter", channels=4, speed=3)
    p = song.new_pattern(32)
    backing(song, p)
    for row in range(0, 32, 4):
        song.effect(p, row, 1, "Z", 0x10 + row)
        song.effect(p, row + 2, 0, "Z", 0x08)
    song.orders = [p]
    return song


def filter_plain_song():
    """filter_song() without its Zxx cells: what it sounds like without sync."""
    song = filter_song()
    song.name = "filter plain"
    for pattern in song.patterns:
        for row in pattern:
            for cell in row:
                if cell.effect == "Z":
                    cell.effect, cell.param = None, 0
    return song


def large_song():
    """A long, busy module for measuring load time: 32 channels, 64 patterns
    of 256 rows with a note in most cells and a Zxx every eight rows, and a
    sample of a million bytes as modules with recorded sounds have."""
    song = Song("large", channels=32, speed=3)
    song.instruments.append(Instrument("long", noise_burst(1 << 20, 2.0, 13), loop=False))
    lead = ["A-4", "C-5", "E-5", "G-4"]
    for index in range(64):
        p = song.new_pattern(256)
        backing(song, p)
        for channel in range(3, 31):
            for row in range(channel % 2, 256, 2):
                song.put(p, row, channel, lead[(row + channel) % 4], TRIANGLE + channel % 2, 24)
        for row in range(0, 256, 8):
            song.effect(p, row, 31, "Z", (index + row) % 256)
        song.orders.append(p)
    return song


# The sync measurement's module: a row is 0.1 s, and a click with a white
# flash comes every fourth row from 1.2 s on.
CLICK_SPEED, CLICK_BPM = 5, 125
CLICK_ROWS = [(0, row) for row in range(12, 64, 4)] + [(1, row) for row in range(0, 60, 4)]


def click_song():
    """A short loud click and a white flash (Z01) on the same row, 28 times,
    silent in between, then Z00 to end a show of one scene: what
    tests/e2e/SyncEndToEndTest.cpp plays to measure how far the picture runs
    from the sound. The click is a 3 ms pulse of one sign, so its start
    stands out in a recording; a click every 0.4 s leaves no doubt which
    flash belongs to it."""
    song = Song("clicks", channels=2, speed=CLICK_SPEED, bpm=CLICK_BPM,
                instruments=[Instrument("click", [127] * 24, loop=False, volume=64)])
    first, second = song.new_pattern(64), song.new_pattern(64)
    for pattern, row in CLICK_ROWS:
        song.put(pattern, row, 0, "C-4", 1)
        song.effect(pattern, row, 1, "Z", 0x01)
    song.effect(second, 63, 1, "Z", 0x00)
    song.orders = [first, second]
    return song


# The soundtrack: A minor, four chords per pattern (one per bar), 125 BPM,
# speed 6, so a row is 0.12 s, a beat four rows and a pattern 7.68 s.
CHORDS = [("A", ["A", "C", "E"]), ("F", ["F", "A", "C"]),
          ("C", ["C", "E", "G"]), ("G", ["G", "B", "D"])]
MELODIES = [
    [0, None, 2, None, 1, None, 0, 1, 2, None, None, 1, 0, None, None, None],
    [2, None, 1, 2, None, 0, None, 1, 2, 2, None, 1, None, 0, None, None],
    [1, 2, None, 2, 1, None, 0, None, 1, None, 2, None, 1, 0, None, 1],
]
BASS, LEAD, KICKS, SNARES, ARP, SYNC = range(6)


def play_chords(song, p, with_lead, melody, lead_octave, with_arp, with_drums):
    for bar, (root, tones) in enumerate(CHORDS):
        base = bar * 16
        for step in range(0, 16, 2):
            octave = 3 if step in (6, 14) else 2
            song.put(p, base + step, BASS, f"{root}-{octave}", SAW)
        if with_lead:
            for step, tone in enumerate(melody):
                if tone is not None:
                    octave = lead_octave + (1 if tones[tone] in ("C", "D") and root != "C" else 0)
                    song.put(p, base + step, LEAD, f"{tones[tone]}-{octave}", SQUARE)
        if with_arp:
            for step in range(0, 16, 1):
                if step % 2 == 1:
                    song.put(p, base + step, ARP, f"{tones[(step // 2) % 3]}-5", TRIANGLE, 20)
        if with_drums:
            for step in (0, 8):
                song.put(p, base + step, KICKS, "C-4", KICK)
            for step in (4, 12):
                song.put(p, base + step, SNARES, "C-4", SNARE)
            for step in (2, 6, 10, 14):
                song.put(p, base + step, SNARES, "C-6", HAT)


# Sync commands of the soundtrack: order -> [(row, value)]. Value 0 changes
# scenes; 1 to 6 and 255 fire overlay effects; every value also runs the
# current scene's list. Each scene change is announced by a fade to black (3)
# four rows before and opened by a fade in from black (4) on its own row. The
# fade-in comes first there (lower channel): both values then act while the
# outgoing scene is still current, whichever frames they land in, and the
# fade-in takes over the black fade just as the new scene appears. Once, the
# knot fades to white (2) instead and the vector ball opens with a white
# flash (1); 27 flashes white in the middle of the vector ball.
SOUNDTRACK_SYNC = {
    0: [(0, 8), (32, 7), (48, 5)],                          # boxes
    1: [(0, 1), (16, 7), (32, 1), (48, 8), (60, 3)],
    2: [(0, 4), (0, 0), (16, 1), (32, 7), (48, 1)],         # skyfog
    3: [(0, 6), (16, 8), (32, 5), (48, 1), (60, 3)],
    4: [(0, 4), (0, 0), (16, 7), (32, 1), (48, 8)],         # orbit
    5: [(0, 5), (16, 1), (32, 6), (48, 7), (60, 3)],
    6: [(0, 4), (0, 0), (16, 1), (24, 8), (32, 1), (48, 5)],  # tunnel
    7: [(0, 7), (16, 1), (32, 8), (48, 6), (60, 3)],
    8: [(0, 4), (0, 0), (16, 7), (32, 1), (48, 8)],         # flyby
    9: [(0, 5), (16, 1), (32, 7), (48, 8), (60, 3)],
    10: [(0, 4), (0, 0), (16, 1), (32, 5), (48, 7)],        # floor
    11: [(0, 8), (16, 6), (32, 1), (48, 7), (60, 3)],
    12: [(0, 4), (0, 0), (16, 5), (32, 7), (48, 1)],        # knot
    13: [(0, 6), (16, 8), (32, 1), (48, 5), (60, 2)],   # fade to white ...
    14: [(0, 1), (0, 0), (16, 1), (32, 5), (48, 7)],    # ... and out of it: vball
    15: [(0, 8), (16, 6), (24, 27), (32, 7), (48, 8), (60, 3)],
    16: [(0, 4), (0, 0), (16, 5), (32, 7), (48, 6)],        # symbols
    17: [(0, 8), (16, 1), (32, 7), (48, 8), (60, 3)],
    18: [(0, 4), (0, 0), (8, 7), (56, 8)],                  # models: title, then textured
    19: [(16, 9), (32, 8), (48, 1), (60, 3)],
    20: [(0, 4), (0, 0), (8, 7)],                           # greetings
    21: [(0, 8), (16, 9), (27, 255), (63, 0)],  # slow white until the show ends
}


def soundtrack_song():
    """The bundled show's music: about 169 s, eleven scenes of about 15 s."""
    song = Song("kestova soundtrack", channels=6, speed=6, bpm=125)
    plan = [  # lead, melody, octave, arp, drums
        (False, 0, 4, False, False), (False, 0, 4, False, True),
        (True, 0, 4, False, True), (True, 1, 4, False, True),
        (True, 2, 5, True, True), (True, 1, 5, True, True),
        (True, 0, 4, True, True), (True, 2, 4, True, True),
        (True, 1, 5, False, True), (True, 0, 4, False, True),
        (True, 2, 4, False, True), (True, 1, 4, True, True),
        (True, 0, 5, True, True), (True, 2, 5, True, True),
        (True, 1, 4, True, True), (True, 0, 4, True, True),
        (True, 2, 5, False, True), (True, 1, 5, False, True),
        (False, 0, 4, True, True), (True, 1, 4, True, True),
        (True, 2, 4, False, True), (True, 0, 4, False, False),
    ]
    for order, (lead, melody, octave, arp, drums) in enumerate(plan):
        p = song.new_pattern(64)
        play_chords(song, p, lead, MELODIES[melody], octave, arp, drums)
        # Two values on one row: the first on the arpeggio channel (which
        # rests there), so that channel order keeps their order.
        rows = [row for row, _ in SOUNDTRACK_SYNC[order]]
        for index, (row, value) in enumerate(SOUNDTRACK_SYNC[order]):
            shared = rows.count(row) > 1
            channel = ARP if shared and rows.index(row) == index else SYNC
            if channel == ARP:
                song.cell(p, row, ARP).note = song.cell(p, row, ARP).instrument = 0
                song.cell(p, row, ARP).volume = 0
            song.effect(p, row, channel, "Z", value)
        song.orders.append(p)
    # Final bars: the last chord rings out under the slow fade to white.
    last = len(song.patterns) - 1
    song.put(last, 48, LEAD, "A-4", SQUARE)
    song.put(last, 48, BASS, "A-2", SAW)
    return song


SONGS = {
    "basic": basic_song,
    "flow": flow_song,
    "delay": delay_song,
    "loop": loop_song,
    "samerow": same_row_song,
    "filter": filter_song,
    "filter-plain": filter_plain_song,
    "soundtrack": soundtrack_song,
    "large": large_song,
    "clicks": click_song,
}


def main(argv):
    if len(argv) == 2 and argv[1] == "--list":
        print("\n".join(sorted(SONGS)))
        return 0
    if len(argv) not in (3, 4) or argv[1] not in SONGS or (len(argv) == 4 and argv[3] != "--timeline"):
        sys.stderr.write(__doc__)
        return 2
    song = SONGS[argv[1]]()
    write_module(song, argv[2])
    if len(argv) == 4:
        for order, pattern, row, channel, value, seconds in timeline(song):
            print(f"{order} {pattern} {row} {channel} {value} {seconds:.4f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
