"""The editor layout the artwork is drawn for, read from layout.table beside
this file (the table a test checks against the editor's own controls)."""

import os


def read_layout(path=os.path.join(os.path.dirname(os.path.abspath(__file__)), "layout.table")):
    """Answers {name: (left, top, right, bottom)} from the table's rows."""
    bounds = {}
    with open(path) as table:
        for line in table:
            fields = line.split("#", 1)[0].split()
            if fields:
                bounds[fields[1]] = tuple(int(v) for v in fields[2:6])
    return bounds


BOUNDS = read_layout()
WIDTH, HEIGHT = BOUNDS["background"][2:]
KNOBS = {  # label: top-left of the knob control
    name: BOUNDS[name][:2] for name in ("TUNE", "FINE", "ACCENT", "LEVEL", "DECAY", "TONE")
}
SWITCHES = [BOUNDS[name][:2] for name in ("midi-tune", "midi-accent", "long-decay")]
SWITCH_SIZE = (BOUNDS["midi-tune"][2] - BOUNDS["midi-tune"][0], BOUNDS["midi-tune"][3] - BOUNDS["midi-tune"][1])
PAD = BOUNDS["pad"]
LEARN = BOUNDS["learn"]
CLEAR = BOUNDS["clear"]
VALUE_BOUNDS = BOUNDS["value"]
# The hit lamp's centre relative to the pad.
PAD_LAMP_CX = (BOUNDS["lamp"][0] + BOUNDS["lamp"][2]) / 2.0 - PAD[0]
PAD_LAMP_CY = (BOUNDS["lamp"][1] + BOUNDS["lamp"][3]) / 2.0 - PAD[1]
