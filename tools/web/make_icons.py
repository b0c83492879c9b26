#!/usr/bin/env python3
"""Draws the page's icons: the game's badge (a gold gear round the white car of the icon font
on the interface's dark panel colour) as the PNGs an installed web game needs.

  icon-192.png, icon-512.png   rounded badge, transparent corners (the manifest's "any")
  icon-maskable-512.png        full-bleed square, the badge inside the middle 60% (the safe
                               circle launchers cut masks from)
  apple-touch-icon.png (180)   full-bleed square: that system rounds the corners itself
  favicon-32.png               the badge small, for the tab

Usage: make_icons.py OUT_DIR [ICON_FONT]
Drawn with Pillow (Debian's python3-pil): the shapes at four times the size and scaled down,
which smooths their edges; the car is the icon font's own glyph, rendered by its rasteriser.
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

# The interface's palette (tools/scenegen/ui_style.py).
PANEL = (0x18, 0x20, 0x2A)
GOLD = (0xFF, 0xD0, 0x40)
INK = (0xFF, 0xFF, 0xFF)
CAR = 0xE531  # "car" in platform/gl/icon_font.cpp
ICON_FONT = '/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf'
SUPERSAMPLE = 4


def gear_outline(cx, cy, outer, inner, teeth=10):
    """The gear's toothed edge (flat-topped teeth) as a polygon."""
    pts = []
    for i in range(teeth * 16):
        a = 2 * math.pi * i / (teeth * 16)
        phase = (i % 16) / 16
        r = outer if 0.1 < phase < 0.45 else inner
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def badge(size, full_bleed, scale, font_path):
    """The badge as an RGBA image, `scale` the share of the side the gear spans."""
    s = size * SUPERSAMPLE
    img = Image.new('RGBA', (s, s), (0, 0, 0, 0))
    draw = ImageDraw.Draw(img)
    if full_bleed:
        draw.rectangle([0, 0, s, s], fill=PANEL)
    else:
        draw.rounded_rectangle([0, 0, s - 1, s - 1], radius=s * 0.22, fill=PANEL)
    r = s * scale / 2
    # The gear: a ring, toothed outside, with the panel showing through its round hole.
    draw.polygon(gear_outline(s / 2, s / 2, r, r * 0.86), fill=GOLD)
    hole = r * 0.72
    draw.ellipse([s / 2 - hole, s / 2 - hole, s / 2 + hole, s / 2 + hole], fill=PANEL)
    # Each pixel the mean of its 4x4 samples (alpha premultiplied, so no dark fringe).
    img = img.convert('RGBa').resize((size, size), Image.BOX).convert('RGBA')

    # The car glyph at the final size (the font's rasteriser smooths it), an em of 1.55 gear
    # radii: the glyph spans about 0.7 em, which fills the gear's hole. Centred on its ink.
    em = max(1, round(size * scale / 2 * 1.55))
    font = ImageFont.truetype(font_path, em)
    glyph = chr(CAR)
    drawn = Image.new('L', (em * 2, em * 2), 0)
    ImageDraw.Draw(drawn).text((em // 2, em // 2), glyph, font=font, fill=255)
    ink = drawn.crop(drawn.getbbox())
    car = Image.new('L', (size, size), 0)
    car.paste(ink, ((size - ink.width) // 2, (size - ink.height) // 2))
    img.paste(Image.new('RGBA', (size, size), INK + (255,)), (0, 0), car)
    return img


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    font_path = sys.argv[2] if len(sys.argv) > 2 else ICON_FONT
    os.makedirs(out, exist_ok=True)
    for name, size, full_bleed, scale in [('icon-192.png', 192, False, 0.8), ('icon-512.png', 512, False, 0.8),
                                          ('icon-maskable-512.png', 512, True, 0.6),
                                          ('apple-touch-icon.png', 180, True, 0.78), ('favicon-32.png', 32, False, 0.9)]:
        badge(size, full_bleed, scale, font_path).save(os.path.join(out, name), optimize=True)


if __name__ == '__main__':
    main()
