#!/usr/bin/env python3
"""Writes the MIDI files of these tests (run once; the files are committed).

Both are type 0 with 480 ticks a quarter at 6000 BPM (10000 us a quarter), so
one tick is one frame at 48 kHz and every event lands on the frame written here.
"""
import struct
import sys
from pathlib import Path

TEMPO_US_PER_QUARTER = 10000


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def smf(events):
    """events: (frame, bytes) pairs, in frame order."""
    track = vlq(0) + b"\xFF\x51\x03" + TEMPO_US_PER_QUARTER.to_bytes(3, "big")
    now = 0
    for frame, message in events:
        track += vlq(frame - now) + bytes(message)
        now = frame
    track += vlq(0) + b"\xFF\x2F\x00"
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480)
    return header + b"MTrk" + struct.pack(">I", len(track)) + track


# Notes either side of the 64/512/1024 block edges, two at one frame, a
# retrigger one frame after a hit, channel 10, velocity-0 note-ons and
# note-offs that must change nothing, a controller and a program change.
PATTERN = [
    (0, [0xB0, 74, 100]),
    (1, [0x90, 36, 100]),
    (2, [0x90, 43, 127]),
    (63, [0x99, 38, 127]),
    (64, [0x80, 36, 0]),
    (65, [0x90, 36, 1]),
    (511, [0x90, 40, 90]),
    (511, [0x90, 29, 60]),
    (513, [0x90, 29, 0]),
    (1023, [0x90, 48, 127]),
    (1024, [0x90, 47, 20]),
    (1025, [0x9F, 24, 64]),
    (3000, [0xC0, 5]),
    (4097, [0x90, 36, 110]),
    (9999, [0x90, 60, 127]),
    (10000, [0x80, 60, 64]),
    (22050, [0x90, 31, 80]),
    (48001, [0x90, 36, 127]),
]

# Hits far enough apart for each to ring out to exact silence at Decay 0
# (about 95000 frames) before the next one.
ONSET_FRAMES = [4801, 110017, 220000, 331057]
ONSETS = []
for frame in ONSET_FRAMES:
    ONSETS += [(frame, [0x90, 36, 120]), (frame + 100, [0x80, 36, 0])]


def fx_header(fx_magic, fx_id, count, body):
    record = fx_magic + struct.pack(">i", 1) + fx_id + struct.pack(">ii", 10101, count) + body
    return b"CcnK" + struct.pack(">I", len(record)) + record


def program_name(name):
    return name.encode().ljust(28, b"\0")


def parameter_program(fx_id, values):
    return fx_header(b"FxCk", fx_id, len(values), program_name("Init") + struct.pack(">%df" % len(values), *values))


VALUES = [0.25, 0.5, 0.5, 0.5, 0.75, 0.5, 0.0, 1.0, 0.0, 0.0, 0.0]

# Preset files a host must refuse, each with one fault. Damage the file
# format itself, not the plugin's own chunk: that one the plugin judges.
DAMAGED = {
    # The size field promises all eleven values; five are there.
    "truncated.fxp": parameter_program(b"Vdk1", VALUES)[: 8 + 48 + 5 * 4],
    "bad_magic.fxp": b"CcnQ" + parameter_program(b"Vdk1", VALUES)[4:],
    "other_plugin.fxp": parameter_program(b"Othr", VALUES),
    # A bank chunk announced at 4096 bytes with 10 present.
    "chunk_overrun.fxb": fx_header(b"FBCh", b"Vdk1", 1, struct.pack(">i", 0) + bytes(124) +
                                   struct.pack(">i", 4096) + bytes(10)),
}

if __name__ == "__main__":
    here = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent
    (here / "pattern.mid").write_bytes(smf(PATTERN))
    (here / "onsets.mid").write_bytes(smf(ONSETS))
    for name, data in DAMAGED.items():
        (here / name).write_bytes(data)
