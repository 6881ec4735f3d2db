#!/usr/bin/env python3
"""Draws the issue's logo, "ZuRG", into content/logo.txt.

    python3 tools/fontgen/logo.py > content/logo.txt

The letters are laid out below as polygons on an upright grid (x to the right, y down, in
pixels), slanted to the right and drawn in the two colours the logo may use, 5 on 0:

- the face of each letter: a solid rim (the outline, RIM pixels thick), a dark inline one pixel
  wide inside it, and the body within, solid at the top and dithered (an ordered 4 x 4 pattern)
  ever thinner towards the bottom, so the letters shade from bright to dark;
- behind the face, a block of depth: the face pushed DEPTH pixels down and to the right, in a
  sparse checker pattern, so the letters stand out of the screen.

The top right corner of the G is cut away so the issue number, which the reader prints just
right of the logo's top, has room.

Editing content/logo.txt by hand is fine too; running this script again overwrites it.
"""
W, H = 136, 50
X0, Y0 = 3, 3  # where the upright grid's origin sits in the logo: room for the outline
LETTER_H = 41  # the letters' faces are this many rows high
SLANT = 6 / LETTER_H  # the top row moves 6 pixels right of the bottom row of the letters
COLOUR = "5"
GAP = 1.5  # the dark ring round the face: pixels nearer than this to the face
OUTLINE = 3.3  # the outline: the pixels after the dark ring, up to this far from the face
DEPTH = 3  # the hatched block behind reaches this many pixels down and right of the outline
SHADE_TOP, SHADE_BOTTOM = 21, 40  # rows (upright) where the face's dither begins and ends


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


# (polygon, True to add, False to cut away), applied in order; upright coordinates.
SHAPES = [
    # Z
    (cut_rect(0, 0, 25, 8, tl=4), True),
    ([(16, 8), (25, 8), (9, 33), (0, 33)], True),
    (cut_rect(0, 33, 25, 41, br=4), True),
    # u: square, like the small letters of the magazine's font
    (cut_rect(31, 12, 38, 41, bl=6), True),
    (rect(48, 12, 55, 41), True),
    (rect(35, 33, 55, 41), True),
    # R
    (cut_rect(61, 0, 86, 26, tr=7, br=5), True),
    (rect(68, 7, 79, 18), False),
    (rect(61, 0, 68, 41), True),
    ([(69, 26), (79, 26), (88, 41), (78, 41)], True),
    # G
    (cut_rect(93, 0, 120, 41, tl=8, tr=11, br=8, bl=8), True),
    (cut_rect(100, 7, 113, 34, tl=3, bl=3), False),
    (rect(113, 7, 121, 19), False),
    (rect(106, 19, 120, 26), True),
]

# Counters: the insides of the letters stay dark, with no outline or hatching in them, so they
# keep their size. Upright coordinates, as SHAPES.
COUNTERS = [
    rect(38, 12, 48, 33),  # between the u's stems
    rect(68, 7, 79, 18),  # the R's bowl
    cut_rect(100, 7, 113, 34, tl=3, bl=3),  # the G's inside
]

BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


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


def upright(px, py, sx, sy):
    """The upright point of the sample (sx, sy) in the logo's pixel (px, py)."""
    y = py + sy - Y0
    return px + sx - X0 - (LETTER_H - y) * SLANT, y


def in_counter(px, py):
    x, y = upright(px, py, 0.5, 0.5)
    return any(inside(c, x, y) for c in COUNTERS)


def face():
    """The letters' faces on the screen grid: 3 x 3 samples a pixel, lit when most are in."""
    grid = [[False] * W for _ in range(H)]
    for py in range(H):
        for px in range(W):
            hits = 0
            for sy in (1 / 6, 3 / 6, 5 / 6):
                for sx in (1 / 6, 3 / 6, 5 / 6):
                    hits += covered(*upright(px, py, sx, sy))
            grid[py][px] = hits >= 5
    return grid


def distance_to(grid, R=5):
    """For each pixel outside grid, the distance from its centre to the nearest lit pixel's
    centre (R + 1 when none is within R); 0 inside."""
    offsets = sorted(((dx * dx + dy * dy) ** 0.5, dx, dy)
                     for dx in range(-R, R + 1) for dy in range(-R, R + 1) if dx or dy)
    dist = [[0.0] * W for _ in range(H)]
    for y in range(H):
        for x in range(W):
            if grid[y][x]:
                continue
            dist[y][x] = R + 1.0
            for d, dx, dy in offsets:
                u, v = x + dx, y + dy
                if 0 <= u < W and 0 <= v < H and grid[v][u]:
                    dist[y][x] = d
                    break
    return dist


def draw():
    f = face()
    dist = distance_to(f)
    shape = [[dist[y][x] < OUTLINE for x in range(W)] for y in range(H)]  # face, ring and outline
    out = []
    for y in range(H):
        row = ""
        for x in range(W):
            d = dist[y][x]
            if f[y][x]:
                # the face: solid down to SHADE_TOP, then thinning to a half at the bottom
                t = min(1.0, max(0.0, (y - Y0 - SHADE_TOP) / (SHADE_BOTTOM - SHADE_TOP)))
                lit = BAYER[y % 4][x % 4] < (1.0 - 0.5 * t) * 16
            elif d < GAP or in_counter(x, y):
                lit = False
            elif d < OUTLINE:
                lit = True
            else:
                # the block behind: the shape pushed down-right, in diagonal hatching, a dark
                # pixel's gap away from the outline
                behind = any(0 <= x - k and 0 <= y - k and shape[y - k][x - k] for k in range(1, DEPTH + 1))
                near = any(0 <= x + dx < W and 0 <= y + dy < H and shape[y + dy][x + dx]
                           for dx in (-1, 0, 1) for dy in (-1, 0, 1))
                lit = behind and not near and (x - y) % 2 == 0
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
