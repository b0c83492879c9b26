#!/usr/bin/env python3
"""Cuts the page's fonts down to the glyphs the game can draw, for a small first download.

The text atlases hold a fixed set of characters (kRanges in platform/gl/font.cpp) and the icon
atlases the code points of the icon table (platform/gl/icon_font.cpp); anything else draws as
'?' whatever the font holds, so the rest of each font is dead weight in the page. Reads both
sets from those sources and writes, for each font given, the subset under the output folder:
  out/<the font's own path>   what the page packages, at the path the game reads
  out/flat/<name>.ttf         the same faces as GS_FONT_DIR expects them (DejaVuSans.ttf,
                              DejaVuSans-Bold.ttf, title.ttf, icons.ttf), for the glyph test
Usage: subset_fonts.py SOURCE_ROOT OUT_DIR FONT...
Needs fonttools (Debian's python3-fonttools / fonttools).
"""
import os
import re
import sys

from fontTools import subset


def text_codepoints(root):
    src = open(os.path.join(root, 'platform/gl/font.cpp'), encoding='utf-8').read()
    block = re.search(r'kRanges\[\]\s*=\s*\{(.*?)\};', src, re.S)
    if not block:
        sys.exit('subset_fonts: no kRanges in platform/gl/font.cpp')
    out = set()
    for lo, hi in re.findall(r'\{\s*(0x[0-9A-Fa-f]+)\s*,\s*(0x[0-9A-Fa-f]+)\s*\}', block.group(1)):
        out.update(range(int(lo, 16), int(hi, 16) + 1))
    return out


def icon_codepoints(root):
    src = open(os.path.join(root, 'platform/gl/icon_font.cpp'), encoding='utf-8').read()
    found = {int(c, 16) for c in re.findall(r'\{"\w+",\s*(0x[0-9A-Fa-f]+)\}', src)}
    if not found:
        sys.exit('subset_fonts: no icon table in platform/gl/icon_font.cpp')
    return found | {ord('?'), ord(' ')}


# The name FontLibrary looks for under GS_FONT_DIR.
def flat_name(path):
    base = os.path.basename(path)
    if base.startswith('MaterialIcons'):
        return 'icons.ttf'
    if base == 'BebasNeue-Bold.otf':
        return 'title.ttf'
    if base.startswith('DejaVuSans'):
        return base
    return None


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    root, out = sys.argv[1], sys.argv[2]
    text, icons = text_codepoints(root), icon_codepoints(root)
    for font in sys.argv[3:]:
        wanted = icons if 'MaterialIcons' in font else text
        options = subset.Options()
        options.layout_features = ['kern']  # the atlases place glyphs one by one: no ligatures
        options.name_IDs = ['*']
        options.notdef_outline = True
        options.hinting = False  # stb_truetype does not hint
        options.glyph_names = False
        loaded = subset.load_font(font, options)
        cut = subset.Subsetter(options)
        cut.populate(unicodes=wanted)
        cut.subset(loaded)
        target = os.path.join(out, font.lstrip('/'))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        subset.save_font(loaded, target, options)
        flat = flat_name(font)
        if flat:
            os.makedirs(os.path.join(out, 'flat'), exist_ok=True)
            subset.save_font(loaded, os.path.join(out, 'flat', flat), options)
        print(f'{os.path.basename(font)}: {os.path.getsize(font)} -> {os.path.getsize(target)} bytes')


if __name__ == '__main__':
    main()
