#!/usr/bin/env python3
"""The terminal frontend under tmux: the menu's titles in an 80x30 pane, the second article's
page after Down and Enter, the terminal restored (main screen, cursor, settings) after Escape
twice; a pane too small gets a message and the menu once it is resized; Ctrl+Z suspends and
restores the terminal, SIGCONT brings the screen back, SIGTERM ends with status 143 and Ctrl+C
with 130, the terminal restored.

usage: terminal_test.py ZURG IMAGE_JSON"""
import os
import pathlib
import shlex
import shutil
import signal
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fetest import articles, check, poll, run_main, viewer_lines  # noqa: E402
from tmux_driver import Tmux  # noqa: E402

ZURG, IMAGE_JSON = sys.argv[1], sys.argv[2]
TRUECOLOR = {"COLORTERM": "truecolor"}


def test():
    tmp = pathlib.Path(tempfile.mkdtemp(prefix="zurg-terminal-"))
    issue = articles(IMAGE_JSON)
    tmux = Tmux(tmp, ZURG)

    def menu_shown(name):
        lines = tmux.lines(name)
        if len(lines) < 18:
            return False
        return ("article:" in lines[6] and "author:" in lines[6]
                and all(a["title"] in lines[8 + i] and a["byline"] in lines[8 + i] for i, a in enumerate(issue)))

    def restored(name, status="EXIT=0"):
        text = "\n".join(tmux.lines(name))
        return (status in text and "BEFORE-MARK" in text and tmux.fmt(name, "#{alternate_on}") == "0"
                and tmux.fmt(name, "#{cursor_flag}") == "1")

    try:
        # ---- An 80x30 pane: menu, viewer, back, end.
        tmux.start("main", 80, 30, "--terminal", TRUECOLOR)
        poll("the menu's titles in the pane", lambda: menu_shown("main"))
        check(tmux.fmt("main", "#{alternate_on}") == "1", "zurg is not on the alternate screen")
        check(tmux.fmt("main", "#{cursor_flag}") == "0", "the cursor is not hidden")

        tmux("send-keys", "-t", "main", "Down", "Enter")
        a = issue[1]
        want = viewer_lines(a["text"])

        def viewer_shown():
            lines = tmux.lines("main")
            return (len(lines) >= 28 and a["title_field"].strip() in lines[6] and a["byline_field"].strip() in lines[6]
                    and [ln.rstrip() for ln in lines[8:28]] == [w.rstrip() for w in want])
        poll("the second article's first page", viewer_shown)

        tmux("send-keys", "-t", "main", "Escape")
        poll("the menu again after Escape", lambda: menu_shown("main"))
        tmux("send-keys", "-t", "main", "Escape")
        poll("the terminal restored after the program's end", lambda: restored("main"))
        check((tmp / "main.before").read_text() == (tmp / "main.after").read_text(),
              "the terminal's settings were not restored")

        # ---- Too small a pane: the message, then the menu once it is large enough. zurg runs
        # from an interactive shell here, with no frontend named.
        tmux.start_shell("small", 60, 20, TRUECOLOR)
        tmux.type("small", "stty -g > small.before; clear; printf 'BEFORE-MARK\\n'")
        tmux.type("small", f"{shlex.quote(ZURG)} 2> small.err")
        poll("the message asking for a larger terminal",
             lambda: "at least 80x24" in " ".join(tmux.lines("small")))
        tmux("resize-window", "-t", "small", "-x", "80", "-y", "30")
        poll("the menu after the resize", lambda: menu_shown("small"))

        # ---- Ctrl+Z restores the terminal while the job is stopped; fg draws the menu again.
        pid = poll("zurg's process", lambda: tmux.shell_child("small"))
        tmux("send-keys", "-t", "small", "C-z")
        poll("the terminal restored while suspended",
             lambda: restored("small", status="Stopped") and
             pathlib.Path(f"/proc/{pid}/stat").read_text().split()[2] == "T")
        tmux.type("small", "fg")
        poll("the menu after fg", lambda: menu_shown("small") and tmux.fmt("small", "#{alternate_on}") == "1")

        # ---- SIGTERM switches the machine off: status 143, terminal restored.
        os.kill(pid, signal.SIGTERM)
        poll("zurg to end after SIGTERM", lambda: not pathlib.Path(f"/proc/{pid}").exists()
             or pathlib.Path(f"/proc/{pid}/stat").read_text().split()[2] == "Z")
        tmux.type("small", "echo EXIT=$?; stty -g > small.after")
        poll("the terminal restored after SIGTERM", lambda: restored("small", status="EXIT=143"))
        check((tmp / "small.before").read_text() == (tmp / "small.after").read_text(),
              "the terminal's settings were not restored after SIGTERM")

        # ---- Ctrl+C: SIGINT to zurg alone (the shell ignores it), status 130, terminal restored.
        tmux.start("intr", 80, 30, "--terminal", TRUECOLOR)
        poll("the menu before Ctrl+C", lambda: menu_shown("intr"))
        tmux("send-keys", "-t", "intr", "C-c")
        poll("the terminal restored after Ctrl+C", lambda: restored("intr", status="EXIT=130"))
        check((tmp / "intr.before").read_text() == (tmp / "intr.after").read_text(),
              "the terminal's settings were not restored after Ctrl+C")
    finally:
        tmux.stop()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    run_main(test)
