#!/usr/bin/env python3
"""The terminal at the sizes people have and with what it says of its own, under tmux: at 80x24
and 80x29 rows 6-29 of the screen (header, list or article, help and hints) with a note that the
logo is left out; at 80x30 and 120x40 the whole screen, centred; a toast after F1 naming the
folder (over the bottom row, or on the row below the screen when there is one) and the title
through OSC 2; the help panel on ?, gone at the next key, which does nothing else; a TERM with no
terminfo entry drawn as xterm-256color with one line on stderr after the end; on the Linux console
only characters that Debian's console fonts map (psfgettable); a stale DISPLAY falls back to the
terminal with one line saying why.

usage: terminal_display_test.py ZURG CONTENT_DIR"""
import gzip
import os
import pathlib
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fetest import articles, check, poll, run_main, scratch_folder, viewer_lines  # noqa: E402
from tmux_driver import Tmux  # noqa: E402

ZURG, CONTENT = sys.argv[1], sys.argv[2]
CLEAN = {"NO_COLOR": None, "COLORTERM": None, "LC_ALL": None, "LC_CTYPE": None, "LANG": "C.UTF-8"}
FONTS = ("Lat15-Fixed16", "Lat15-Terminus16", "Uni2-Fixed16", "Uni3-Terminus16", "Lat2-Terminus16")


def console_font_characters(tmp):
    """The characters every one of FONTS maps, from their tables as psfgettable gives them."""
    common = None
    for name in FONTS:
        psf = tmp / f"{name}.psf"
        psf.write_bytes(gzip.decompress(pathlib.Path(f"/usr/share/consolefonts/{name}.psf.gz").read_bytes()))
        subprocess.run(["psfgettable", str(psf), str(tmp / f"{name}.tab")], check=True, capture_output=True)
        table = (tmp / f"{name}.tab").read_text()
        chars = {chr(int(u, 16)) for u in re.findall(r"U\+([0-9a-fA-F]{4,5})", table)}
        common = chars if common is None else common & chars
    return common


