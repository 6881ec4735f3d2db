#!/usr/bin/env python3
"""The window under a virtual X server with SDL's X11 driver and no window manager: it shows the
menu as the headless run draws it, the second article after Down and Enter, saves a screenshot
on F12 and tells it in the title, tells a saved article there too (the picture unchanged),
copies the visible text to the clipboard, goes full screen and back by itself, asks to be no
smaller than the picture and scales it down smoothly when it is, ends with status 0 when it is
closed, 143 at SIGTERM and 130 at SIGINT, ends at a second SIGTERM when its display server
is frozen, and says one line and ends with status 1 when its display server goes away.

usage: window_test.py ZURG XHELPER IMAGE_JSON"""
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fetest  # noqa: E402
from fetest import (SCROLLER, Failure, articles, check, poll, pulsing_pixels, read_png, read_ppm, run_main,  # noqa: E402
                    start_xvfb, viewer_lines)

ZURG, XHELPER, IMAGE_JSON = sys.argv[1], sys.argv[2], sys.argv[3]
TITLE = "ZuRG issue 2"
PULSING = set()  # the other pixels the pulse changes: the logo's glints


# The bottom row, where the window's toast goes, for comparisons made while one may be shown.
TOAST_ROW = {(x, y) for x in range(640) for y in range(29 * 16, 480)}


def mismatches(shot, ref, toast=False):
    return fetest.mismatches(shot, ref, PULSING | TOAST_ROW if toast else PULSING)


