#!/usr/bin/env python3
"""Draws the issue's exit screen, the goodbye left in 80 x 25 text mode, into content/exit_screen.txt.

    python3 tools/fontgen/exit_screen.py > content/exit_screen.txt

The top 22 rows: the magazine's name in block art, the crew, where to write and call, and a
parting line; DOS has rows 22-24 (the cursor waits at row 23). The name is drawn as pixels two
to a cell with the half blocks, in bands of the logo's ramp (yellow, light red, red, brown, one
band a row of cells, so that a cell never needs two bright colours) over a magenta shadow one
pixel down and one column to the right. The Z's diagonal steps two columns a row of cells, each
step a pair of pixel rows, so it is drawn in whole blocks with no half-block notches.
Backgrounds stay in colours 0-7: in text mode the top bit of a cell's background makes it
blink.

Editing content/exit_screen.txt by hand is fine too; running this script again overwrites it.
"""

NAME = """
########..............#######.....######.
########..............########...#######.
.....###..............##....##..###......
.....###..##....##....##....##..##.......
...###....##....##....########..##..####.
...###....##....##....#######...##..####.
.###......##....##....##..###...##....##.
.###......##....##....##...###..###...##.
########..########....##....##..########.
########...#######....##....##...#######.
"""
BANDS = [0xE, 0xE, 0xC, 0x4, 0x6]  # colour of each row of cells of the name
SHADOW = 0x5
NAME_AT = (1, 3)  # row and column of the name's top left cell

FULL, UPPER, LOWER = "\u2588", "\u2580", "\u2584"
HLINE = "\u2500"

# Text on the screen: (row, column, text, attribute).
CYAN, WHITE, YELLOW, GREY, DARK, MAGENTA, PINK, GREEN = 0x0B, 0x0F, 0x0E, 0x07, 0x08, 0x05, 0x0D, 0x0A


def credits():
    left = [("editor and nag", "Sprocket"), ("VGA planes", "Lathe"), ("the timer", "Quartz"),
            ("fixed point", "Abacus"), ("the interview", "Juniper")]
    right = [("the mailbag", "Mailhook"), ("news and chart", "Tattle"), ("the party", "Mildew"),
             ("reviews", "Rasp / Undertow"), ("the story", "Inkwell / Quire")]
    out = []
    for i, (role, who) in enumerate(left):
        out += dotted(8 + i, 4, 34, role, who)
    for i, (role, who) in enumerate(right):
        out += dotted(8 + i, 43, 34, role, who)
    return out


def dotted(row, col, width, role, who):
    dots = width - len(role) - len(who) - 2
    return [(row, col, role, CYAN), (row, col + len(role) + 1, "." * dots, DARK),
            (row, col + width - len(who), who, WHITE)]


def rule(row, title):
    text = HLINE * 3 + " " + title + " "
    return [(row, 2, text + HLINE * (76 - len(text)), MAGENTA), (row, 6, title, PINK)]


TEXTS = [
    (1, 48, "ZuRG issue 2", YELLOW), (1, 63, "August 1993", WHITE),
    (2, 48, "the disk magazine of Kiln", CYAN),
    (4, 48, "Thanks for reading. Now go and", GREY),
    (5, 48, "code something of your own.", GREY),
    *rule(7, "made by"),
    *credits(),
    *dotted(13, 4, 34, "reader, logo, font", "all of Kiln"),
    *dotted(13, 43, 34, "issue 3 deadline", "end of October"),
    *rule(15, "write, call, send disks"),
    (16, 4, "post", CYAN), (16, 14, "ZuRG / Kiln, PO Box 208, Welling-on-Sump", WHITE),
    (17, 4, "board", CYAN), (17, 14, "Pebbledash BBS, Kiln world HQ, sysop Doorstop", WHITE),
    (18, 14, "node 1 (0632) 960208 14k4   node 2 (0632) 960209 9600", YELLOW),
    (19, 4, "disks", CYAN), (19, 14, "any size, any format, with a stamped addressed envelope", WHITE),
    (21, 5, "Copy it, pass it on as you found it, and keep your adverts out of it.", GREEN),
]


def screen():
    chars = [[" "] * 80 for _ in range(22)]
    attrs = [[0x07] * 80 for _ in range(22)]
    px = [r for r in NAME.strip("\n").split("\n")]
    h, w = len(px), len(px[0])
    colour = {}  # (x, y) -> colour of the name's pixels, then the shadow's
    for y in range(h):
        for x in range(w):
            if px[y][x] == "#":
                colour[(x, y)] = BANDS[y // 2]
    for (x, y) in list(colour):
        colour.setdefault((x + 1, y + 1), SHADOW)
    r0, c0 = NAME_AT
    for cy in range((h + 2) // 2):
        for x in range(w + 1):
            top, bottom = colour.get((x, 2 * cy), 0), colour.get((x, 2 * cy + 1), 0)
            if top == bottom == 0:
                continue
            if top == bottom:
                ch, a = FULL, top
            elif bottom < 8:
                ch, a = UPPER, bottom << 4 | top
            elif top < 8:
                ch, a = LOWER, top << 4 | bottom
            else:
                raise SystemExit(f"the name's cell at row {cy}, column {x} needs two bright colours")
            chars[r0 + cy][c0 + x], attrs[r0 + cy][c0 + x] = ch, a
    for row, col, text, a in TEXTS:
        for i, ch in enumerate(text):
            chars[row][col + i], attrs[row][col + i] = ch, a
    return chars, attrs


KEYS = ".abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


def main():
    chars, attrs = screen()
    used = sorted({a for row in attrs for a in row}, key=lambda a: (a != 0x07, a))
    key = {a: KEYS[i] for i, a in enumerate(used)}
    print("; ZuRG issue 2: the exit screen, left in 80 x 25 text mode when the reader ends; rows 0-21,")
    print("; DOS has rows 22-24. The legend gives each key of the attribute rows its attribute byte")
    print("; (background in the high digit, foreground in the low). The text rows hold printable ASCII")
    print("; and the PC's box, block and shade characters in UTF-8.")
    print("; Made by tools/fontgen/exit_screen.py (python3 tools/fontgen/exit_screen.py > content/exit_screen.txt).")
    for a in used:
        print(f"attr {key[a]} {a:02X}")
    print("text:")
    for row in chars:
        print("|" + "".join(row) + "|")
    print("attrs:")
    for row in attrs:
        print("|" + "".join(key[a] for a in row) + "|")


if __name__ == "__main__":
    main()
