#!/usr/bin/env python3
"""Renders fonts and the logo to PNG files, to look at them.

    python3 tools/fontgen/render.py font FONT.txt OUT.png [ZOOM]
        every glyph in a 16 x 16 table, then sample lines and a box drawn with box characters
    python3 tools/fontgen/render.py sample FONT.txt OUT.png [ZOOM]
        only the sample lines and the box, larger
    python3 tools/fontgen/render.py logo content/logo.txt OUT.png [ZOOM]
        the logo where it sits on the screen, with the issue number "2" beside it in
        content/font.txt

Needs only the Python 3 standard library. A font file with glyphs missing still renders (the
missing cells show grey), so a font can be looked at while it is being drawn.
"""
import os
import struct
import sys
import zlib

# The standard 16 colours of the power-on palette.
PALETTE = {0: (0, 0, 0), 1: (0, 0, 170), 2: (0, 170, 0), 3: (0, 170, 170), 4: (170, 0, 0),
           5: (170, 0, 170), 6: (170, 85, 0), 7: (170, 170, 170), 8: (85, 85, 85), 9: (85, 85, 255),
           10: (85, 255, 85), 11: (85, 255, 255), 12: (255, 85, 85), 13: (255, 85, 255),
           14: (255, 255, 85), 15: (255, 255, 255)}
# In the logo colour 15 is shown as the reader's pulse shows it at its brightest.
PULSE_PEAK = (252, 0, 252)


def read_font(path):
    """{code: [16 row strings]} of the glyphs present in path."""
    glyphs, code = {}, None
    with open(path, encoding="ascii") as f:
        for line in f.read().split("\n"):
            if line.startswith(";") or line.strip() == "":
                continue
            if line.startswith("glyph "):
                code = int(line[6:8], 16)
                glyphs[code] = []
            elif code is not None:
                glyphs[code].append(line)
    return glyphs


