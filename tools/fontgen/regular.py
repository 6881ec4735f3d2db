#!/usr/bin/env python3
"""Regenerates the regular glyphs of a font file in place.

    python3 tools/fontgen/regular.py content/font.txt platform/rom_font.txt

Regular glyphs are the ones built from straight lines and patterns rather than drawn:
  00, 20, FF   blank
  B0-B2        shades (25%, 50%, 75% dither)
  B3-DA        single and double box drawing
  DB-DF        blocks (full, lower half, left half, right half, upper half)

Every other glyph block of the file (its header line, rows and the comment lines before it) is
kept exactly as it is; the comment lines at the top of the file are kept too. Glyphs that the
file does not have yet are added in their place, so a file of hand-drawn glyphs only can be
completed by this script. A hand-drawn glyph that is missing is an error.

Box lines: a single line runs through column 3 (vertical) or row 7 (horizontal), one pixel wide;
a double line is two one-pixel lines two apart, columns 2 and 4 or rows 6 and 8. Every line runs
to the cell edge it points to, so neighbouring cells join.
"""
import sys

SINGLE_COL, SINGLE_ROW = 3, 7
DOUBLE_COLS, DOUBLE_ROWS = (2, 4), (6, 8)

# code: (up, down, left, right, name); 0 none, 1 single, 2 double
BOX = {
    0xB3: (1, 1, 0, 0, "single vertical"),
    0xB4: (1, 1, 1, 0, "single vertical and left"),
    0xB5: (1, 1, 2, 0, "single vertical, double left"),
    0xB6: (2, 2, 1, 0, "double vertical, single left"),
    0xB7: (0, 2, 1, 0, "double down, single left"),
    0xB8: (0, 1, 2, 0, "single down, double left"),
    0xB9: (2, 2, 2, 0, "double vertical and left"),
    0xBA: (2, 2, 0, 0, "double vertical"),
    0xBB: (0, 2, 2, 0, "double down and left"),
    0xBC: (2, 0, 2, 0, "double up and left"),
    0xBD: (2, 0, 1, 0, "double up, single left"),
    0xBE: (1, 0, 2, 0, "single up, double left"),
    0xBF: (0, 1, 1, 0, "single down and left"),
    0xC0: (1, 0, 0, 1, "single up and right"),
    0xC1: (1, 0, 1, 1, "single up and horizontal"),
    0xC2: (0, 1, 1, 1, "single down and horizontal"),
    0xC3: (1, 1, 0, 1, "single vertical and right"),
    0xC4: (0, 0, 1, 1, "single horizontal"),
    0xC5: (1, 1, 1, 1, "single vertical and horizontal"),
    0xC6: (1, 1, 0, 2, "single vertical, double right"),
    0xC7: (2, 2, 0, 1, "double vertical, single right"),
    0xC8: (2, 0, 0, 2, "double up and right"),
    0xC9: (0, 2, 0, 2, "double down and right"),
    0xCA: (2, 0, 2, 2, "double up and horizontal"),
    0xCB: (0, 2, 2, 2, "double down and horizontal"),
    0xCC: (2, 2, 0, 2, "double vertical and right"),
    0xCD: (0, 0, 2, 2, "double horizontal"),
    0xCE: (2, 2, 2, 2, "double vertical and horizontal"),
    0xCF: (1, 0, 2, 2, "single up, double horizontal"),
    0xD0: (2, 0, 1, 1, "double up, single horizontal"),
    0xD1: (0, 1, 2, 2, "single down, double horizontal"),
    0xD2: (0, 2, 1, 1, "double down, single horizontal"),
    0xD3: (2, 0, 0, 1, "double up, single right"),
    0xD4: (1, 0, 0, 2, "single up, double right"),
    0xD5: (0, 1, 0, 2, "single down, double right"),
    0xD6: (0, 2, 0, 1, "double down, single right"),
    0xD7: (2, 2, 1, 1, "double vertical, single horizontal"),
    0xD8: (1, 1, 2, 2, "single vertical, double horizontal"),
    0xD9: (1, 0, 1, 0, "single up and left"),
    0xDA: (0, 1, 0, 1, "single down and right"),
}


