#!/usr/bin/env python3
"""The pointer, search, links and resume as a person uses them, in the terminal under tmux (xterm's
SGR mouse reports sent as the pane's input) or in the window under a virtual X server (xdotool's
clicks, wheel and drags). The screens reached are compared with the scripted run's, which types
the same gestures through click:ROW,COL and wheel:N: a click on the fourth entry opens article 3;
two wheel notches and a drag of three rows move it nine lines; a click on "f1" saves it and one
on "ESCape" goes back to the menu, which keeps the place; --resume opens there again. The search
prompt finds a word that is in one article only and brings its line to the top, and says "not
found" for one that is nowhere; Esc closes it. The terminal takes the mouse only without
--no-mouse, and draws the prompt below the picture or, with no row to spare, over the hints.

usage: pointer_test.py terminal ZURG CONTENT_DIR
       pointer_test.py window ZURG XHELPER CONTENT_DIR"""
import json
import os
import pathlib
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fetest import check, mismatches, poll, pulsing_pixels, read_png, read_ppm, run_main, scratch_folder, start_xvfb  # noqa: E402
from tmux_driver import Tmux  # noqa: E402

MODE = sys.argv[1]
ZURG = sys.argv[2]
XHELPER = sys.argv[3] if MODE == "window" else None
TITLE = "ZuRG issue 2"

# The scripted run's view of the same gestures: the screens each must bring.
REFERENCE = ("wait:1000 click:11,20 wait:300 state:open.json shot:open.png wheel:3 wait:300 state:moved.json "
             "shot:moved.png click:28,58 wait:300 state:menu.json shot:menu.png")


def reference(tmp):
    subprocess.run([ZURG, "--headless", "--keys", REFERENCE], cwd=tmp, check=True)
    text = {n: json.loads((tmp / f"{n}.json").read_text())["screen_text"] for n in ("open", "moved", "menu")}
    shots = {n: read_png(tmp / f"{n}.png") for n in ("open", "moved", "menu")}
    return text, shots