def reduced_mismatches(shot, ref):
    """Pixels of a window of half the picture's size that are not the average of the 2x2 picture
    pixels they cover (by more than rounding), away from the scroller."""
    check((shot.width, shot.height) == (320, 240), f"the window is {shot.width}x{shot.height}")
    bad = 0
    for y in range(240):
        for x in range(320):
            if SCROLLER[0] <= 2 * x < SCROLLER[2] and SCROLLER[1] <= 2 * y < SCROLLER[3] or any(
                    (2 * x + dx, 2 * y + dy) in PULSING for dx in (0, 1) for dy in (0, 1)):
                continue
            got = shot.pixel(x, y)
            px = [ref.pixel(2 * x + dx, 2 * y + dy) for dy in (0, 1) for dx in (0, 1)]
            want = [sum(p[i] for p in px) // 4 for i in range(3)]
            if any(abs(got[i] - want[i]) > 1 for i in range(3)):
                bad += 1
    return bad


def test():
    tmp = pathlib.Path(tempfile.mkdtemp(prefix="zurg-window-"))
    subprocess.run([ZURG, "--headless", "--keys", "wait:1000 shot:menu.png Down Enter wait:500 shot:viewer.png "
                    "Esc wait:500 shot:back.png"], cwd=tmp, check=True)
    menu, viewer, back = read_png(tmp / "menu.png"), read_png(tmp / "viewer.png"), read_png(tmp / "back.png")
    PULSING.update(pulsing_pixels(ZURG, tmp))
    xvfb, display = start_xvfb(tmp)
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", ZURG_TRACE="1")
    # For sanitizer builds: what the system libraries behind SDL2 leak is not zurg's.
    supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), f"suppressions={supp}", "print_suppressions=0"]))
    env.pop("WAYLAND_DISPLAY", None)
    procs = []
    frozen = False
    try:
        def start(*args):
            p = subprocess.Popen([ZURG, *args], cwd=tmp, env=env, stdout=subprocess.PIPE,
                                 stderr=open(tmp / "zurg.err", "ab"))
            procs.append(p)
            return p

        def window_id():
            r = subprocess.run(["xdotool", "search", "--name", f"^{TITLE}$"], env=env, capture_output=True, text=True)
            ids = r.stdout.split()
            return ids[0] if ids else None

        def shot(wid, name="shot.ppm"):
            subprocess.run([XHELPER, "shot", wid, str(tmp / name)], env=env, check=True)
            return read_ppm(tmp / name)

        def shows(wid, ref, toast=False):
            bad = mismatches(shot(wid), ref, toast)
            return bad == 0

        def title(wid):
            return subprocess.run(["xdotool", "getwindowname", wid], env=env, capture_output=True, text=True).stdout.strip()

        def geometry(wid):
            out = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True, text=True).stdout
            get = {k: int(v) for k, v in (ln.strip().split(": ") for ln in out.splitlines()
                                         if ln.strip().startswith(("Absolute", "Width", "Height")))}
            return (get["Absolute upper-left X"], get["Absolute upper-left Y"], get["Width"], get["Height"])

        def clipboard():
            r = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env, capture_output=True, timeout=5)
            return r.stdout.decode("utf-8") if r.returncode == 0 else None

        def key(*keys):
            subprocess.run(["xdotool", "key", *keys], env=env, check=True)

        # With no frontend named and a display there, zurg opens the window.
        # (Here at 1x, each picture pixel one window pixel; window_display_test.py checks the
        # fractional scales.)
        p = start("--scale", "1")
        wid = poll("the window to appear", window_id)
        poll("the menu in the window", lambda: shows(wid, menu))
        first = shot(wid)
        check((first.width, first.height) == (640, 480), f"window is {first.width}x{first.height}, not 1x")
        subprocess.run([XHELPER, "focus", wid], env=env, check=True)
        subprocess.run(["xdotool", "key", "Down", "Return"], env=env, check=True)
        poll("the second article in the window", lambda: shows(wid, viewer))

        # F12 saves the screen at the machine's resolution and is not passed to the program.
        subprocess.run(["xdotool", "key", "F12"], env=env, check=True)
        saved = poll("the F12 screenshot", lambda: (tmp / "zurg-screen-1.png").exists() and tmp / "zurg-screen-1.png")
        png = read_png(saved)
        check((png.width, png.height) == (640, 480), f"screenshot is {png.width}x{png.height}")
        check(mismatches(png, viewer) == 0, "the screenshot is not the viewer's screen")
        poll("the screenshot told in the title", lambda: title(wid) == f"saved zurg-screen-1.png - {TITLE}")
        subprocess.run(["xdotool", "key", "F12"], env=env, check=True)
        poll("a second screenshot under a new name", lambda: (tmp / "zurg-screen-2.png").exists())

        # F1: the program saves; the window sees the file appear and says so, the picture stays.
        key("F1")
        poll("the saved article and its folder told in the title",
             lambda: title(wid) == f"saved zurg02_1.txt in {tmp} - {TITLE}")
        check((tmp / "zurg02_1.txt").exists(), "F1 saved no zurg02_1.txt")
        check(shows(wid, viewer, toast=True), "the picture changed when the article was saved")
        poll("the title back after a few seconds", lambda: title(wid) == TITLE, timeout=8)

        # Ctrl+Shift+C: the 20 visible lines, then in the menu the list, as UTF-8 text.
        issue = articles(IMAGE_JSON)
        key("ctrl+shift+c")
        want = "".join(ln.rstrip() + "\n" for ln in viewer_lines(issue[1]["text"]))
        got = poll("the article's lines on the clipboard", lambda: clipboard())
        check(got == want, f"the clipboard holds {got!r}, not the article's first 20 lines")
        check(title(wid) == f"copied 20 lines - {TITLE}", f"the copy is not told: {title(wid)!r}")
        key("Escape")
        poll("the menu again", lambda: shows(wid, back, toast=True))
        key("ctrl+shift+c")
        listed = poll("the list on the clipboard", lambda: (clipboard() or "").count("\n") == len(issue) and clipboard())
        for line, a in zip(listed.split("\n"), issue):
            check(line.startswith(a["title"]) and line.endswith(a["byline"]), f"the list's line {line!r}")

        # Ctrl+Shift+M mutes and unmutes the bell, and says which.
        key("ctrl+shift+m")
        poll("the bell off", lambda: title(wid) == f"bell off - {TITLE}")
        key("ctrl+shift+m")
        poll("the bell on", lambda: title(wid) == f"bell on - {TITLE}")

        # Closing the window switches the machine off: status 0.
        subprocess.run([XHELPER, "close", wid], env=env, check=True)
        rc = p.wait(timeout=5)
        check(rc == 0, f"closing the window gave status {rc}")
        err = (tmp / "zurg.err").read_text()
        check("saved zurg-screen-1.png" in err, "F12 did not name its file on standard error: " + err)

        # A fixed scale; no smaller than the picture, as far as the window can ask.
        p = start("--window", "--scale", "1")
        wid = poll("the 1x window", window_id)
        poll("the menu at 1x", lambda: shot(wid).width == 640 and shows(wid, menu))
        hints = subprocess.run(["xprop", "-id", wid, "WM_NORMAL_HINTS"], env=env, capture_output=True, text=True).stdout
        check("minimum size: 640 by 480" in hints, "no minimum size of 640x480: " + hints)

        # Full screen with no window manager: the whole display, the picture at 2x; and back.
        windowed = geometry(wid)
        subprocess.run([XHELPER, "focus", wid], env=env, check=True)
        key("F11")
        poll("the window as large as the display", lambda: geometry(wid) == (0, 0, 1280, 1024))
        poll("the whole picture in full screen", lambda: shows(wid, menu))
        key("F11")
        poll("the window's size and place back", lambda: geometry(wid) == windowed)
        poll("the picture at 1x again", lambda: shot(wid).width == 640 and shows(wid, menu))

        # Made smaller all the same (no window manager to refuse): the picture scaled smoothly.
        subprocess.run(["xdotool", "windowsize", wid, "320", "240"], env=env, check=True)
        poll("the picture at half size, each pixel the average of four",
             lambda: reduced_mismatches(shot(wid), menu) == 0)

        # SIGTERM and SIGINT: the machine switched off, then 128 + the signal, as shells expect.
        p.send_signal(signal.SIGTERM)
        rc = p.wait(timeout=5)
        check(rc == 143, f"SIGTERM gave status {rc}")
        p = start("--window", "--scale", "1")
        wid = poll("the window for SIGINT", window_id)
        poll("the menu before SIGINT", lambda: shows(wid, menu))
        p.send_signal(signal.SIGINT)
        rc = p.wait(timeout=5)
        check(rc == 130, f"SIGINT gave status {rc}")

        # A frozen display server: the window is stuck talking to it, and the first SIGTERM cannot
        # be acted on; the second ends the process at once.
        p = start("--window", "--scale", "1")
        wid = poll("the window again", window_id)
        poll("the menu again", lambda: shows(wid, menu))
        xvfb.send_signal(signal.SIGSTOP)
        frozen = True
        time.sleep(0.5)
        p.send_signal(signal.SIGTERM)
        time.sleep(1.0)
        check(p.poll() is None, "the window ended at the first signal with its display frozen")
        p.send_signal(signal.SIGTERM)
        try:
            rc = p.wait(timeout=2)
        except subprocess.TimeoutExpired:
            raise Failure("a second SIGTERM did not end the window with its display frozen")
        check(rc == 128 + signal.SIGTERM, f"the second SIGTERM gave status {rc}")
        xvfb.send_signal(signal.SIGCONT)
        frozen = False
        print((tmp / "zurg.err").read_text(), end="")

        # The display server goes away under a running window: one line of its own (not the
        # X library's paragraph) and status 1.
        quiet = {k: v for k, v in env.items() if k != "ZURG_TRACE"}
        p = subprocess.Popen([ZURG, "--window", "--scale", "1"], cwd=tmp, env=quiet, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
        procs.append(p)
        wid = poll("the window before its server goes", window_id)
        poll("the menu before its server goes", lambda: shows(wid, menu))
        xvfb.kill()
        xvfb.wait()
        try:
            err = p.communicate(timeout=5)[1].decode("latin-1")
        except subprocess.TimeoutExpired:
            raise Failure("the window did not end when its display server went away")
        check(p.returncode == 1, f"the display server gone: status {p.returncode}: {err!r}")
        check(err == "zurg: the connection to the X display was lost\n", f"the display server gone: said {err!r}")
    finally:
        if frozen:
            xvfb.send_signal(signal.SIGCONT)
        for p in procs:
            if p.poll() is None:
                p.kill()
                p.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    run_main(test)