def box(up, down, left, right):
    """Pixels of one box-drawing glyph as a set of (x, y).

    Double arms are drawn as the outline of a three-pixel pipe (columns 2-4 or rows 6-8) that
    runs from the cell edge to the middle; single arms are one-pixel lines to the middle that
    stop at a double line unless they cross it to an opposite single arm.
    """
    has_double_v = up == 2 or down == 2
    has_double_h = left == 2 or right == 2
    # The pipe, on a grid a little larger than the cell so arms run on past the edges.
    lo, hi = -2, 18
    pipe = set()
    for y in range(lo, hi):
        for x in range(lo, hi):
            in_v = DOUBLE_COLS[0] <= x <= DOUBLE_COLS[1]
            in_h = DOUBLE_ROWS[0] <= y <= DOUBLE_ROWS[1]
            # where a vertical pipe ends: at the horizontal pipe's far side when both are
            # double, else at the single horizontal line (or the middle)
            v_top = DOUBLE_ROWS[0] if has_double_h else SINGLE_ROW
            v_bottom = DOUBLE_ROWS[1] if has_double_h else SINGLE_ROW
            h_left = DOUBLE_COLS[0] if has_double_v else SINGLE_COL
            h_right = DOUBLE_COLS[1] if has_double_v else SINGLE_COL
            if in_v and up == 2 and y <= v_bottom: pipe.add((x, y))
            if in_v and down == 2 and y >= v_top: pipe.add((x, y))
            if in_h and left == 2 and x <= h_right: pipe.add((x, y))
            if in_h and right == 2 and x >= h_left: pipe.add((x, y))
    lit = set()
    for (x, y) in pipe:
        if 0 <= x < 8 and 0 <= y < 16:
            if any((x + dx, y + dy) not in pipe for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                lit.add((x, y))
    inside = {p for p in pipe if p not in lit}

    def single(points, crossing):
        for p in points:
            if p in inside and not crossing:
                continue
            lit.add(p)

    if up == 1: single([(SINGLE_COL, y) for y in range(0, SINGLE_ROW + 1)], down == 1)
    if down == 1: single([(SINGLE_COL, y) for y in range(SINGLE_ROW, 16)], up == 1)
    if left == 1: single([(x, SINGLE_ROW) for x in range(0, SINGLE_COL + 1)], right == 1)
    if right == 1: single([(x, SINGLE_ROW) for x in range(SINGLE_COL, 8)], left == 1)
    return {(x, y) for (x, y) in lit if 0 <= x < 8 and 0 <= y < 16}


def rows_of(pixels):
    return ["".join("#" if (x, y) in pixels else "." for x in range(8)) for y in range(16)]


def pattern(fn):
    return ["".join("#" if fn(x, y) else "." for x in range(8)) for y in range(16)]


def regular_glyphs():
    """code -> (name, 16 rows)"""
    g = {}
    blank = ["." * 8] * 16
    g[0x00] = ("blank", blank)
    g[0x20] = ("space", blank)
    g[0xFF] = ("blank", blank)
    # 25%: one pixel in four, every other row shifted by two; 75% is its inverse.
    quarter = lambda x, y: (x + 2 * (y % 2)) % 4 == 0
    g[0xB0] = ("light shade, 25%", pattern(quarter))
    g[0xB1] = ("medium shade, 50%", pattern(lambda x, y: (x + y) % 2 == 0))
    g[0xB2] = ("dark shade, 75%", pattern(lambda x, y: not quarter(x, y)))
    for code, (u, d, l, r, name) in BOX.items():
        g[code] = (name, rows_of(box(u, d, l, r)))
    g[0xDB] = ("full block", pattern(lambda x, y: True))
    g[0xDC] = ("lower half block", pattern(lambda x, y: y >= 8))
    g[0xDD] = ("left half block", pattern(lambda x, y: x < 4))
    g[0xDE] = ("right half block", pattern(lambda x, y: x >= 4))
    g[0xDF] = ("upper half block", pattern(lambda x, y: y < 8))
    return g


def parse(path):
    """(top comment lines, {code: block lines}) of a font file, complete or not."""
    with open(path, encoding="ascii") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    top, blocks, pending, current = [], {}, [], None
    for n, line in enumerate(lines, 1):
        if line.startswith("glyph "):
            code = int(line[6:8], 16)
            if code in blocks:
                sys.exit(f"{path}:{n}: glyph {code:02X} appears twice")
            current = code
            blocks[code] = pending + [line]
            pending = []
        elif line.startswith(";") or line.strip() == "":
            if current is None:
                top.append(line)
            else:
                pending.append(line)
        else:
            if current is None:
                sys.exit(f"{path}:{n}: pixel rows before the first glyph line")
            blocks[current].append(line)
    # Comments after the last glyph belong to the end of the file.
    tail = pending
    return top, blocks, tail


def update(path):
    top, blocks, tail = parse(path)
    regular = regular_glyphs()
    out = list(top)
    for code in range(256):
        if code in regular:
            name, rows = regular[code]
            old = blocks.get(code)
            comments = [l for l in old if l.startswith(";") or l.strip() == ""] if old else [""]
            out += comments + [f"glyph {code:02X} {name}"] + rows
        elif code in blocks:
            out += blocks[code]
        else:
            sys.exit(f"{path}: glyph {code:02X} is drawn by hand and is missing")
    out += tail
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for p in sys.argv[1:]:
        update(p)