def lone_word(tmp):
    """A word of the first half of one article that no other article has, with that article's
    number; from the articles as zurg exports them."""
    subprocess.run([ZURG, "--export", str(tmp / "export")], check=True, stdout=subprocess.DEVNULL)
    texts = [(tmp / "export" / f"zurg02_{n}.txt").read_text(encoding="utf-8").lower() for n in range(10)]
    for n, t in enumerate(texts):
        lines = t.split("\n")
        for w in re.findall(r"[a-z]{7,}", "\n".join(lines[:len(lines) // 2])):
            if sum(x.count(w) for x in texts) == 1:
                return w, n
    raise AssertionError("no word is in one article only")


def sgr(col, row, button=0, release=False):
    """An SGR mouse report at a 1-based cell of the pane."""
    return f"\x1b[<{button};{col};{row}{'m' if release else 'M'}"


def screen_rows(lines, rows=range(6, 30)):
    return [lines[r].rstrip() if r < len(lines) else "" for r in rows]


def test_terminal(tmp, ref_text, word, article):
    tmux = Tmux(tmp, ZURG)
    env = {"COLORTERM": "truecolor", "XDG_STATE_HOME": str(tmp / "state"), "ZURG_TRACE": "1"}

    def send(name, data):
        tmux("send-keys", "-t", name, "-H", *(f"{b:02x}" for b in data.encode()))

    def shows(name, ref):
        return screen_rows(tmux.lines(name)) == [r.rstrip() for r in ref[6:30]]

    def click(name, row, col):  # a machine cell, 0-based; the picture at the pane's top left
        send(name, sgr(col + 1, row + 1) + sgr(col + 1, row + 1, release=True))

    try:
        # 81x31: the picture at the top left (the centring leaves no margin), a row below it.
        tmux.start("main", 80, 31, "--terminal", env)
        poll("the menu", lambda: "article:" in tmux.lines("main")[6] and tmux.lines("main")[8].strip())
        check(tmux.fmt("main", "#{mouse_any_flag}") == "1", "zurg did not ask the terminal for the mouse")
        click("main", 11, 20)
        poll("article 3 after a click on the fourth entry", lambda: shows("main", ref_text["open"]))
        send("main", sgr(40, 15, 65) + sgr(40, 15, 65))  # two notches down
        # A slow drag up by three rows: the text follows, three lines on.
        send("main", sgr(30, 20))
        for row in (19, 18, 17):
            time.sleep(0.15)
            send("main", sgr(30, row, 32))
        time.sleep(0.15)
        send("main", sgr(30, 17, release=True))
        poll("nine lines on after the wheel and the drag", lambda: shows("main", ref_text["moved"]))
        click("main", 29, 60)  # "f1 to save to disk"
        poll("the article saved by a click on f1", lambda: (tmp / "zurg02_3.txt").exists())
        click("main", 28, 58)  # "ESCape to exit"
        poll("the menu after a click on ESCape", lambda: shows("main", ref_text["menu"]))
        place = tmp / "state" / "zurg" / "place"
        poll("the place kept", lambda: place.exists() and place.read_text() == "zurg place\narticle 3\nline 10\n")

        # Search: the prompt on the row below the picture.
        tmux("send-keys", "-t", "main", "-l", "/" + word.upper())
        poll("the prompt below the picture", lambda: tmux.lines("main")[30].startswith("find: " + word.upper()))
        tmux("send-keys", "-t", "main", "Enter")
        poll(f"{word!r} at the top of article {article}",
             lambda: word in tmux.lines("main")[8].lower() and "line" in tmux.lines("main")[30])
        tmux("send-keys", "-t", "main", "BSpace", "BSpace", "-l", "zqxjv")
        tmux("send-keys", "-t", "main", "Enter")
        poll("not found said in the prompt", lambda: tmux.lines("main")[30].rstrip().endswith("(not found)"))
        top = tmux.lines("main")[8]
        tmux("send-keys", "-t", "main", "Escape")
        poll("the prompt closed", lambda: tmux.lines("main")[30].strip() == "")
        check(tmux.lines("main")[8] == top, "Esc in the prompt reached the reader")
        tmux("send-keys", "-t", "main", "Escape")
        poll("the menu", lambda: "ESCape" not in tmux.lines("main")[28])
        tmux("send-keys", "-t", "main", "Escape")
        poll("zurg ended", lambda: any("EXIT=0" in ln for ln in tmux.lines("main")))
        print("terminal:", " / ".join(ln for ln in (tmp / "main.err").read_text().splitlines() if "to its page" in ln))

        # The reader left the article the search brought: --resume opens it there again.
        kept = place.read_text()
        check(kept.startswith(f"zurg place\narticle {article}\n"), f"the place kept is {kept!r}")
        tmux.start("resume", 80, 31, "--terminal --resume", env)
        poll("the place kept shown again", lambda: word in tmux.lines("resume")[8].lower())
        # With no row below the picture the prompt goes over the hints, and back.
        tmux.start("small", 80, 30, "--terminal --no-mouse", env)
        poll("the menu in 80x30", lambda: "article:" in tmux.lines("small")[6])
        check(tmux.fmt("small", "#{mouse_any_flag}") == "0", "--no-mouse asked for the mouse all the same")
        tmux("send-keys", "-t", "small", "Enter")
        poll("an article", lambda: "ESCape" in tmux.lines("small")[28])
        hints = tmux.lines("small")[29]
        tmux("send-keys", "-t", "small", "-l", "/")
        poll("the prompt over the hint row", lambda: tmux.lines("small")[29].startswith("find:"))
        tmux("send-keys", "-t", "small", "Escape")
        poll("the hints back", lambda: tmux.lines("small")[29] == hints)
    finally:
        tmux.stop()


def test_window(tmp, ref_shots, word, article):
    pulsing = pulsing_pixels(ZURG, tmp)

    def mismatch(shot_now, ref):
        return mismatches(shot_now, ref, pulsing)

    xvfb, display = start_xvfb(tmp)
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", ZURG_TRACE="1", XDG_STATE_HOME=str(tmp / "state"))
    env.pop("WAYLAND_DISPLAY", None)
    supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), f"suppressions={supp}", "print_suppressions=0"]))
    procs = []

    def x(*args):
        subprocess.run(["xdotool", *args], env=env, check=True)

    def start(*args):
        p = subprocess.Popen([ZURG, "--window", *args], cwd=tmp, env=env, stderr=open(tmp / "zurg.err", "ab"))
        procs.append(p)
        r = poll("the window", lambda: subprocess.run(["xdotool", "search", "--name", f"^{TITLE}$"], env=env,
                                                      capture_output=True, text=True).stdout.split())
        return r[0]

    def shot(wid):
        subprocess.run([XHELPER, "shot", wid, str(tmp / "shot.ppm")], env=env, check=True)
        return read_ppm(tmp / "shot.ppm")

    def at(wid, row, col):  # the centre of a machine cell, at the window's scale of 2
        x("mousemove", "--window", wid, str((col * 8 + 4) * 2), str((row * 16 + 8) * 2))

    def clipboard():
        r = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env, capture_output=True, timeout=5)
        return r.stdout.decode("utf-8") if r.returncode == 0 else ""

    try:
        wid = start("--scale", "2")
        poll("the menu", lambda: mismatch(shot(wid), ref_shots["menu"]) < 640 * 480)
        subprocess.run([XHELPER, "focus", wid], env=env, check=True)
        at(wid, 11, 20)
        x("click", "1")
        poll("article 3 after a click on the fourth entry", lambda: mismatch(shot(wid), ref_shots["open"]) == 0)
        x("click", "5")
        x("click", "5")
        at(wid, 20, 30)
        x("mousedown", "1")
        for row in (19, 18, 17):
            time.sleep(0.15)
            at(wid, row, 30)
        time.sleep(0.15)
        x("mouseup", "1")
        poll("nine lines on after the wheel and the drag", lambda: mismatch(shot(wid), ref_shots["moved"]) == 0)
        at(wid, 29, 60)
        x("click", "1")
        poll("the article saved by a click on f1", lambda: (tmp / "zurg02_3.txt").exists())
        at(wid, 28, 58)
        x("click", "1")
        poll("the menu after a click on ESCape", lambda: mismatch(shot(wid), ref_shots["menu"]) == 0)
        place = tmp / "state" / "zurg" / "place"
        poll("the place kept", lambda: place.exists() and place.read_text() == "zurg place\narticle 3\nline 10\n")

        # Ctrl+F opens the prompt: a bar of the overlay's blue over the picture's last row.
        x("key", "ctrl+f")
        poll("the prompt's bar", lambda: shot(wid).pixel(2 * 600, 2 * 472) == b"\x00\x00\xaa")
        x("type", word.upper())
        x("key", "Return")
        # Esc closes the prompt; the copy key then gives the window's 20 lines, the word's first.
        time.sleep(0.5)
        x("key", "Escape")
        poll("the prompt gone", lambda: shot(wid).pixel(2 * 600, 2 * 472) != b"\x00\x00\xaa")
        x("key", "ctrl+shift+c")
        poll(f"{word!r} on the top line of article {article}", lambda: word in clipboard().split("\n")[0].lower())
        x("key", "slash")
        x("type", "zqxjv")
        x("key", "Return")
        time.sleep(0.5)
        x("key", "Escape")
        x("key", "ctrl+shift+c")
        poll("a word that is nowhere moves nothing", lambda: word in clipboard().split("\n")[0].lower())
        subprocess.run([XHELPER, "close", wid], env=env, check=True)
        check(procs[0].wait(timeout=10) == 0, "the window did not end with status 0")
        kept = place.read_text()
        check(kept.startswith(f"zurg place\narticle {article}\n"), f"the place kept at the end is {kept!r}")
        print("window:", " / ".join(ln for ln in (tmp / "zurg.err").read_text().splitlines() if "to its page" in ln))

        # --open: the article and line asked for.
        wid = start("--scale", "2", "--open", "3:10")
        poll("--open 3:10 shows article 3 nine lines in", lambda: mismatch(shot(wid), ref_shots["moved"]) == 0)
        subprocess.run([XHELPER, "close", wid], env=env, check=True)
        check(procs[1].wait(timeout=10) == 0, "the window did not end with status 0")
        print("window --open:", " / ".join(ln for ln in (tmp / "zurg.err").read_text().splitlines() if "link" in ln))
    finally:
        for p in procs:
            if p.poll() is None:
                p.kill()
                p.wait()
        xvfb.kill()
        xvfb.wait()


def test():
    tmp = scratch_folder(f"zurg-pointer-{MODE}-")
    ref_text, ref_shots = reference(tmp)
    for n in ("open", "moved", "menu"):
        (tmp / f"{n}.json").unlink()
    (tmp / "zurg02_3.txt").unlink(missing_ok=True)
    word, article = lone_word(tmp)
    if MODE == "terminal":
        test_terminal(tmp, ref_text, word, article)
    else:
        test_window(tmp, ref_shots, word, article)


run_main(test)
