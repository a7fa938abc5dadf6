#!/usr/bin/python3
"""Draws the editor's seven images into resources/img/.

Everything is computed from signed distance fields on a 4x supersampled grid and
box-filtered down, so edges are antialiased without depending on any drawing
library's rasteriser. Small printed labels are rendered at 1x with FreeType
hinting so they stay crisp. Noise comes from an integer hash of the pixel
position, so every run writes the same bytes.
"""

import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

# Where the editor puts its controls (layout.table, checked against the editor).
from layout import CLEAR, HEIGHT, KNOBS, LEARN, PAD, PAD_LAMP_CX, PAD_LAMP_CY, SWITCH_SIZE, SWITCHES, \
    VALUE_BOUNDS, WIDTH

SUPERSAMPLE = 4
FONT_DIR = "/usr/share/fonts/truetype"
BOLD_CONDENSED = FONT_DIR + "/dejavu/DejaVuSansCondensed-Bold.ttf"
BOLD = FONT_DIR + "/dejavu/DejaVuSans-Bold.ttf"
LIGHT = FONT_DIR + "/dejavu/DejaVuSans-ExtraLight.ttf"
BOOK_CONDENSED = FONT_DIR + "/dejavu/DejaVuSansCondensed.ttf"

# Light comes from the upper left, as on a studio desk.
LIGHT_DIR = np.array([-0.55, -0.835])

ORANGE_TOP = (246, 146, 52)
ORANGE_BOTTOM = (212, 98, 24)
INK = (228, 219, 203)
AMBER = (255, 178, 64)
KNOB_SWEEP_DEGREES = 300.0
KNOB_FRAMES = 60


# ---------------------------------------------------------------- canvas ---