def write_png(path, pixels, width, height):
    """pixels: list of rows of (r, g, b)."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


class Canvas:
    def __init__(self, w, h, bg=0):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def glyph(self, font, code, x, y, fg=7, bg=None):
        rows = font.get(code)
        for r in range(16):
            for c in range(8):
                if rows is None or len(rows) != 16:
                    self.put(x + c, y + r, 8)
                elif rows[r][c:c + 1] == "#":
                    self.put(x + c, y + r, fg)
                elif bg is not None:
                    self.put(x + c, y + r, bg)

    def text(self, font, s, x, y, fg=7, bg=None):
        for i, ch in enumerate(s):
            code = ord(ch) if isinstance(ch, str) else ch
            self.glyph(font, code, x + 8 * i, y, fg, bg)

    def save(self, path, zoom, palette=PALETTE):
        rows = []
        for row in self.px:
            line = [palette.get(c, (255, 0, 0)) for c in row for _ in range(zoom)]
            rows += [line] * zoom
        write_png(path, rows, self.w * zoom, self.h * zoom)


SAMPLE = [
    "The quick brown fox jumps over the lazy dog 0123456789",
    "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG !?.,;:'\"",
    "0O 1lI| 5S 2Z 8B rn m vv w gq pq ij {[()]} <=> +-*/\\ #$%&@ ^_`~",
    "Mode 12h gives you 640 by 480 with square pixels, sixteen",
    "colours out of the same 262,144. OUT DX,AL; REP STOSB; ret",
    "caf\x82 na\x8bve \x8e\x99\x9a \x84\x94\x81 \x9b5 \x9c3 \x9d7 \xa8\xad \xab\xac \xaeguillemets\xaf \xe0\xe1\xe3\xe4\xe6 \xe8\xe9\xea\xeb \xf1\xf2\xf3 \xf8 \xfb \xfc\xfd \xfe",
]
BOX_LINES = [
    "\xc9\xcd\xcd\xcd\xcd\xcb\xcd\xcd\xcd\xcd\xbb \xda\xc4\xc4\xc4\xc4\xc2\xc4\xc4\xc4\xc4\xbf \xd5\xcd\xcd\xcd\xd1\xcd\xcd\xcd\xb8 \xd6\xc4\xc4\xc4\xd2\xc4\xc4\xc4\xb7 \xb0\xb0\xb1\xb1\xb2\xb2\xdb\xdb",
    "\xbaZuRG\xba 02 \xba \xb3box \xb3 ok \xb3 \xb3 a \xb3 b \xb3 \xba a \xba b \xba \xb0\xb0\xb1\xb1\xb2\xb2\xdb\xdb",
    "\xcc\xcd\xcd\xcd\xcd\xce\xcd\xcd\xcd\xcd\xb9 \xc3\xc4\xc4\xc4\xc4\xc5\xc4\xc4\xc4\xc4\xb4 \xc6\xcd\xcd\xcd\xd8\xcd\xcd\xcd\xb5 \xc7\xc4\xc4\xc4\xd7\xc4\xc4\xc4\xb6 \xdc\xdc\xdf\xdf\xdd\xde\xdd\xde",
    "\xba    \xba    \xba \xb3    \xb3    \xb3 \xb3   \xb3   \xb3 \xba   \xba   \xba \xdf\xdf\xdc\xdc\xdd\xde\xdd\xde",
    "\xc8\xcd\xcd\xcd\xcd\xca\xcd\xcd\xcd\xcd\xbc \xc0\xc4\xc4\xc4\xc4\xc1\xc4\xc4\xc4\xc4\xd9 \xd4\xcd\xcd\xcd\xcf\xcd\xcd\xcd\xbe \xd3\xc4\xc4\xc4\xd0\xc4\xc4\xc4\xbd",
]


def render_font(path, out, zoom):
    font = read_font(path)
    cols = 80
    table_h = 16 * 18 + 8
    h = table_h + 16 * (len(SAMPLE) + len(BOX_LINES) + 2) + 8
    cv = Canvas(cols * 8, h)
    for code in range(256):
        cx, cy = (code % 16) * 12 + 4, (code // 16) * 18 + 4
        for yy in range(-1, 17):
            for xx in (-1, 8):
                cv.put(cx + xx, cy + yy, 1)
        cv.glyph(font, code, cx, cy, 15)
    # the same characters again, packed edge to edge so joins and spacing show
    for code in range(256):
        cv.glyph(font, code, 16 * 12 + 16 + (code % 16) * 8, (code // 16) * 16 + 4, 7)
    y = table_h
    for s in SAMPLE:
        cv.text(font, s, 0, y, 7)
        y += 16
    y += 16
    for s in BOX_LINES:
        cv.text(font, s, 0, y, 14, 1)
        y += 16
    cv.save(out, zoom)


def render_sample(path, out, zoom):
    font = read_font(path)
    lines = SAMPLE + [""] + BOX_LINES
    cv = Canvas(8 * max(len(s) for s in lines), 16 * len(lines))
    for i, s in enumerate(SAMPLE):
        cv.text(font, s, 0, 16 * i, 7)
    for i, s in enumerate(BOX_LINES):
        cv.text(font, s, 0, 16 * (len(SAMPLE) + 1 + i), 14, 1)
    cv.save(out, zoom)


def render_logo(path, out, zoom, font_path=os.path.join(os.path.dirname(__file__), "..", "..", "content", "font.txt")):
    rows = []
    with open(path, encoding="ascii") as f:
        for line in f.read().split("\n"):
            if line.startswith(";") or line.strip() == "":
                continue
            rows.append(line)
    cv = Canvas(320, 96)
    # the logo sits at x 101-236, y 24-73 on screen; show x 80-399, y 0-95
    ox, oy = 80, 0
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch != ".":
                cv.put(101 + x - ox, 24 + y - oy, int(ch, 16))
    try:
        font = read_font(font_path)
        cv.glyph(font, ord("2"), 240 - ox, 16 - oy, 5)  # the issue number, in colour 5 as the reader draws it
    except OSError:
        pass
    cv.save(out, zoom, {**PALETTE, 15: PULSE_PEAK})


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    kind, src, out = sys.argv[1:4]
    zoom = int(sys.argv[4]) if len(sys.argv) > 4 else 2
    if kind == "font":
        render_font(src, out, zoom)
    elif kind == "sample":
        render_sample(src, out, zoom)
    elif kind == "logo":
        render_logo(src, out, zoom)
    else:
        sys.exit(__doc__)
