#!/usr/bin/env python3
"""The terminal frontend's ways of drawing under tmux, one table over terminfo entries, NO_COLOR,
COLORTERM and the locale; the message of a terminal too small at 79x30, 80x23 and 70x20, keys pressed
meanwhile doing nothing; --still writing nothing while the menu waits.

usage: terminal_modes_test.py ZURG IMAGE_JSON"""
import os
import pathlib
import re
import shlex
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fetest import articles, check, poll, run_main  # noqa: E402
from tmux_driver import Tmux  # noqa: E402

ZURG, IMAGE_JSON = sys.argv[1], sys.argv[2]

SGR = re.compile(r"\x1b\[([0-9;]*)m")
BLOCKS = set(chr(c) for c in range(0x2580, 0x25A0))
# Each pane has exactly the TERM, LANG, NO_COLOR and COLORTERM its case gives.
CLEAN = {"NO_COLOR": None, "COLORTERM": None, "LC_ALL": None, "LC_CTYPE": None}


def colour_kinds(text):
    """Which kinds of colour SGR sequences the pane holds: 'rgb', '256', '8', 'reverse'."""
    kinds = set()
    for m in SGR.finditer(text):
        params = m.group(1).split(";")
        i = 0
        while i < len(params):
            p = params[i]
            if p in ("38", "48") and i + 1 < len(params):
                kinds.add("rgb" if params[i + 1] == "2" else "256")
                i += 5 if params[i + 1] == "2" else 3
                continue
            if p.isdigit() and (30 <= int(p) <= 37 or 40 <= int(p) <= 47 or 90 <= int(p) <= 107):
                kinds.add("8")
            if p == "7":
                kinds.add("reverse")
            i += 1
    return kinds


