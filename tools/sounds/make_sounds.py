#!/usr/bin/python3
"""Draws docs/sounds.png: one tile per factory kick, with its name, note and
pitch, decay time and the waveform of its first 800 ms.

The waveforms come from real renders: each preset file is loaded into the
32-bit library by the Windows host under Wine and plays one hit. Names,
notes, pitches and decays come from the kick table through tamblor-kicks, so
the picture shows what the table promises next to what the library plays.
Needs the win32 and native trees (make win32 native) and Debian's
python3-numpy, python3-pil and fonts-dejavu-core, as tools/art does.
"""

import os
import struct
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLE = os.path.join(ROOT, "presets", "kicks.table")
HIT = os.path.join(ROOT, "tests", "factory_presets", "one_hit.mid")
HIT_FRAME = 4800  # where one_hit.mid starts its note
SHOWN_SECONDS = 0.8

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
BOLD = ImageFont.truetype(FONT_DIR + "/DejaVuSansCondensed-Bold.ttf", 17)
BOOK = ImageFont.truetype(FONT_DIR + "/DejaVuSansCondensed.ttf", 13)
SMALL = ImageFont.truetype(FONT_DIR + "/DejaVuSansCondensed.ttf", 11)

# The editor's palette: orange panel ink on a dark well.
BACKGROUND = (28, 26, 24)
TILE = (44, 40, 36)
WELL = (20, 19, 18)
ORANGE = (246, 146, 52)
INK = (228, 219, 203)
DIM = (150, 142, 130)
COLUMNS, TILE_W, TILE_H, GAP = 4, 300, 170, 12
WAVE_TOP, WAVE_H = 62, 96


def kicks():
    """(file, name, note, Hz, decay, character) for every row of the table."""
    tool = os.path.join(ROOT, "build", "native", "tamblor-kicks")
    out = subprocess.run([tool, "list", TABLE], check=True, capture_output=True, text=True).stdout
    return [line.split("\t") for line in out.splitlines()]


def render(preset, wav):
    host = os.path.join(ROOT, "build", "win32", "tamblor-host.exe")
    dll = os.path.join(ROOT, "build", "win32", "Tamblor.dll")
    subprocess.run([os.path.join(ROOT, "scripts", "wine-run"), "win32", host, "render", dll, wav,
                    "--midi", HIT, "--load", preset, "--sample-rate", "48000", "--precision", "64",
                    "--format", "float64", "--length", "1"], check=True, capture_output=True)


def read_wav(path):
    """First channel of a 64-bit float WAV and its rate."""
    data = open(path, "rb").read()
    fmt = data.find(b"fmt ")
    channels, rate = struct.unpack("<HI", data[fmt + 10:fmt + 16])
    start = data.find(b"data")
    size = struct.unpack("<I", data[start + 4:start + 8])[0]
    samples = np.frombuffer(data[start + 8:start + 8 + size], "<f8").reshape(-1, channels)
    return samples[:, 0], rate


def draw_wave(draw, x0, y0, width, height, samples):
    """Min/max of the samples under each pixel column, filled, around a centre line."""
    mid = y0 + height / 2.0
    draw.rectangle([x0, y0, x0 + width - 1, y0 + height - 1], fill=WELL)
    draw.line([x0, mid, x0 + width - 1, mid], fill=(60, 56, 50))
    columns = np.array_split(samples, width)
    for i, part in enumerate(columns):
        top = mid - float(part.max()) * height / 2.0
        bottom = mid - float(part.min()) * height / 2.0
        draw.line([x0 + i, top, x0 + i, bottom], fill=ORANGE)


def tile(draw, x, y, kick, samples):
    _, name, note, hz, decay, character = kick
    draw.rounded_rectangle([x, y, x + TILE_W - 1, y + TILE_H - 1], radius=8, fill=TILE)
    draw.text((x + 12, y + 10), name, font=BOLD, fill=INK)
    shown = "%s  %.2f Hz  decay %.2f s" % (note, float(hz), float(decay))
    draw.text((x + 12, y + 34), shown, font=BOOK, fill=ORANGE)
    draw_wave(draw, x + 12, y + WAVE_TOP, TILE_W - 24, WAVE_H, samples)
    draw.text((x + TILE_W - 12, y + WAVE_TOP + WAVE_H + 2), "800 ms", font=SMALL, fill=DIM, anchor="ra")


def main():
    rows = kicks()
    lines = (len(rows) + COLUMNS - 1) // COLUMNS
    width = COLUMNS * TILE_W + (COLUMNS + 1) * GAP
    height = lines * TILE_H + (lines + 1) * GAP
    image = Image.new("RGB", (width, height), BACKGROUND)
    draw = ImageDraw.Draw(image)
    with tempfile.TemporaryDirectory(dir=os.path.join(ROOT, "build")) as work:
        for i, kick in enumerate(rows):
            wav = os.path.join(work, "kick.wav")
            render(os.path.join(ROOT, "presets", kick[0]), wav)
            samples, rate = read_wav(wav)
            shown = samples[HIT_FRAME:HIT_FRAME + int(SHOWN_SECONDS * rate)]
            x = GAP + (i % COLUMNS) * (TILE_W + GAP)
            y = GAP + (i // COLUMNS) * (TILE_H + GAP)
            tile(draw, x, y, kick, shown)
    target = os.path.join(ROOT, "docs", "sounds.png")
    image.save(target, format="PNG", optimize=False, compress_level=9)
    print("wrote", target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
