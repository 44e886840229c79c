#!/usr/bin/python3
"""Writes the small TrueType fonts the text tests load.

    make_test_fonts.py OUT_DIR

Every glyph is an axis-aligned box on whole units of a 1000-unit em, so at
100 pixels per em (or any size that divides it) its bitmap is exactly its box,
fully covered:

  boxes.ttf     Unicode character map and a legacy kerning table ('kern').
  gb2312.ttf    only a GB2312 (PRC) character map.
  macroman.ttf  only an Apple Roman character map.
"""

import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

UNITS_PER_EM = 1000
ASCENT = 800
DESCENT = -200

# name: (x min, y min, x max, y max, advance); None draws nothing.
BOXES = {
    ".notdef": (None, 0),
    "space": (None, 250),
    "A": ((0, 0, 600, 700), 650),
    "V": ((0, 0, 600, 700), 650),
    "W": ((0, 0, 2540, 700), 2600),
    "N": ((0, 0, 2530, 700), 2600),
    "H": ((0, 0, 3000, 2500), 3050),
    "K": ((0, 0, 3000, 2500), 3050),
    "E": ((0, 0, 3000, 60), 3050),
    "I": ((100, -200, 300, 700), 400),
    "box1": ((0, 0, 500, 500), 550),
    "box2": ((0, 0, 300, 500), 350),
}

UNICODE_MAP = {
    0x20: "space", 0x41: "A", 0x56: "V", 0x57: "W", 0x4E: "N", 0x48: "H", 0x4B: "K", 0x45: "E", 0x49: "I",
}


def draw(box):
    pen = TTGlyphPen(None)
    if box is not None:
        x0, y0, x1, y1 = box
        pen.moveTo((x0, y0))
        pen.lineTo((x0, y1))
        pen.lineTo((x1, y1))
        pen.lineTo((x1, y0))
        pen.closePath()
    return pen.glyph()


def build(path, family, cmaps, kerning=None):
    order = list(BOXES)
    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(UNICODE_MAP)
    fb.setupGlyf({name: draw(BOXES[name][0]) for name in order})
    metrics = {}
    for name in order:
        box, advance = BOXES[name]
        metrics[name] = (advance, box[0] if box else 0)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, usWinAscent=ASCENT, usWinDescent=-DESCENT)
    # No glyph names: FreeType would make a Unicode map out of them.
    fb.setupPost(keepGlyphNames=False)
    font = fb.font

    tables = []
    for platform, encoding, mapping in cmaps:
        sub = CmapSubtable.newSubtable(4)
        sub.platformID = platform
        sub.platEncID = encoding
        sub.language = 0
        sub.cmap = dict(mapping)
        tables.append(sub)
    font["cmap"].tables = tables

    if kerning:
        kern = newTable("kern")
        kern.version = 0
        sub = KernTable_format_0()
        sub.version = 0
        sub.coverage = 1
        sub.format = 0
        sub.apple = False
        sub.kernTable = dict(kerning)
        kern.kernTables = [sub]
        font["kern"] = kern
    font.save(path)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_test_fonts.py OUT_DIR\n")
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    build(os.path.join(out, "boxes.ttf"), "Test Boxes",
          [(0, 3, UNICODE_MAP), (3, 1, UNICODE_MAP)],
          kerning={("A", "V"): -100, ("V", "A"): -50})
    # GB2312 codes: 0xB0A1 and 0xB0A2 are the first two hanzi of the table.
    build(os.path.join(out, "gb2312.ttf"), "Test GB",
          [(3, 3, {0x41: "A", 0xB0A1: "box1", 0xB0A2: "box2"})])
    build(os.path.join(out, "macroman.ttf"), "Test Roman", [(1, 0, {0x41: "A", 0x56: "V"})])
    return 0


if __name__ == "__main__":
    sys.exit(main())
