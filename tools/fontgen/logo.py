#!/usr/bin/env python3
"""Draws the issue's logo, "ZuRG", into content/logo.txt.

    python3 tools/fontgen/logo.py > content/logo.txt

The letters are laid out below as polygons on an upright 136 x 50 grid (x to the right, y down,
in pixels), then slanted to the right, filled in colour 5, cut with an inline (a dark line two
pixels inside every edge) and with dark bands across the lower part of each letter, closer
together towards the bottom. The top right corner of the G is cut away so the issue number,
which the reader prints just right of the logo's top, has room.

Editing content/logo.txt by hand is fine too; running this script again overwrites it.
"""
W, H = 136, 50
SLANT = 7 / 49  # the top row moves 7 pixels right of the bottom row
COLOUR = "5"


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def cut_rect(x0, y0, x1, y1, tl=0, tr=0, br=0, bl=0):
    """A rectangle with its corners cut off diagonally by the given sizes."""
    pts = []
    pts += [(x0, y0 + tl), (x0 + tl, y0)] if tl else [(x0, y0)]
    pts += [(x1 - tr, y0), (x1, y0 + tr)] if tr else [(x1, y0)]
    pts += [(x1, y1 - br), (x1 - br, y1)] if br else [(x1, y1)]
    pts += [(x0 + bl, y1), (x0, y1 - bl)] if bl else [(x0, y1)]
    return pts


# (polygon, True to add, False to cut away), applied in order; coordinates before slanting.
SHAPES = [
    # Z
    (cut_rect(0, 0, 32, 11, tl=4), True),
    ([(20, 11), (32, 11), (13, 38), (1, 38)], True),
    (cut_rect(0, 38, 32, 49, br=4), True),
    # u: square, like the small letters of the magazine's font
    (cut_rect(35, 16, 46, 49, bl=8), True),
    (rect(52, 16, 63, 49), True),
    (rect(40, 39, 63, 49), True),
    # R
    (cut_rect(66, 0, 97, 31, tr=8, br=5), True),
    (rect(77, 11, 86, 20), False),
    (rect(66, 0, 77, 49), True),
    ([(78, 31), (90, 31), (98, 49), (86, 49)], True),
    # G
    (cut_rect(100, 0, 130, 49, tl=9, tr=13, br=9, bl=9), True),
    (cut_rect(111, 11, 120, 38), False),
    (rect(120, 11, 131, 25), False),
    (rect(113, 25, 130, 33), True),
]

# Rows (upright coordinates) where the bands cut across the letters' insides.
BANDS = [33, 37, 40, 43, 45, 47]
INLINE_DEPTH = 2.6  # the inline runs this far (in pixels) in from the edge


def inside(poly, x, y):
    hit = False
    n = len(poly)
    for i in range(n):
        (x0, y0), (x1, y1) = poly[i], poly[(i + 1) % n]
        if (y0 > y) != (y1 > y):
            xc = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
            if x < xc:
                hit = not hit
    return hit


def covered(x, y):
    """Whether the upright point (x, y) is in the letters."""
    on = False
    for poly, add in SHAPES:
        if inside(poly, x, y):
            on = add
    return on


def draw():
    # 3 x 3 samples in each pixel, lit when most of them are in the letters
    grid = [[False] * W for _ in range(H)]
    for py in range(H):
        for px in range(W):
            hits = 0
            for sy in (1 / 6, 3 / 6, 5 / 6):
                for sx in (1 / 6, 3 / 6, 5 / 6):
                    y = py + sy
                    x = px + sx - (H - y) * SLANT
                    hits += covered(x, y)
            grid[py][px] = hits >= 5
    # depth: the distance from a pixel's centre to the nearest dark pixel's centre
    R = 6
    offsets = sorted(((dx * dx + dy * dy) ** 0.5, dx, dy)
                     for dx in range(-R, R + 1) for dy in range(-R, R + 1) if dx or dy)
    depth = [[0.0] * W for _ in range(H)]
    for y in range(H):
        for x in range(W):
            if not grid[y][x]:
                continue
            depth[y][x] = R + 1.0
            for dist, dx, dy in offsets:
                u, v = x + dx, y + dy
                if not (0 <= u < W and 0 <= v < H) or not grid[v][u]:
                    depth[y][x] = dist
                    break
    out = []
    for y in range(H):
        row = ""
        for x in range(W):
            lit = grid[y][x]
            if lit and INLINE_DEPTH <= depth[y][x] < INLINE_DEPTH + 1:
                lit = False
            if lit and depth[y][x] >= INLINE_DEPTH + 1 and y in BANDS:
                lit = False
            row += COLOUR if lit else "."
        out.append(row)
    return out


if __name__ == "__main__":
    print("; ZuRG issue 2: the logo, 136 x 50 pixels, shown at screen pixels x 101-236, y 24-73.")
    print("; One character a pixel: \".\" colour 0, a hex digit 1-F that colour. Only colour 5 is used.")
    print("; The issue number \"2\" is printed as text just right of the top right corner (x 240-247,")
    print("; y 16-31), where the G is cut away to make room for it.")
    print("; Made by tools/fontgen/logo.py (python3 tools/fontgen/logo.py > content/logo.txt).")
    for row in draw():
        print(row)