class Canvas:
    """A supersampled straight-alpha RGBA surface with float channels 0..1."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        xs = (np.arange(width * SUPERSAMPLE) + 0.5) / SUPERSAMPLE
        ys = (np.arange(height * SUPERSAMPLE) + 0.5) / SUPERSAMPLE
        self.x, self.y = np.meshgrid(xs.astype(np.float32), ys.astype(np.float32))
        shape = self.x.shape
        self.rgb = np.zeros(shape + (3,), np.float32)  # premultiplied
        self.alpha = np.zeros(shape, np.float32)

    def paint(self, coverage, colour, opacity=1.0):
        """Source-over composite of colour (tuple or field, 0..255) through coverage."""
        a = np.clip(coverage * opacity, 0.0, 1.0).astype(np.float32)
        col = np.asarray(colour, np.float32) / 255.0
        self.rgb = col * a[..., None] + self.rgb * (1.0 - a[..., None])
        self.alpha = a + self.alpha * (1.0 - a)

    def downsample(self):
        """Box-filters to 1x; answers straight rgb (h, w, 3) and alpha (h, w)."""
        h, w, s = self.height, self.width, SUPERSAMPLE
        rgb = self.rgb.reshape(h, s, w, s, 3).mean(axis=(1, 3))
        alpha = self.alpha.reshape(h, s, w, s).mean(axis=(1, 3))
        safe = np.where(alpha > 1e-6, alpha, 1.0)
        rgb = np.where(alpha[..., None] > 1e-6, rgb / safe[..., None], 0.0)
        return Flat(rgb, alpha)


class Flat:
    """A 1x straight-alpha image used for text overlays and output."""

    def __init__(self, rgb, alpha):
        self.rgb, self.alpha = rgb, alpha

    def paint(self, coverage, colour, opacity=1.0):
        sa = np.clip(coverage * opacity, 0.0, 1.0)[..., None]
        da = self.alpha[..., None]
        col = np.asarray(colour, np.float32) / 255.0
        out_a = sa + da * (1.0 - sa)
        safe = np.where(out_a > 1e-6, out_a, 1.0)
        self.rgb = np.where(out_a > 1e-6, (col * sa + self.rgb * da * (1.0 - sa)) / safe, 0.0)
        self.alpha = out_a[..., 0]

    def to_bytes(self):
        rgba = np.concatenate([self.rgb, self.alpha[..., None]], axis=2)
        out = np.round(np.clip(rgba, 0.0, 1.0) * 255.0).astype(np.uint8)
        out[out[..., 3] == 0] = 0  # fully transparent pixels carry no colour
        return out


def stack_frames(frames, total_height=None):
    """Stacks 1x RGBA frames top to bottom, padding with transparent rows."""
    image = np.concatenate(frames, axis=0)
    if total_height is not None and total_height > image.shape[0]:
        pad = np.zeros((total_height - image.shape[0],) + image.shape[1:], np.uint8)
        image = np.concatenate([image, pad], axis=0)
    return image


def save_png(path, rgba):
    Image.fromarray(rgba, "RGBA").save(path, format="PNG", optimize=False, compress_level=9)


# ------------------------------------------------------------- geometry ---

def coverage(distance):
    """Antialiased coverage of a signed distance (1x units, negative inside)."""
    return np.clip(0.5 - distance * SUPERSAMPLE, 0.0, 1.0)


def soft(distance, width):
    """Coverage that fades over width pixels, for glows and shadows."""
    return np.clip(0.5 - distance / max(width, 1e-3), 0.0, 1.0)


def circle_sd(cv, cx, cy, r):
    return np.hypot(cv.x - cx, cv.y - cy) - r


def rrect_sd(cv, x0, y0, x1, y1, radius):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - radius, (y1 - y0) / 2.0 - radius
    qx = np.abs(cv.x - cx) - hx
    qy = np.abs(cv.y - cy) - hy
    outside = np.hypot(np.maximum(qx, 0.0), np.maximum(qy, 0.0))
    inside = np.minimum(np.maximum(qx, qy), 0.0)
    return outside + inside - radius


def capsule_sd(cv, ax, ay, bx, by, r):
    px, py = cv.x - ax, cv.y - ay
    dx, dy = bx - ax, by - ay
    t = np.clip((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0)
    return np.hypot(px - t * dx, py - t * dy) - r


def gradient_normal(distance):
    """Outward unit normal of a distance field, from its finite differences."""
    gy, gx = np.gradient(distance)
    length = np.hypot(gx, gy) + 1e-9
    return gx / length, gy / length


def facing_light(distance):
    """+1 where an outward normal faces the light, -1 where it faces away."""
    nx, ny = gradient_normal(distance)
    return nx * LIGHT_DIR[0] + ny * LIGHT_DIR[1]


def vertical_mix(cv, top, bottom, y0, y1):
    t = np.clip((cv.y - y0) / float(y1 - y0), 0.0, 1.0)[..., None]
    return np.asarray(top, np.float32) * (1.0 - t) + np.asarray(bottom, np.float32) * t


def box_blur(field, radius, axis):
    if radius <= 0:
        return field
    pad = [(0, 0)] * field.ndim
    pad[axis] = (radius + 1, radius)
    padded = np.pad(field, pad, mode="edge")
    summed = np.cumsum(padded, axis=axis, dtype=np.float64)
    upper = np.take(summed, np.arange(2 * radius + 1, summed.shape[axis]), axis=axis)
    lower = np.take(summed, np.arange(0, summed.shape[axis] - 2 * radius - 1), axis=axis)
    return ((upper - lower) / (2 * radius + 1)).astype(np.float32)


def blur(field, radius_px):
    """Near-Gaussian blur (three box passes) with radius in 1x pixels."""
    r = max(1, int(round(radius_px * SUPERSAMPLE / 1.7)))
    for _ in range(3):
        field = box_blur(field, r, 0)
        field = box_blur(field, r, 1)
    return field


def hash_noise(shape, seed):
    """Uniform 0..1 noise from an integer hash of the sample position."""
    ys, xs = np.indices(shape, dtype=np.uint32)
    h = xs * np.uint32(374761393) + ys * np.uint32(668265263) + np.uint32(seed * 2654435761 & 0xFFFFFFFF)
    h = (h ^ (h >> np.uint32(13))) * np.uint32(1274126177)
    h = h ^ (h >> np.uint32(16))
    return (h & np.uint32(0xFFFFFF)).astype(np.float32) / float(0xFFFFFF)


# ------------------------------------------------------------------ text ---

def font(path, size):
    return ImageFont.truetype(path, size)


def text_mask(width, height, text, face, x, y, anchor="ms", spacing=0.0, scale=1):
    """Coverage of text at (x, y); spacing adds pixels between letters."""
    image = Image.new("L", (width * scale, height * scale), 0)
    draw = ImageDraw.Draw(image)
    if spacing == 0.0:
        draw.text((x * scale, y * scale), text, fill=255, font=face, anchor=anchor)
    else:
        advances = [face.getlength(ch) + spacing * scale for ch in text]
        total = sum(advances) - spacing * scale
        horizontal = anchor[0]
        start = x * scale - {"l": 0.0, "m": total / 2.0, "r": total}[horizontal]
        for ch, advance in zip(text, advances):
            draw.text((start, y * scale), ch, fill=255, font=face, anchor="l" + anchor[1])
            start += advance
    return np.asarray(image, np.float32) / 255.0


def print_label(flat, text, x, y, size=9, anchor="ms", colour=INK, spacing=0.8, face_path=BOLD_CONDENSED):
    """Silkscreened label with a faint shadow so it sits on the metal."""
    h, w = flat.alpha.shape
    face = font(face_path, size)
    shadow = text_mask(w, h, text, face, x, y + 1, anchor, spacing)
    flat.paint(shadow, (0, 0, 0), 0.55)
    flat.paint(text_mask(w, h, text, face, x, y, anchor, spacing), colour)


# ------------------------------------------------------------------ knob ---

def knob_static(cv):
    """Shadow, skirt base and cap of the knob: everything that does not turn."""
    c = 25.0
    shadow = blur(coverage(circle_sd(cv, c + 0.9, c + 1.8, 18.2)), 2.0)
    cv.paint(shadow, (0, 0, 0), 0.75)

    skirt = circle_sd(cv, c, c, 18.0)
    light = facing_light(skirt)
    base = 34.0 + 10.0 * light
    cv.paint(coverage(skirt), np.stack([base, base * 0.96, base * 0.92], axis=-1))
    return skirt


def knob_turning(cv, skirt, angle_deg):
    """Knurling, cap and pointer for one pointer angle (0 = up, clockwise)."""
    c = 25.0
    a = np.radians(angle_deg)
    theta = np.arctan2(cv.x - c, -(cv.y - c))  # same convention as angle
    r = np.hypot(cv.x - c, cv.y - c)

    # Knurled grip: 40 ridges that travel with the knob.
    ridge = np.cos(40.0 * (theta - a))
    band = np.clip((r - 14.4) * 2.0, 0.0, 1.0) * coverage(skirt)
    light = facing_light(circle_sd(cv, c, c, 18.0))
    shade = 30.0 + 14.0 * light + 9.0 * ridge
    cv.paint(band, np.stack([shade, shade * 0.96, shade * 0.92], axis=-1))
    # Rim catch-light along the top-left edge of the skirt.
    rim = coverage(np.abs(r - 17.4) - 0.45) * np.clip(light, 0.0, 1.0)
    cv.paint(rim, (150, 140, 128), 0.55)

    # Cap: a raised step, then spun dark metal with conic highlights.
    step = circle_sd(cv, c, c, 14.6)
    step_light = facing_light(step)
    cv.paint(coverage(step), np.stack([40 + 40 * step_light] * 3, axis=-1) * np.array([1.0, 0.97, 0.93]))
    cap = circle_sd(cv, c, c, 13.6)
    conic = np.abs(np.cos(theta - np.radians(-35.0))) ** 6
    spun = 52.0 + 44.0 * conic + 6.0 * np.cos(r * 5.1)
    lift = np.clip(1.0 - (cv.y - (c - 13.6)) / 27.2, 0.0, 1.0) * 14.0
    grey = spun + lift
    cv.paint(coverage(cap), np.stack([grey, grey * 0.975, grey * 0.94], axis=-1))

    # Pointer: an amber line on the cap and a notch through the skirt.
    sx, sy = np.sin(a), -np.cos(a)
    shadow = capsule_sd(cv, c + 4.0 * sx + 0.4, c + 4.0 * sy + 0.7, c + 12.2 * sx + 0.4, c + 12.2 * sy + 0.7, 1.3)
    cv.paint(soft(shadow, 1.2), (0, 0, 0), 0.55)
    pointer = capsule_sd(cv, c + 4.0 * sx, c + 4.0 * sy, c + 12.2 * sx, c + 12.2 * sy, 1.15)
    cv.paint(coverage(pointer), AMBER)
    notch = capsule_sd(cv, c + 15.3 * sx, c + 15.3 * sy, c + 17.6 * sx, c + 17.6 * sy, 0.8)
    cv.paint(coverage(notch), (255, 214, 150), 0.9)


def make_knob_strip():
    frames = []
    base = Canvas(50, 50)
    skirt = knob_static(base)
    for i in range(KNOB_FRAMES):
        cv = Canvas(50, 50)
        cv.rgb, cv.alpha = base.rgb.copy(), base.alpha.copy()
        angle = -KNOB_SWEEP_DEGREES / 2.0 + KNOB_SWEEP_DEGREES * i / (KNOB_FRAMES - 1)
        knob_turning(cv, skirt, angle)
        frames.append(cv.downsample().to_bytes())
    return stack_frames(frames)


# -------------------------------------------------------------- switches ---

def orange_body(cv, x0, y0, x1, y1, radius, darken=1.0):
    """An orange moulded cap with a bevelled edge."""
    body = rrect_sd(cv, x0, y0, x1, y1, radius)
    fill = vertical_mix(cv, ORANGE_TOP, ORANGE_BOTTOM, y0, y1) * darken
    cv.paint(coverage(body), fill)
    edge = np.clip(1.0 + body / 1.6, 0.0, 1.0) * coverage(body)  # 1.6 px bevel band
    light = facing_light(body)
    cv.paint(edge * np.clip(light, 0, 1), (255, 226, 170), 0.7)
    cv.paint(edge * np.clip(-light, 0, 1), (90, 34, 6), 0.6)
    return body


def lamp_glow(cv, sd, lit, glow_width):
    if lit:
        cv.paint(soft(sd, glow_width) * 0.9, (255, 60, 30), 0.55)


def make_switch():
    frames = []
    for lit in (False, True):
        cv = Canvas(44, 24)
        orange_body(cv, 0.3, 0.3, 43.7, 23.7, 3.2)
        # Lamp window: a dark bezel with a red lens.
        bezel = rrect_sd(cv, 9.0, 7.0, 35.0, 17.0, 2.6)
        cv.paint(coverage(bezel + 0.9), (255, 214, 160), 0.35)  # lower lip catches the light
        cv.paint(coverage(bezel), (34, 14, 8))
        lens = rrect_sd(cv, 10.4, 8.4, 33.6, 15.6, 1.8)
        if lit:
            core = np.clip(1.0 - np.hypot((cv.x - 22.0) / 12.0, (cv.y - 12.0) / 4.5), 0.0, 1.0)
            colour = vertical_mix(cv, (255, 70, 44), (230, 26, 14), 8.4, 15.6)
            colour = colour + core[..., None] * np.array([0.0, 120.0, 90.0], np.float32)
            cv.paint(coverage(lens), np.clip(colour, 0, 255))
        else:
            cv.paint(coverage(lens), vertical_mix(cv, (96, 16, 12), (62, 8, 6), 8.4, 15.6))
        glint = rrect_sd(cv, 11.6, 9.0, 32.4, 10.6, 0.8)
        cv.paint(coverage(glint), (255, 255, 255), 0.22 if lit else 0.14)
        lamp_glow(cv, bezel, lit, 3.0)
        frames.append(cv.downsample().to_bytes())
    return stack_frames(frames)


# ------------------------------------------------------------------- pad ---

def make_pad():
    frames = []
    for pressed in (False, True):
        cv = Canvas(44, 85)
        darken = 0.86 if pressed else 1.0
        orange_body(cv, 0.3, 0.3, 43.7, 84.7, 5.0, darken)
        # Dished rubber face: darker towards the top where the dish falls into shade.
        dish = rrect_sd(cv, 3.2, 3.2, 40.8, 81.8, 3.6)
        cv.paint(coverage(dish), vertical_mix(cv, (196, 86, 18), (238, 128, 40), 3.2, 81.8) * darken)
        light = facing_light(dish)
        rim = np.clip(1.0 + dish / 1.4, 0.0, 1.0) * coverage(dish)
        cv.paint(rim * np.clip(-light, 0, 1), (255, 220, 160), 0.5)  # inner edge: lit from the far side
        cv.paint(rim * np.clip(light, 0, 1), (80, 28, 4), 0.5)
        # Grip dimples across the lower face.
        for row in range(9):
            for col in range(5):
                x = 9.0 + col * 6.5
                y = 38.0 + row * 4.9
                d = circle_sd(cv, x, y, 1.35)
                cv.paint(coverage(d), (150, 58, 8), 0.55 * darken)
                cv.paint(coverage(circle_sd(cv, x + 0.35, y + 0.45, 0.7)) * coverage(d), (255, 200, 130), 0.35)
        # Bezel the hit lamp sits in.
        ring = circle_sd(cv, PAD_LAMP_CX, PAD_LAMP_CY, 6.7)
        cv.paint(coverage(ring - 0.8), (255, 214, 160), 0.4)
        cv.paint(coverage(ring), (26, 12, 8))
        cv.paint(coverage(circle_sd(cv, PAD_LAMP_CX, PAD_LAMP_CY, 5.6)), (60, 10, 6))
        frames.append(cv.downsample().to_bytes())
    return stack_frames(frames)


def make_hit_lamp():
    frames = []
    for lit in (True, False):  # frame 0 is the lit lamp
        cv = Canvas(14, 13)
        cx, cy = 7.0, 6.5
        led = circle_sd(cv, cx, cy, 5.0)
        if lit:
            cv.paint(soft(led, 3.0), (255, 50, 24), 0.8)
            core = np.clip(1.0 - np.hypot(cv.x - cx + 0.6, cv.y - cy + 0.6) / 5.2, 0.0, 1.0)
            colour = np.stack([255.0 + 0 * core, 40.0 + 190.0 * core ** 2, 24.0 + 170.0 * core ** 2], axis=-1)
            cv.paint(coverage(led), colour)
        else:
            edge = np.clip(np.hypot(cv.x - cx, cv.y - cy) / 5.0, 0.0, 1.0)
            colour = np.stack([110.0 - 55.0 * edge, 14.0 - 8.0 * edge, 10.0 - 6.0 * edge], axis=-1)
            cv.paint(coverage(led), colour)
        ring = coverage(np.abs(circle_sd(cv, cx, cy, 5.0)) - 0.35)
        cv.paint(ring, (20, 6, 4), 0.7)
        glint = circle_sd(cv, cx - 1.7, cy - 1.8, 1.3)
        cv.paint(soft(glint, 1.0), (255, 255, 255), 0.75 if lit else 0.4)
        frames.append(cv.downsample().to_bytes())
    return stack_frames(frames, total_height=27)


def make_key(letter, letter_colours):
    frames = []
    face = font(BOLD, 12 * SUPERSAMPLE)
    for colour in letter_colours:
        cv = Canvas(20, 20)
        shadow = blur(coverage(rrect_sd(cv, 1.2, 1.8, 19.2, 19.6, 3.0)), 0.8)
        cv.paint(shadow, (0, 0, 0), 0.6)
        orange_body(cv, 1.0, 1.0, 19.0, 18.6, 3.0)
        glyph = text_mask(20 * SUPERSAMPLE, 20 * SUPERSAMPLE, letter, face,
                          10.0 * SUPERSAMPLE, 10.2 * SUPERSAMPLE, anchor="mm")
        cv.paint(glyph, colour)
        frames.append(cv.downsample().to_bytes())
    return stack_frames(frames)


# ------------------------------------------------------------ background ---

VALUE_TEXT_HEIGHT = 12  # Verdana 12: the readout's text starts at the bounds' top
CHEEK = 11  # width of the wooden end cheeks


def panel_base(cv):
    """Warm matte charcoal with a faint horizontal brush."""
    fill = vertical_mix(cv, (50, 46, 43), (30, 28, 27), 0, HEIGHT)
    shape = cv.x.shape
    streak = blur_row(hash_noise(shape, 7), 40) - 0.5
    grain = hash_noise(shape, 11) - 0.5
    fill = fill + (streak * 26.0 + grain * 5.0)[..., None]
    cv.paint(np.ones(shape, np.float32), np.clip(fill, 0, 255))


def blur_row(field, radius):
    return box_blur(box_blur(field, radius, 1), 1, 0)


def wood_cheeks(cv):
    shape = cv.x.shape
    warp = np.sin(cv.y * 0.045 + np.sin(cv.y * 0.013) * 2.0) * 1.6
    grain = np.sin((cv.x + warp) * 2.3 + np.sin(cv.y * 0.11 + cv.x) * 0.8)
    fine = blur_row(hash_noise(shape, 23), 2) - 0.5
    fine = box_blur(fine, 30, 0)  # grain runs vertically
    t = (0.5 + 0.5 * grain)[..., None]
    colour = np.asarray((58, 32, 18), np.float32) * (1 - t) + np.asarray((96, 56, 30), np.float32) * t
    colour = colour + (fine * 60.0)[..., None]
    for x0, x1 in ((0.0, CHEEK), (WIDTH - CHEEK, WIDTH)):
        sd = rrect_sd(cv, x0, -4.0, x1, HEIGHT + 4.0, 1.5)
        cv.paint(coverage(sd), np.clip(colour, 0, 255))
        light = facing_light(sd)
        edge = np.clip(1.0 + sd / 1.2, 0.0, 1.0) * coverage(sd)
        cv.paint(edge * np.clip(light, 0, 1), (170, 120, 80), 0.45)
        cv.paint(edge * np.clip(-light, 0, 1), (0, 0, 0), 0.5)
    # The metal tucks under the cheeks: a little shade on the panel beside them.
    for x in (CHEEK, WIDTH - CHEEK):
        shade = np.clip(1.0 - np.abs(cv.x - x) / 4.0, 0.0, 1.0) * (np.abs(cv.x - WIDTH / 2.0) < WIDTH / 2.0 - CHEEK)
        cv.paint(shade, (0, 0, 0), 0.45)


def panel_edges(cv):
    top = np.clip(1.0 - cv.y / 1.5, 0.0, 1.0)
    cv.paint(top, (120, 112, 102), 0.5)
    bottom = np.clip(1.0 - (HEIGHT - cv.y) / 1.5, 0.0, 1.0)
    cv.paint(bottom, (0, 0, 0), 0.7)


def screw(cv, cx, cy, slot_deg):
    cv.paint(blur(coverage(circle_sd(cv, cx + 0.6, cy + 1.0, 4.6)), 1.0), (0, 0, 0), 0.6)
    head = circle_sd(cv, cx, cy, 4.4)
    light = facing_light(head)
    r = np.hypot(cv.x - cx, cv.y - cy) / 4.4
    dome = 92.0 - 40.0 * r + 30.0 * np.clip(-(cv.x - cx + cv.y - cy) / 6.0, -1, 1)
    cv.paint(coverage(head), np.stack([dome, dome * 0.97, dome * 0.92], axis=-1))
    cv.paint(coverage(np.abs(head) - 0.35) * np.clip(-light, 0, 1), (0, 0, 0), 0.5)
    for extra in (0.0, 90.0):  # a cross head
        a = np.radians(slot_deg + extra)
        dx, dy = np.cos(a) * 2.9, np.sin(a) * 2.9
        slot = capsule_sd(cv, cx - dx, cy - dy, cx + dx, cy + dy, 0.55)
        cv.paint(coverage(slot), (14, 12, 11), 0.9)
        lip = capsule_sd(cv, cx - dx + 0.3, cy - dy + 0.45, cx + dx + 0.3, cy + dy + 0.45, 0.45)
        cv.paint(coverage(lip) * (1 - coverage(slot)), (170, 160, 148), 0.35)


def recess(cv, sd, depth=1.0):
    """A pocket cut into the panel: dark floor, shaded top edge, lit lower lip."""
    cv.paint(coverage(sd - 1.0), (200, 190, 175), 0.16 * depth)  # lower lip catches light
    cv.paint(coverage(sd), (14, 13, 12), 0.85)
    inner = np.clip(1.0 + sd / 3.0, 0.0, 1.0) * coverage(sd)
    cv.paint(inner * np.clip(-facing_light(sd) + 0.3, 0, 1), (0, 0, 0), 0.5)


def groove(cv, sd, strength=1.0):
    """An engraved line along the zero contour of sd: shadow above, light below."""
    line = coverage(np.abs(sd) - 0.45)
    cv.paint(line, (10, 9, 8), 0.75 * strength)
    lit = coverage(np.abs(sd - 0.9) - 0.35) * (1 - line)
    cv.paint(lit, (150, 140, 128), 0.22 * strength)


def knob_well(cv, left, top):
    cx, cy = left + 25.0, top + 25.0
    # Brushed collar and a pocket; the knob's own shadow lands in it.
    collar = circle_sd(cv, cx, cy, 22.2)
    cv.paint(coverage(collar), (24, 23, 22), 0.55)
    groove(cv, collar, 0.8)
    recess(cv, circle_sd(cv, cx, cy, 19.6), 0.8)
    # Scale: eleven ticks over the sweep, longer at the ends and the centre.
    for i in range(11):
        a = np.radians(-KNOB_SWEEP_DEGREES / 2.0 + KNOB_SWEEP_DEGREES * i / 10.0)
        sx, sy = np.sin(a), -np.cos(a)
        outer = 28.6 if i in (0, 5, 10) else 26.8
        tick = capsule_sd(cv, cx + 24.2 * sx, cy + 24.2 * sy, cx + outer * sx, cy + outer * sy, 0.55)
        cv.paint(coverage(tick), INK, 0.9)


def group_frame(cv, x0, y0, x1, y1, gaps=()):
    """Engraved rounded frame; gaps are (x0, x1, y) spans left open for a title."""
    sd = np.abs(rrect_sd(cv, x0, y0, x1, y1, 4.0))
    for gx0, gx1, gy in gaps:
        blank = (cv.x > gx0) & (cv.x < gx1) & (np.abs(cv.y - gy) < 3.0)
        sd = np.where(blank, 10.0, sd)
    cv.paint(coverage(sd - 0.5), (8, 7, 6), 0.7)
    cv.paint(coverage(np.abs(sd - 1.1) - 0.3) * (1 - coverage(sd - 0.5)), (170, 158, 140), 0.18)


def value_display(cv):
    left, right = 46.0, 102.0
    mid_text = VALUE_BOUNDS[1] + VALUE_TEXT_HEIGHT / 2.0 + 1.0
    top, bottom = mid_text - 11.0, mid_text + 11.0
    bezel = rrect_sd(cv, left, top, right, bottom, 3.0)
    recess(cv, bezel, 1.2)
    screen = rrect_sd(cv, left + 2.2, top + 2.2, right - 2.2, bottom - 2.2, 1.6)
    cv.paint(coverage(screen), vertical_mix(cv, (20, 12, 6), (34, 20, 8), top, bottom))
    # Unlit segments of a glass display glow faintly amber.
    glass = np.clip(1.0 - np.abs(cv.y - (top + 4.0)) / 3.0, 0.0, 1.0) * coverage(screen)
    cv.paint(glass, (255, 220, 170), 0.05)
    return top, bottom


def connectors(cv):
    """Engraved links from the left knobs to the switches they belong to."""
    for (sx, sy), (kx, ky) in zip(SWITCHES, (KNOBS["TUNE"], KNOBS["ACCENT"], KNOBS["DECAY"])):
        y = sy + SWITCH_SIZE[1] / 2.0
        line = capsule_sd(cv, kx + 25.0 + 31.0, y, sx - 5.0, y, 0.4)
        cv.paint(coverage(line), INK, 0.35)
        cv.paint(coverage(circle_sd(cv, sx - 5.0, y, 1.3)), INK, 0.8)
        cv.paint(coverage(circle_sd(cv, kx + 25.0 + 31.0, y, 1.3)), INK, 0.8)


def make_background():
    cv = Canvas(WIDTH, HEIGHT)
    panel_base(cv)
    panel_edges(cv)

    # Header: orange rule under the name.
    rule = rrect_sd(cv, 24.0, 62.0, WIDTH - 24.0, 63.4, 0.7)
    cv.paint(coverage(rule), (226, 116, 30))
    # Footer plate: a shade darker, split from the controls by an engraved line.
    cv.paint(np.clip((cv.y - 458.0) * SUPERSAMPLE, 0.0, 1.0), (0, 0, 0), 0.18)
    groove(cv, rrect_sd(cv, CHEEK, 458.0, WIDTH - CHEEK, 458.0, 0.0), 0.9)

    for left, top in KNOBS.values():
        knob_well(cv, left, top)
    connectors(cv)

    # Switch pockets and group frames.
    for sx, sy in SWITCHES:
        recess(cv, rrect_sd(cv, sx - 1.5, sy - 1.5, sx + 45.5, sy + 25.5, 4.0))
    group_frame(cv, 137.0, 91.0, 199.0, 220.0)
    group_frame(cv, 137.0, 256.0, 199.0, 310.0, gaps=[(139.0, 197.0, 256.0)])

    # Pad pocket.
    x0, y0, x1, y1 = PAD
    recess(cv, rrect_sd(cv, x0 - 2.0, y0 - 2.0, x1 + 2.0, y1 + 2.0, 6.5), 1.2)

    # MIDI CTRL box with pockets for the two keys.
    group_frame(cv, 205.0, 364.0, 318.0, 408.0, gaps=[(238.0, 285.0, 364.0)])
    for x0, y0, x1, y1 in (LEARN, CLEAR):
        recess(cv, rrect_sd(cv, x0 - 0.5, y0 - 0.5, x1 + 0.5, y1 + 0.5, 3.5))

    value_top, _ = value_display(cv)

    for cx, cy, deg in ((24, 18, 20), (WIDTH - 24, 18, 65), (24, HEIGHT - 18, 110), (WIDTH - 24, HEIGHT - 18, 155)):
        screw(cv, float(cx), float(cy), float(deg))
    wood_cheeks(cv)

    flat = cv.downsample()
    print_header(flat)
    for name, (left, top) in KNOBS.items():
        print_label(flat, name, left + 25, top + 62)
    print_label(flat, "MIDI SYNC", 168, 159)
    print_label(flat, "LONG DECAY", 168, 259.5, anchor="ms", spacing=0.6)
    print_label(flat, "TRIGGER", 168, 453)
    print_label(flat, "MIDI CTRL", 261.5, 367.5, spacing=0.6)
    # The keys sit 3 px apart, so their names go beside them rather than under.
    print_label(flat, "LEARN", LEARN[0] - 4, 390, size=7, anchor="rs", spacing=0.0)
    print_label(flat, "CLEAR", CLEAR[2] + 4, 390, size=7, anchor="ls", spacing=0.0)
    print_label(flat, "VALUE", 74, value_top - 5.0)
    print_label(flat, "Velmoran Instruments", WIDTH / 2.0, 488, size=10, spacing=1.2,
                colour=(196, 186, 170), face_path=BOOK_CONDENSED)
    return flat.to_bytes()


def print_header(flat):
    h, w = flat.alpha.shape
    first, second = "Velmoran ", "Dromka"
    light_face, bold_face = font(LIGHT, 25), font(BOLD, 25)
    total = light_face.getlength(first) + bold_face.getlength(second)
    x = (w - total) / 2.0
    baseline = 46
    for text, face, colour, step in ((first, light_face, INK, light_face.getlength(first)),
                                     (second, bold_face, (240, 128, 36), 0.0)):
        flat.paint(text_mask(w, h, text, face, x, baseline + 1, "ls"), (0, 0, 0), 0.6)
        flat.paint(text_mask(w, h, text, face, x, baseline, "ls"), colour)
        x += step
    print_label(flat, "ANALOGUE BASS DRUM", w / 2.0, 76, size=8, spacing=2.2, colour=(188, 176, 158))


# ------------------------------------------------------------------ main ---

def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = os.path.join(root, "resources", "img")
    os.makedirs(out, exist_ok=True)
    images = [
        ("knob.png", make_knob_strip, (50, 3000)),
        ("background.png", make_background, (336, 511)),
        ("IContactControl_x2.png", make_pad, (44, 170)),
        ("ISwitchControl_x2.png", make_switch, (44, 48)),
        ("waveform.png", make_hit_lamp, (14, 27)),
        ("learn.png", lambda: make_key("L", [(255, 255, 255), (196, 18, 10)]), (20, 40)),
        ("clear.png", lambda: make_key("C", [(255, 232, 196), (128, 14, 8)]), (20, 40)),
    ]
    for name, maker, (w, h) in images:
        rgba = maker()
        if rgba.shape != (h, w, 4):
            sys.exit("%s came out %dx%d, wanted %dx%d" % (name, rgba.shape[1], rgba.shape[0], w, h))
        save_png(os.path.join(out, name), rgba)
        print("wrote", os.path.join("resources", "img", name))


if __name__ == "__main__":
    main()
