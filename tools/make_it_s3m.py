"""Writes the songs of make_xm.py as Impulse Tracker (IT), OpenMPT (MPTM) or
Scream Tracker 3 (S3M) modules, for the sound layer's tests of formats other
than XM.

Only what those tests need: each instrument becomes a plain sample (no
envelopes), and Zxx is the only effect written, since the other effect
letters mean different things in these formats. IT pattern data is packed the
way Impulse Tracker packs it, reusing each channel's last mask and values, so
a repeated Zxx on a channel is stored as "same command as before".
"""

import struct

# The same pitch as the XM writer's notes: XM C-4 plays a sample at its base
# rate, which is C-5 in IT and C-4 in S3M.
IT_NOTE_SHIFT = 11           # XM note 1 (C-0) to IT note 11 is C-0 + 11 semitones
XM_KEY_OFF = 97
IT_KEY_OFF = 255
BASE_RATE = 8363
# The library takes an IT file for MPTM when its version fields say so and
# its last four bytes point at a block of OpenMPT's extensions (none here).
MPTM_VERSION = 0x0889
MPTM_EXTENSIONS = b"228"
# Saved by Impulse Tracker 2.14: for S3M files of Scream Tracker itself the
# library ignores Zxx, for those of later trackers it plays them as filters.
S3M_MADE_WITH = 0x3214


def effect_number(cell):
    if not cell.effect:
        return 0
    if cell.effect != "Z":
        raise ValueError(f"effect {cell.effect} has no IT/S3M equivalent here")
    return ord("Z") - ord("A") + 1


def text(value, size):
    return value.encode("latin-1")[:size].ljust(size, b"\0")


def it_note(xm_note):
    return IT_KEY_OFF if xm_note == XM_KEY_OFF else xm_note + IT_NOTE_SHIFT


def volume(cell):
    # XM stores "set volume v" as 0x10 + v; IT and S3M store v.
    return cell.volume - 0x10 if 0x10 <= cell.volume <= 0x50 else None


# --- IT and MPTM -----------------------------------------------------------

def it_pattern(pattern, channels):
    last_mask = [None] * channels
    last = [dict() for _ in range(channels)]
    data = bytearray()
    for row in pattern:
        for channel, cell in enumerate(row):
            fields = []
            if cell.note:
                fields.append(("note", 0x01, 0x10, (it_note(cell.note),)))
            if cell.instrument:
                fields.append(("instrument", 0x02, 0x20, (cell.instrument,)))
            if volume(cell) is not None:
                fields.append(("volume", 0x04, 0x40, (volume(cell),)))
            if cell.effect:
                fields.append(("effect", 0x08, 0x80, (effect_number(cell), cell.param)))
            if not fields:
                continue
            mask, stored = 0, bytearray()
            for name, new_bit, same_bit, values in fields:
                if last[channel].get(name) == values:
                    mask |= same_bit
                else:
                    mask |= new_bit
                    stored += bytes(values)
                    last[channel][name] = values
            if mask == last_mask[channel]:
                data.append(channel + 1)
            else:
                data += bytes([(channel + 1) | 0x80, mask])
                last_mask[channel] = mask
            data += stored
        data.append(0)
    return struct.pack("<HH4x", len(data), len(pattern)) + data


def it_sample_header(ins, data_offset):
    length = len(ins.samples)
    flags = 0x01 | (0x10 if ins.loop else 0)
    header = b"IMPS" + text(ins.name, 12) + bytes([0, 64, flags, ins.volume])
    header += text(ins.name, 26) + bytes([0x01, 0])  # signed samples, no default panning
    header += struct.pack("<IIIIIII", length, 0, length if ins.loop else 0, BASE_RATE, 0, 0,
                          data_offset)
    header += bytes(4)
    assert len(header) == 0x50
    return header