def test():
    tmp = scratch_folder("zurg-terminal-display-")
    issue = articles(CONTENT)
    tmux = Tmux(tmp, ZURG)
    first = viewer_lines(issue[0]["text"])

    def lines(name):
        return tmux.lines(name)

    def exited(name):
        return any("EXIT=" in ln for ln in lines(name))

    try:
        # ---- Sizes: which rows are shown and where; the toast, the title and the help.
        for cols, rows in ((80, 24), (80, 29), (80, 30), (120, 40)):
            name = f"s{cols}x{rows}"
            what = f"{cols}x{rows}"
            tmux.start(name, cols, rows, env={**CLEAN, "TERM": "xterm-256color"})
            top = 6 if rows < 30 else 0  # the first machine row shown
            shown = 30 - top
            below = rows > shown
            oy, ox = (rows - shown - below) // 2, (cols - 80) // 2
            at = lambda r: oy + r - top  # noqa: E731  the pane row of machine row r
            poll(f"the menu at {what}", lambda: all(
                lines(name)[at(8 + i)][ox + 6:].startswith(a["title"]) for i, a in enumerate(issue)))
            screen = lines(name)
            check(("article:" in screen[at(6)]), f"{what}: row 6's labels are not where they go")
            note_row = oy + shown if below else rows - 1
            if top:
                check("the logo and the scroller are left out" in screen[note_row], f"{what}: no note on row {note_row}: {screen[note_row]!r}")
                check(not any("Z u R G" in ln or "\u2580" in ln for ln in screen), f"{what}: the logo is drawn")
            else:
                check(not any("left out" in ln for ln in screen), f"{what}: a note at full size")
                check(any(ch in screen[at(2)] for ch in "\u2580\u2584\u258c\u2590\u2598\u259d\u2596\u2597"),
                      f"{what}: no logo on row 2")
            if top:
                # A click on the first entry opens it: the pointer's rows are the rows shown.
                press = f"\x1b[<0;{ox + 21};{at(8) + 1}"
                tmux("send-keys", "-t", name, "-H", *(f"{b:02x}" for b in (press + "M" + press + "m").encode()))
            else:
                tmux("send-keys", "-t", name, "Enter")
            poll(f"the first article at {what}", lambda: lines(name)[at(8)][ox:ox + 80].rstrip() == first[0].rstrip())
            check("ESCape to exit" in lines(name)[at(28)], f"{what}: the hints are not on row 28")
            tmux("send-keys", "-t", name, "F1")
            told = f"saved zurg02_0.txt in {tmp}"
            poll(f"the save's toast at {what}", lambda: lines(name)[note_row].rstrip().endswith(told))
            check(tmux.fmt(name, "#{pane_title}") == f"{told} - ZuRG issue 2", f"{what}: title {tmux.fmt(name, '#{pane_title}')!r}")
            poll(f"the toast gone at {what}", lambda: told not in lines(name)[note_row], timeout=8)
            check(tmux.fmt(name, "#{pane_title}") == "ZuRG issue 2", f"{what}: the title is not back")
            tmux("send-keys", "-t", name, "?")
            poll(f"the help at {what}", lambda: any("zurg's own keys" in ln for ln in lines(name)))
            tmux("send-keys", "-t", name, "Down")
            poll(f"the help gone at {what}", lambda: not any("zurg's own keys" in ln for ln in lines(name)))
            check(lines(name)[at(8)][ox:ox + 80].rstrip() == first[0].rstrip(), f"{what}: the key that closed the help scrolled")
            tmux("send-keys", "-t", name, "Escape")
            poll(f"the menu again at {what}", lambda: "ESCape to exit" not in lines(name)[at(28)])
            tmux("send-keys", "-t", name, "Escape")
            poll(f"the end at {what}", lambda: exited(name))
            tmux("kill-session", "-t", name)

        # ---- A save that fails (a folder in the file's place): the reader's note, and the toast
        # with the folder.
        failing = tmp / "failing"
        (failing / "zurg02_0.txt").mkdir(parents=True)
        other = Tmux(failing, ZURG)
        try:
            other.start("fail", 80, 31, env={**CLEAN, "TERM": "xterm-256color"})
            poll("the menu", lambda: issue[0]["title"] in other.lines("fail")[8])
            other("send-keys", "-t", "fail", "Enter")
            poll("the article", lambda: "ESCape to exit" in other.lines("fail")[28])
            other("send-keys", "-t", "fail", "F1")
            note = poll("the reader's note", lambda: other.lines("fail")[28][:50].strip())
            # A long folder's name: the toast in two lines, the last on the row below the screen.
            poll("the failed save's toast", lambda: " ".join(ln.strip() for ln in other.lines("fail")[29:31]).endswith(
                f"{note} (in {failing})"))
        finally:
            other.stop()

        # ---- A TERM with no entry here: drawn as xterm-256color, said after the end.
        tmux.start("kitty", 80, 30, env={**CLEAN, "TERM": "xterm-kitty", "TERMINFO_DIRS": str(tmp), "TERMINFO": str(tmp)})
        poll("the menu with TERM=xterm-kitty", lambda: issue[0]["title"] in lines("kitty")[8])
        check("\x1b[38;5;" in "\n".join(tmux.lines("kitty", escapes=True)), "TERM=xterm-kitty not drawn with 256 colours")
        tmux("send-keys", "-t", "kitty", "Escape")
        poll("the end with TERM=xterm-kitty", lambda: exited("kitty"))
        err = (tmp / "kitty.err").read_text().splitlines()
        check(err == ["zurg: no terminfo entry for TERM=xterm-kitty: drew as xterm-256color "
                      "(set TERM to one that infocmp knows to change that)"], f"stderr with xterm-kitty: {err}")

        # ---- The Linux console: every character sent is in all of Debian's console fonts.
        fonts = console_font_characters(tmp)
        tmux.start("linux", 80, 30, env={**CLEAN, "TERM": "linux"})
        poll("the menu on the console", lambda: issue[0]["title"] in lines("linux")[8])
        seen = set("".join(lines("linux")))
        check("Z u R G" in lines("linux")[2], "the console's logo is not the name in text")
        for _ in range(10):  # each article's first page
            tmux("send-keys", "-t", "linux", "Enter")
            poll("an article on the console", lambda: "ESCape to exit" in lines("linux")[28])
            seen |= set("".join(lines("linux")))
            tmux("send-keys", "-t", "linux", "Escape")
            poll("the menu again on the console", lambda: "ESCape to exit" not in lines("linux")[28])
            tmux("send-keys", "-t", "linux", "Down")
        missing = sorted(ch for ch in seen if ch not in fonts and ch != " ")
        check(not missing, f"characters the console fonts lack: {[hex(ord(c)) for c in missing]}")

        # ---- A stale DISPLAY from a terminal: no window, the terminal instead, and why.
        tmux.start("stale", 80, 30, zurg_args="", env={**CLEAN, "TERM": "xterm-256color", "DISPLAY": ":77"})
        poll("the menu in the terminal with a stale DISPLAY", lambda: issue[0]["title"] in lines("stale")[8])
        tmux("send-keys", "-t", "stale", "Escape")
        poll("the end with a stale DISPLAY", lambda: exited("stale"))
        err = (tmp / "stale.err").read_text()
        check(err == "zurg: no window: the X display :77 does not answer, so zurg draws in the terminal\n",
              f"stderr with a stale DISPLAY: {err!r}")
    finally:
        tmux.stop()


if __name__ == "__main__":
    run_main(test)