def test():
    tmp = pathlib.Path(tempfile.mkdtemp(prefix="zurg-terminal-modes-"))
    issue = articles(IMAGE_JSON)
    tmux = Tmux(tmp, ZURG)

    def menu_shown(name):
        lines = tmux.lines(name)
        return len(lines) > 17 and all(a["title"] in lines[8 + i] for i, a in enumerate(issue))

    utf8 = {"LANG": "C.UTF-8"}
    # TERM, environment, then what the pane must show: the colours used, whether block
    # characters appear, whether the alternate screen is on and the cursor shown, as the entry
    # says (the Linux console's has no alternate screen, the VT100's neither, nor a way to hide
    # the cursor).
    table = [
        ("xterm-256color", {**utf8, "COLORTERM": "truecolor"}, {"rgb"}, True, "1", "0"),
        ("xterm-256color", utf8, {"256"}, True, "1", "0"),
        # With no colours the logo is the magazine's name in text: no blocks.
        ("xterm-256color", {**utf8, "NO_COLOR": "1", "COLORTERM": "truecolor"}, {"reverse"}, False, "1", "0"),
        ("screen", utf8, {"8"}, False, "1", "0"),  # 8 colours: the logo as the name in text
        ("linux", utf8, {"8"}, False, "0", "0"),  # only what its fonts have: no block elements
        ("vt100", {"LANG": "C"}, {"reverse"}, False, "0", "1"),
    ]
    try:
        for n, (term, env, colours, blocks, alternate, cursor) in enumerate(table):
            name = f"t{n}"
            what = f"TERM={term} {env}"
            tmux.start(name, 80, 30, env={**CLEAN, "TERM": term, **env})
            poll(f"the menu ({what})", lambda: menu_shown(name))
            time.sleep(0.2)
            raw = "\n".join(tmux.lines(name, escapes=True))
            plain = tmux.lines(name)
            got = colour_kinds(raw)
            check(got == colours, f"{what}: colours {sorted(got)}, expected {sorted(colours)}")
            has_blocks = any(ch in BLOCKS for ln in plain for ch in ln)
            check(has_blocks == blocks, f"{what}: block characters {'missing' if blocks else 'present'}")
            if not blocks:
                bad = sorted({ch for ln in plain for ch in ln if ord(ch) > 126})
                check(not bad, f"{what}: characters outside ASCII: {bad}")
            check(tmux.fmt(name, "#{alternate_on}") == alternate, f"{what}: alternate screen not {alternate}")
            check(tmux.fmt(name, "#{cursor_flag}") == cursor, f"{what}: cursor_flag not {cursor}")
            if "reverse" in colours:
                # Of the list, only the highlighted entry (the first) is in reverse video, the
                # whole of it. (The logo's blocks may use it too.)
                rows = [ln for ln in raw.split("\n")[8:18] if "\x1b[7m" in ln]
                check(len(rows) == 1 and issue[0]["title"] in SGR.sub("", rows[0]),
                      f"{what}: reverse video on {len(rows)} rows")
                tmux("send-keys", "-t", name, "Down")
                poll(f"the highlight on the second entry ({what})", lambda: any(
                    "\x1b[7m" in ln and issue[1]["title"] in SGR.sub("", ln)
                    for ln in tmux.lines(name, escapes=True)))
            tmux("send-keys", "-t", name, "Escape")
            poll(f"the end ({what})", lambda: any("EXIT=0" in ln for ln in tmux.lines(name)))
            tmux("kill-session", "-t", name)

        # ---- Too small: the whole message at the terminal's width; keys do nothing meanwhile.
        for cols, rows in ((79, 30), (80, 23), (70, 20)):
            name = f"small{cols}"
            tmux.start(name, cols, rows, env={**CLEAN, "TERM": "xterm-256color", **utf8})
            poll(f"the message at {cols}x{rows}", lambda: "at least 80x24" in " ".join(tmux.lines(name)))
            lines = [ln.rstrip() for ln in tmux.lines(name) if ln.strip()]
            check(all(len(ln) <= cols for ln in lines), f"{cols}x{rows}: a line longer than the width")
            text = " ".join(lines)
            for words in (f"this one is {cols}x{rows}", "Please make it larger.", "Ctrl+C ends zurg."):
                check(words in text, f"{cols}x{rows}: the message lacks {words!r}: {text!r}")
            # Escape would end the reader, Down move the highlight: neither may act unseen.
            tmux("send-keys", "-t", name, "Down", "Escape")
            time.sleep(0.5)
            tmux("resize-window", "-t", name, "-x", "80", "-y", "30")
            poll(f"the menu after the resize ({cols}x{rows})", lambda: menu_shown(name))
            check(not any("EXIT=" in ln for ln in tmux.lines(name)), f"{cols}x{rows}: a key pressed meanwhile ended zurg")
            tmux("kill-session", "-t", name)

        # ---- --still: the scroller's field blank, nothing written while the menu waits; a key
        # is still drawn.
        tmux.start("still", 80, 30, "--terminal --still", {**CLEAN, "TERM": "xterm-256color", **utf8, "COLORTERM": "truecolor"})
        poll("the menu with --still", lambda: menu_shown("still"))
        check(tmux.lines("still")[2][51:67].strip() == "", "the scroller's field is not blank")
        time.sleep(0.5)
        out = tmp / "still.out"
        tmux("pipe-pane", "-o", "-t", "still", f"cat >> {shlex.quote(str(out))}")
        time.sleep(2.0)
        idle = out.stat().st_size if out.exists() else 0
        check(idle == 0, f"--still wrote {idle} bytes in 2 s of waiting")
        tmux("send-keys", "-t", "still", "Down")
        poll("Down drawn with --still", lambda: out.exists() and out.stat().st_size > 0)
        # Without it, the same 2 s write the pulse and the scroller.
        tmux.start("moving", 80, 30, env={**CLEAN, "TERM": "xterm-256color", **utf8, "COLORTERM": "truecolor"})
        poll("the menu without --still", lambda: menu_shown("moving"))
        moving = tmp / "moving.out"
        tmux("pipe-pane", "-o", "-t", "moving", f"cat >> {shlex.quote(str(moving))}")
        time.sleep(2.0)
        check(moving.exists() and moving.stat().st_size > 1000, "without --still the pulse wrote nothing")
    finally:
        tmux.stop()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    run_main(test)
