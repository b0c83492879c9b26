#!/usr/bin/env python3
"""Draws the page's icons: the game's badge (a gold gear round the white car of the icon font
on the interface's dark panel colour) as the PNGs an installed web game needs.

  icon-192.png, icon-512.png   rounded badge, transparent corners (the manifest's "any")
  icon-maskable-512.png        full-bleed square, the badge inside the middle 60% (the safe
                               circle launchers cut masks from)
  apple-touch-icon.png (180)   full-bleed square: that system rounds the corners itself
  favicon-32.png               the badge small, for the tab

Usage: make_icons.py OUT_DIR [ICON_FONT]
Needs fonttools (for the car glyph's outline); the rest is plain Python.
"""
import math
import os
import struct
import sys
import zlib

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

# The interface's palette (tools/scenegen/ui_style.py).
PANEL = (0x18, 0x20, 0x2A)
GOLD = (0xFF, 0xD0, 0x40)
INK = (0xFF, 0xFF, 0xFF)
CAR = 0xE531  # "car" in platform/gl/icon_font.cpp
ICON_FONT = '/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf'


class FlattenPen(BasePen):
    """Glyph outlines as closed polygons (curves cut into short lines)."""

    def __init__(self, glyph_set):
        super().__init__(glyph_set)
        self.polygons, self.current = [], []

    def _moveTo(self, p):
        self.current = [p]

    def _lineTo(self, p):
        self.current.append(p)

    def _curveToOne(self, p1, p2, p3):
        p0 = self.current[-1]
        for i in range(1, 9):
            t = i / 8
            u = 1 - t
            self.current.append(tuple(u ** 3 * a + 3 * u * u * t * b + 3 * u * t * t * c + t ** 3 * d
                                      for a, b, c, d in zip(p0, p1, p2, p3)))

    def _qCurveToOne(self, p1, p2):
        p0 = self.current[-1]
        for i in range(1, 7):
            t = i / 6
            u = 1 - t
            self.current.append(tuple(u * u * a + 2 * u * t * b + t * t * c for a, b, c in zip(p0, p1, p2)))

    def _closePath(self):
        if len(self.current) > 2:
            self.polygons.append(self.current)
        self.current = []

    _endPath = _closePath


def car_outline(font_path):
    font = TTFont(font_path)
    glyph_set = font.getGlyphSet()
    pen = FlattenPen(glyph_set)
    glyph_set[font.getBestCmap()[CAR]].draw(pen)
    upm = font['head'].unitsPerEm
    # Font units (y up) -> a unit square (y down), centred on the glyph's box.
    xs = [x for poly in pen.polygons for x, _ in poly]
    ys = [y for poly in pen.polygons for _, y in poly]
    cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    return [[((x - cx) / upm, (cy - y) / upm) for x, y in poly] for poly in pen.polygons]


def circle(cx, cy, r, reverse=False, steps=96):
    pts = [(cx + r * math.cos(2 * math.pi * i / steps), cy + r * math.sin(2 * math.pi * i / steps)) for i in range(steps)]
    return pts[::-1] if reverse else pts


def gear(cx, cy, outer, inner, hole, teeth=10):
    """A gear ring: toothed outside, round hole inside (wound the other way)."""
    pts = []
    for i in range(teeth * 16):
        a = 2 * math.pi * i / (teeth * 16)
        phase = (i % 16) / 16
        r = outer if 0.1 < phase < 0.45 else inner  # flat-topped teeth
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return [pts, circle(cx, cy, hole, reverse=True)]


def rounded_square(size, radius):
    pts = []
    for corner, (cx, cy) in enumerate([(size - radius, size - radius), (radius, size - radius),
                                       (radius, radius), (size - radius, radius)]):
        for i in range(13):
            a = math.pi / 2 * (corner + i / 12)
            pts.append((cx + radius * math.cos(a), cy + radius * math.sin(a)))
    return [pts]


def coverage(size, polygons, rows=4):
    """Anti-aliased nonzero-winding fill: per pixel, the share of it inside."""
    cov = [0.0] * (size * size)
    edges = []
    for poly in polygons:
        for i in range(len(poly)):
            (x0, y0), (x1, y1) = poly[i], poly[(i + 1) % len(poly)]
            if y0 != y1:
                edges.append((x0, y0, x1, y1, 1 if y1 > y0 else -1))
    for sy in range(size * rows):
        y = (sy + 0.5) / rows
        crossings = []
        for x0, y0, x1, y1, w in edges:
            if min(y0, y1) <= y < max(y0, y1):
                crossings.append((x0 + (y - y0) * (x1 - x0) / (y1 - y0), w))
        crossings.sort()
        winding, row = 0, int(y) * size
        for i, (x, w) in enumerate(crossings):
            before = winding
            winding += w
            if before == 0 and winding != 0:
                start = x
            elif before != 0 and winding == 0:
                a, b = max(start, 0.0), min(x, float(size))
                while a < b:
                    px = int(a)
                    end = min(b, px + 1.0)
                    cov[row + px] += (end - a) / rows
                    a = end
    return [min(c, 1.0) for c in cov]


def badge(size, full_bleed, scale, car):
    """RGBA bytes of the badge, `scale` the share of the side the gear spans."""
    px = [0.0] * (size * size * 4)

    def paint(polys, colour):
        for i, c in enumerate(coverage(size, polys)):
            if c <= 0:
                continue
            a = px[i * 4 + 3]
            out_a = c + a * (1 - c)
            for k in range(3):
                px[i * 4 + k] = (colour[k] * c + px[i * 4 + k] * a * (1 - c)) / out_a
            px[i * 4 + 3] = out_a

    s = float(size)
    paint(rounded_square(s, 0 if full_bleed else s * 0.22) if not full_bleed else [[(0, 0), (s, 0), (s, s), (0, s)]], PANEL)
    r = s * scale / 2
    paint(gear(s / 2, s / 2, r, r * 0.86, r * 0.72), GOLD)
    k = r * 1.55  # the car's glyph spans about 0.7 em: this fills the gear's hole
    paint([[(s / 2 + x * k, s / 2 + y * k) for x, y in poly] for poly in car], INK)
    return bytes(int(round(v)) if (i % 4) != 3 else int(round(v * 255)) for i, v in enumerate(px))


def write_png(path, size, rgba):
    raw = b''.join(b'\0' + rgba[y * size * 4:(y + 1) * size * 4] for y in range(size))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    car = car_outline(sys.argv[2] if len(sys.argv) > 2 else ICON_FONT)
    os.makedirs(out, exist_ok=True)
    for name, size, full_bleed, scale in [('icon-192.png', 192, False, 0.8), ('icon-512.png', 512, False, 0.8),
                                          ('icon-maskable-512.png', 512, True, 0.6),
                                          ('apple-touch-icon.png', 180, True, 0.78), ('favicon-32.png', 32, False, 0.9)]:
        write_png(os.path.join(out, name), size, badge(size, full_bleed, scale, car))


if __name__ == '__main__':
    main()
