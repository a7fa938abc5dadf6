#!/usr/bin/env python3
"""Writes one_hit.mid (run once; the file is committed).

Type 0, 480 ticks a quarter at 6000 BPM, so one tick is one frame at 48 kHz:
note 36 (C2) at velocity 100 starts at frame 4800 (0.1 s), its note-off a
quarter second later.
"""
import importlib.util
from pathlib import Path

NOTE, VELOCITY, START, LENGTH = 36, 100, 4800, 12000

HERE = Path(__file__).resolve().parent
# The MIDI file writer of the host tests, at the same tempo.
_spec = importlib.util.spec_from_file_location("host_fixtures", HERE.parent / "plugin_through_host" / "make_fixtures.py")
host_fixtures = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(host_fixtures)

events = [(START, [0x90, NOTE, VELOCITY]), (START + LENGTH, [0x80, NOTE, 0])]
(HERE / "one_hit.mid").write_bytes(host_fixtures.smf(events))