def it_bytes(song, version=0x0214):
    orders = bytes(song.orders) + b"\xff"
    samples = song.instruments
    header = b"IMPM" + text(song.name, 26) + struct.pack("<H", 0x1004)
    header += struct.pack("<HHHHHHHH", len(orders), 0, len(samples), len(song.patterns),
                          version, version, 0x09, 0)  # stereo, linear slides, sample mode
    header += bytes([128, 48, song.speed, song.bpm, 128, 0])
    header += struct.pack("<HII", 0, 0, 0)
    header += bytes([32] * song.channels + [0xA0] * (64 - song.channels))  # unused: disabled
    header += bytes([64] * 64)
    assert len(header) == 0xC0
    table_end = 0xC0 + len(orders) + 4 * (len(samples) + len(song.patterns))
    sample_headers = table_end
    body_start = sample_headers + 0x50 * len(samples)
    patterns = [it_pattern(p, song.channels) for p in song.patterns]
    pattern_offsets, at = [], body_start
    for p in patterns:
        pattern_offsets.append(at)
        at += len(p)
    data_offsets = []
    for ins in samples:
        data_offsets.append(at)
        at += len(ins.samples)
    out = header + orders
    out += b"".join(struct.pack("<I", sample_headers + 0x50 * i) for i in range(len(samples)))
    out += b"".join(struct.pack("<I", offset) for offset in pattern_offsets)
    out += b"".join(it_sample_header(ins, offset) for ins, offset in zip(samples, data_offsets))
    out += b"".join(patterns)
    out += b"".join(bytes(v & 0xFF for v in ins.samples) for ins in samples)
    return out


# --- S3M -------------------------------------------------------------------

def s3m_note(xm_note):
    if xm_note == XM_KEY_OFF:
        return 0xFE  # note cut: S3M has no key-off
    octave, semitone = divmod(xm_note - 1, 12)
    return (octave << 4) | semitone


def s3m_pattern(pattern):
    data = bytearray()
    for row in pattern[:64]:
        for channel, cell in enumerate(row):
            what, fields = channel, bytearray()
            if cell.note or cell.instrument:
                what |= 0x20
                fields += bytes([s3m_note(cell.note) if cell.note else 0xFF, cell.instrument])
            if volume(cell) is not None:
                what |= 0x40
                fields.append(volume(cell))
            if cell.effect:
                what |= 0x80
                fields += bytes([effect_number(cell), cell.param])
            if fields:
                data += bytes([what]) + fields
        data.append(0)
    data += bytes(64 - min(64, len(pattern)))  # S3M patterns always have 64 rows
    # The length counts its own two bytes, as Scream Tracker writes it.
    return struct.pack("<H", len(data) + 2) + data


def paragraphs(blob):
    return blob + bytes(-len(blob) % 16)


def s3m_bytes(song):
    orders = bytes(song.orders) + b"\xff"
    orders += b"\xff" * (len(orders) % 2)  # an even count
    samples = song.instruments
    header = text(song.name, 28) + bytes([0x1A, 16, 0, 0])
    header += struct.pack("<HHHHHH", len(orders), len(samples), len(song.patterns), 0, S3M_MADE_WITH, 2)
    header += b"SCRM" + bytes([64, song.speed, song.bpm, 0x80 | 48, 0, 0]) + bytes(8)
    header += struct.pack("<H", 0)
    # Channels alternate left (0 to 7) and right (8 to 15); the rest are unused.
    header += bytes([8 * (c % 2) + c // 2 if c < song.channels else 0xFF for c in range(32)])
    assert len(header) == 0x60
    head_length = 0x60 + len(orders) + 2 * (len(samples) + len(song.patterns))
    at = len(paragraphs(bytes(head_length)))
    sample_at = []
    for _ in samples:
        sample_at.append(at)
        at += 0x50
    pattern_blobs = [paragraphs(s3m_pattern(p)) for p in song.patterns]
    pattern_at = []
    for blob in pattern_blobs:
        pattern_at.append(at)
        at += len(blob)
    data_blobs = [paragraphs(bytes((v + 128) & 0xFF for v in ins.samples)) for ins in samples]
    data_at = []
    for blob in data_blobs:
        data_at.append(at)
        at += len(blob)
    out = header + orders
    out += b"".join(struct.pack("<H", a // 16) for a in sample_at)
    out += b"".join(struct.pack("<H", a // 16) for a in pattern_at)
    out = paragraphs(out)
    for ins, where in zip(samples, data_at):
        length = len(ins.samples)
        sample = bytes([1]) + text(ins.name, 12)
        sample += bytes([(where // 16) >> 16]) + struct.pack("<H", (where // 16) & 0xFFFF)
        sample += struct.pack("<IIIBBBB", length, 0, length if ins.loop else 0, ins.volume, 0, 0,
                              1 if ins.loop else 0)
        sample += struct.pack("<I", BASE_RATE) + bytes(12) + text(ins.name, 28) + b"SCRS"
        assert len(sample) == 0x50
        out += sample
    out += b"".join(pattern_blobs) + b"".join(data_blobs)
    return out


def mptm_bytes(song):
    it = it_bytes(song, MPTM_VERSION)
    return it + MPTM_EXTENSIONS + struct.pack("<I", len(it))


WRITERS = {
    ".it": it_bytes,
    ".mptm": mptm_bytes,
    ".s3m": s3m_bytes,
}
