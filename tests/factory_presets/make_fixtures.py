#!/usr/bin/env python3
"""Writes one_hit.mid (run once; the file is committed).

Type 0, 480 ticks a quarter at 6000 BPM, so one tick is one frame at 48 kHz:
note 36 (C2) at velocity 100 starts at frame 4800 (0.1 s), its note-off a
quarter second later.
"""
import struct
from pathlib import Path

NOTE, VELOCITY, START, LENGTH = 36, 100, 4800, 12000


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


track = vlq(0) + b"\xFF\x51\x03" + (10000).to_bytes(3, "big")
track += vlq(START) + bytes([0x90, NOTE, VELOCITY])
track += vlq(LENGTH) + bytes([0x80, NOTE, 0])
track += vlq(0) + b"\xFF\x2F\x00"
data = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track
(Path(__file__).resolve().parent / "one_hit.mid").write_bytes(data)
