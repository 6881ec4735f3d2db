#!/usr/bin/env python3
"""Checks the issue's font, logo, scroller and exit screen, and the ROM character set.

    python3 tools/fontgen/check.py [CONTENT_DIR]     (CONTENT_DIR: content/ by default)

Reads the files by the same rules as the build and a few more of the content's own (the
scroller's runs between the name and its fixed frames, blank glyphs, the regular shapes matching
tools/fontgen/regular.py, letters keeping the top and bottom rows free, the pairs of letters a
reader could mistake for each other kept apart by a few pixels, a logo shaded in three colours or
more with colour 15 kept for a glint, an exit screen well filled, with the name in block
characters, in three colours or more and none blinking). Prints one line per problem,
"file:line: what", and exits with status 1 if there was any.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import regular  # noqa: E402

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
problems = []


def problem(path, line, what):
    problems.append(f"{path}:{line}: {what}")


def lines_of(path, encoding="ascii"):
    """[(line number, text)] without comment and blank lines."""
    with open(os.path.join(ROOT, path), "rb") as f:
        data = f.read()
    try:
        text = data.decode(encoding)
    except UnicodeDecodeError:
        problem(path, 1, "holds bytes that are not ASCII" if encoding == "ascii" else f"is not {encoding}")
        text = data.decode(encoding, "replace")
    if "\r" in text:
        problem(path, 1, "has CR line ends; the files are kept with LF")
    out = []
    for n, line in enumerate(text.split("\n"), 1):
        if line == "" or line.startswith(";"):
            continue
        out.append((n, line))
    return out


CONFUSABLE = ["0O", "0D", "DO", "OQ", "1l", "1I", "lI", "I|", "l|", "5S", "2Z", "8B", "B3", "G6", "S$",
              "gq", "rn", "hn", "ce", "co", "ao", "uv", "vy", "i!", "'`"]
CONFUSABLE_MIN = 4
DESCENDERS = "gjpqy"  # the small letters that reach below the line, down to row 15


def check_font(path, confusable=True):
    glyphs, at, code, rows, header_line = {}, {}, -1, [], 0
    entries = lines_of(path)

    def close(n):
        if code >= 0:
            if len(rows) != 16:
                problem(path, header_line, f"glyph {code:02X} has {len(rows)} rows, not 16")
            glyphs[code] = rows
            at[code] = header_line

    for n, line in entries:
        if line.startswith("glyph "):
            close(n)
            hexpart = line[6:8]
            ok = len(line) >= 8 and all(c in "0123456789ABCDEF" for c in hexpart) and (len(line) == 8 or line[8] == " ")
            if not ok:
                problem(path, n, 'expected "glyph XX" with two upper-case hex digits')
                return
            new = int(hexpart, 16)
            if new != code + 1:
                problem(path, n, f"glyph {new:02X} is out of order: glyph {code + 1:02X} expected")
                return
            code, rows, header_line = new, [], n
            continue
        if code < 0:
            problem(path, n, 'pixel rows before the first "glyph XX" line')
            return
        if len(line) != 8 or any(c not in "#." for c in line):
            problem(path, n, "a glyph row must be 8 characters of '#' and '.'")
        rows.append(line)
    close(0)
    if code != 255:
        problem(path, entries[-1][0] if entries else 1, f"the font has {code + 1} glyphs, not 256")
        return
    blank = ["." * 8] * 16
    for c in (0x00, 0x20, 0xFF):
        if glyphs[c] != blank:
            problem(path, at[c], f"glyph {c:02X} must be blank")
    for c, (name, want) in regular.regular_glyphs().items():
        if glyphs[c] != want:
            problem(path, at[c], f"glyph {c:02X} ({name}) is not what tools/fontgen/regular.py makes; run it")
    seen = {}
    for c in range(0x21, 0x7F):
        if glyphs[c] == blank:
            problem(path, at[c], f"glyph {c:02X} is blank")
        key = tuple(glyphs[c])
        if key in seen:
            problem(path, at[c], f"glyph {c:02X} looks the same as glyph {seen[key]:02X}")
        seen[key] = c
    # Shapes a reader could take for each other differ (in the font; the machine's own
    # character set is as plain as such sets are) in at least CONFUSABLE_MIN pixels.
    for pair in CONFUSABLE if confusable else []:
        a, b = (ord(ch) for ch in pair)
        diff = sum(x != y for ra, rb in zip(glyphs[a], glyphs[b]) for x, y in zip(ra, rb))
        if diff < CONFUSABLE_MIN:
            problem(path, at[b], f"glyph {b:02X} differs from {a:02X} in {diff} pixels, fewer than {CONFUSABLE_MIN}: "
                                 f"{pair[0]!r} and {pair[1]!r} are easily confused")
    # Letters, digits, accented letters and Greek keep the top row free, and all but the
    # descenders of g j p q y the bottom row too, so that lines of text never touch.
    text_codes = list(range(0x21, 0x7F)) + list(range(0x80, 0xB0)) + list(range(0xE0, 0xF0))
    for c in text_codes:
        g = glyphs[c]
        if "#" in g[0]:
            problem(path, at[c], f"glyph {c:02X} uses row 0, which stays free in text glyphs")
        if "#" in g[15] and chr(c) not in DESCENDERS:
            problem(path, at[c], f"glyph {c:02X} uses row 15, which only the descenders of {DESCENDERS} may")
    for c in range(0x01, 0x100):
        if c not in (0x20, 0xFF) and glyphs[c] == blank:
            problem(path, at[c], f"glyph {c:02X} is blank but should be drawn")


def check_logo(path):
    rows = lines_of(path)
    if len(rows) != 50:
        problem(path, rows[-1][0] if rows else 1, f"the logo has {len(rows)} rows, not 50")
    counts = {}
    for n, line in rows:
        if len(line) != 136:
            problem(path, n, f"a logo row has {len(line)} pixels, not 136")
        for ch in line:
            if ch not in ".123456789ABCDEF":
                problem(path, n, f"pixel '{ch}' is not '.' or a colour 1-F")
                break
            counts[ch] = counts.get(ch, 0) + 1
    lit = sum(v for k, v in counts.items() if k != ".")
    if rows and lit < 136 * 50 // 4:
        problem(path, rows[0][0], f"only {lit} pixels lit: the name should fill the logo well")
    if rows and len(set(counts) - {"."}) < 3:
        problem(path, rows[0][0], "the logo is shaded in fewer than three colours")
    # colour 15 pulses with the timer: a glint of a few pixels, not a part of the letters
    if rows and counts.get("F", 0) > lit // 50:
        problem(path, rows[0][0], f"{counts['F']} pixels of colour 15, which pulses: keep it for a glint")


NAME_FRAME = "     ZuRG       "
HEADS = ["    greetz      ", "   respects     ", "    hates       "]
CLOSING = ["    thanks      ", "     loyal      ", "   consumers    "]


# The PC's shades, box drawing and blocks, B0h-DFh in its character set, as Unicode.
SHAPES = "".join(bytes([b]).decode("cp437") for b in range(0xB0, 0xE0))


def barred(path, n, line, width, what, shapes=False):
    if len(line) < 2 or line[0] != "|" or line[-1] != "|":
        problem(path, n, f"{what} must be written between two | bars")
        return None
    v = line[1:-1]
    if len(v) != width:
        problem(path, n, f"{what} has {len(v)} characters, not {width}")
    if any(not (" " <= c <= "~" or (shapes and c in SHAPES)) for c in v):
        problem(path, n, f"{what} holds a character that is not printable ASCII" + (" or a drawing character" if shapes else ""))
    return v


def check_scroller(path):
    rows = lines_of(path)
    frames = []
    for n, line in rows:
        v = barred(path, n, line, 16, "a scroller frame")
        if v is None:
            continue
        if v.startswith("$"):
            problem(path, n, 'a scroller frame may not start with "$"')
        if v.strip() == "":
            problem(path, n, "an empty frame")
        frames.append((n, v))
    if not frames:
        problem(path, rows[-1][0] if rows else 1, "no frames")
        return
    if frames[0][1] != NAME_FRAME:
        problem(path, frames[0][0], f"the first frame must be the name, {NAME_FRAME!r}")
    # the runs between the name frames: two to five frames each, each starting differently
    runs, run = {}, []
    for n, v in frames[1:] + [(None, NAME_FRAME)]:
        if v != NAME_FRAME:
            run.append((n, v))
            continue
        if run and not 2 <= len(run) <= 5:
            problem(path, run[0][0], f"a run of {len(run)} frames between the name frames, not 2 to 5")
        if run and run[0][1] in runs:
            problem(path, run[0][0], f"a second run starts with {run[0][1]!r}")
        if run:
            runs[run[0][1]] = run
        run = []
    for head in HEADS:
        if head not in runs:
            problem(path, frames[-1][0], f"no run starts with {head!r}")
    if [v for _, v in frames[-3:]] != CLOSING:
        problem(path, frames[-1][0], "the last three frames must be " + ", ".join(repr(v) for v in CLOSING))


def check_exit_screen(path):
    rows = lines_of(path, "utf-8")
    legend, section, text, attrs = {}, "legend", [], []
    for n, line in rows:
        if line == "text:":
            section = "text"
            continue
        if line == "attrs:":
            section = "attrs"
            continue
        if section == "legend":
            if len(line) != 9 or not line.startswith("attr ") or line[6] != " ":
                problem(path, n, 'expected a legend line "attr K HH"')
                continue
            try:
                legend[line[5]] = int(line[7:9], 16)
            except ValueError:
                problem(path, n, "the attribute is not two hex digits")
            continue
        v = barred(path, n, line, 80, f"an exit screen {section} row", shapes=section == "text")
        if v is None:
            continue
        (text if section == "text" else attrs).append((n, v))
    for name, got in (("text", text), ("attribute", attrs)):
        if len(got) != 22:
            problem(path, rows[-1][0] if rows else 1, f"{len(got)} {name} rows, not 22")
    for n, v in attrs:
        for k in v:
            if k not in legend:
                problem(path, n, f"attribute key '{k}' has no legend line")
                break
    # The goodbye: a screen well filled, the name in block art, more than one colour, and no
    # blinking (the top bit of a background).
    cells = sum(ch != " " for _, v in text for ch in v)
    if text and cells < 80 * 22 // 5:
        problem(path, text[0][0], f"only {cells} cells drawn: the exit screen is nearly blank")
    if text and sum(ch in SHAPES[0x2B:] for _, v in text for ch in v) < 60:
        problem(path, text[0][0], "the exit screen has no name in block art")
    used = {legend.get(k) for _, v in attrs for k in v}
    if attrs and len(used) < 3:
        problem(path, attrs[0][0], "the exit screen is in fewer than three colours")
    for k, a in legend.items():
        if a & 0x80:
            problem(path, rows[0][0], f"attribute {a:02X} (key '{k}') blinks")


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else "content"
    check_font(os.path.join(content, "font.txt"))
    check_font("platform/rom_font.txt", confusable=False)
    check_logo(os.path.join(content, "logo.txt"))
    check_scroller(os.path.join(content, "scroller.txt"))
    check_exit_screen(os.path.join(content, "exit_screen.txt"))
    for p in problems:
        print(p)
    if problems:
        sys.exit(1)
    print("font, ROM font, logo, scroller and exit screen: all right")


if __name__ == "__main__":
    main()
