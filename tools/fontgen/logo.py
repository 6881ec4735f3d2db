#!/usr/bin/env python3
"""Draws the issue's logo, "ZuRG", into content/logo.txt.

    python3 tools/fontgen/logo.py > content/logo.txt

The letters are laid out below as polygons on an upright grid (x to the right, y down, in
pixels) and slanted to the right. Each letter is drawn as a block standing out of the screen:

- the face: solid bands of a colour ramp, light at the top and dark at the bottom, each band
  edge one straight row, so nothing dotted shows where two bands meet at any scale;
- the depth: the face pushed DEPTH pixels down and to the right, solid, in one colour where
  it shows below an edge and another where it shows right of one;
- the outline: one pixel round the face and depth together, so the name stands clear of the
  black screen;
- two glints: four-pointed stars of colour 15 with a solid core, which the reader pulses from
  dark to bright and back, so they fade in and out on the black at two letters' top corners.

The top right corner of the G is cut away so the issue number, which the reader prints just
right of the logo's top, has room.

Editing content/logo.txt by hand is fine too; running this script again overwrites it.
"""
W, H = 136, 50
X0, Y0 = 3, 3  # where the upright grid's origin sits in the logo: room for the outline
LETTER_H = 41  # the letters' faces are this many rows high
SLANT = 6 / LETTER_H  # the top row moves 6 pixels right of the bottom row of the letters
DEPTH = 3  # the depth reaches this many pixels down and right of the face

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


# Each letter: (polygon, True to add, False to cut away), applied in order; upright coordinates.
LETTERS = [
    [  # Z
        (cut_rect(0, 0, 25, 8, tl=4), True),
        ([(16, 8), (25, 8), (9, 33), (0, 33)], True),
        (cut_rect(0, 33, 25, 41, br=4), True),
    ],
    [  # u: square, like the small letters of the magazine's font
        (cut_rect(31, 12, 38, 41, bl=6), True),
        (rect(48, 12, 55, 41), True),
        (rect(35, 33, 55, 41), True),
    ],
    [  # R
        (cut_rect(61, 0, 86, 26, tr=7, br=5), True),
        (rect(68, 7, 79, 18), False),
        (rect(61, 0, 68, 41), True),
        ([(69, 26), (79, 26), (88, 41), (78, 41)], True),
    ],
    [  # G
        (cut_rect(93, 0, 120, 41, tl=8, tr=11, br=8, bl=8), True),
        (cut_rect(100, 7, 113, 34, tl=3, bl=3), False),
        (rect(113, 7, 121, 19), False),
        (rect(106, 19, 120, 26), True),
    ],
]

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


def covered(shapes, x, y):
    """Whether the upright point (x, y) is in the letter made of shapes."""
    on = False
    for poly, add in shapes:
        if inside(poly, x, y):
            on = add
    return on


def upright(px, py, sx, sy):
    """The upright point of the sample (sx, sy) in the logo's pixel (px, py)."""
    y = py + sy - Y0
    return px + sx - X0 - (LETTER_H - y) * SLANT, y


def face(shapes):
    """A letter's face on the screen grid: 3 x 3 samples a pixel, lit when most are in."""
    grid = [[False] * W for _ in range(H)]
    for py in range(H):
        for px in range(W):
            hits = 0
            for sy in (1 / 6, 3 / 6, 5 / 6):
                for sx in (1 / 6, 3 / 6, 5 / 6):
                    hits += covered(shapes, *upright(px, py, sx, sy))
            grid[py][px] = hits >= 5
    return grid


# The colours, as indices of the standard 16-colour palette: the face's ramp from yellow through
# light red and red to brown, as (first upright row of the band, colour); the depth in magenta,
# the magazine's colour, darker below the edges than right of them; a light blue outline.
RAMP = [(0, 14), (12, 12), (24, 4), (34, 6)]
DEPTH_BELOW, DEPTH_RIGHT = 5, 13
OUTLINE = 9
GLINT = 15

# The glints: centres (logo pixels) of four-pointed stars in colour 15, on the outline at the
# top right corner of the Z and the top left corner of the R, so they fade into the black
# round them. Each is a core of 3 x 3 pixels with thin rays, longer across than up and
# down, so it reads as a star at 1x and not as a stray pixel.
GLINTS = [(34, 2), (69, 2)]
GLINT_RAYS = 5, 2  # pixels out from the centre: across, up and down


def band(y):
    """The face colour of the upright row y: the ramp's band."""
    return max((start, colour) for start, colour in RAMP if start <= y)[1]


def lit(grid, x, y):
    return 0 <= x < W and 0 <= y < H and grid[y][x]


def draw():
    """The logo as rows of colour indices. The letters are painted one after another from the
    left, each outline, depth and face in turn, so a letter's outline stands in front of the
    depth of the letter before it and every letter keeps its own edge."""
    out = [[0] * W for _ in range(H)]
    for shapes in LETTERS:
        f = face(shapes)
        depth = [[not f[y][x] and any(lit(f, x - k, y - k) for k in range(1, DEPTH + 1)) for x in range(W)]
                 for y in range(H)]
        for y in range(H):
            for x in range(W):
                if f[y][x]:
                    out[y][x] = band(y - Y0)
                elif depth[y][x]:
                    # below an edge when the face is straight above, within the depth
                    below = any(lit(f, x, y - k) for k in range(1, DEPTH + 1))
                    out[y][x] = DEPTH_BELOW if below else DEPTH_RIGHT
                elif any(lit(f, x + dx, y + dy) or lit(depth, x + dx, y + dy)
                         for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                    out[y][x] = OUTLINE
    across, updown = GLINT_RAYS
    for gx, gy in GLINTS:
        star = [(gx + k, gy) for k in range(-across, across + 1)]
        star += [(gx, gy + k) for k in range(-updown, updown + 1)]
        star += [(gx + dx, gy + dy) for dx in (-1, 1) for dy in (-1, 1)]  # a 3 x 3 core
        for x, y in star:
            if 0 <= x < W and 0 <= y < H:
                out[y][x] = GLINT
    return ["".join("." if c == 0 else "%X" % c for c in row) for row in out]


if __name__ == "__main__":
    print("; ZuRG issue 2: the logo, 136 x 50 pixels, shown at screen pixels x 101-236, y 24-73.")
    print("; One character a pixel: \".\" colour 0, a hex digit 1-F that colour.")
    print("; The issue number \"2\" is printed as text just right of the top right corner (x 240-247,")
    print("; y 16-31), where the G is cut away to make room for it.")
    print("; Made by tools/fontgen/logo.py (python3 tools/fontgen/logo.py > content/logo.txt).")
    for row in draw():
        print(row)
