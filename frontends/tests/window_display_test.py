#!/usr/bin/env python3
"""The window on the screens people have (1366x768, 1920x1080, 1280x1024 under a virtual X
server), with no window manager and under openbox: the picture as large as fits at 4:3, in the
middle, black around it, every pixel as the sharp scale makes it from the headless run's picture
(so no glyph row is lost or doubled at a fractional scale), with --filter crt's scanlines too;
full screen fills the display; the
toast over the picture's corner after F1 (naming the folder) and F12, in full screen; the help
panel on ?, gone at the next key, which does nothing else.

usage: window_display_test.py ZURG XHELPER"""
import os
import pathlib
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fetest import Failure, check, poll, pulsing_pixels, read_png, read_ppm, run_main, scratch_folder, start_xvfb, stop_all  # noqa: E402

ZURG, XHELPER = sys.argv[1], sys.argv[2]
TITLE = "ZuRG issue 2"
SCROLLER = (51 * 8, 2 * 16, 67 * 8, 3 * 16)  # pulses and moves: left out
PULSING = set()  # the logo's glints, which pulse too: left out
PAPER = bytes((0x00, 0x00, 0xAA))  # the overlay's boxes: colour 1 at power-on
# The window's help panel: its title, a blank line and the lines of kHelp (frontends/window/host.cpp).
HELP_LINES, HELP_WIDEST = 12, 71


def fit(w, h):
    """The picture's place, as large as fits at 4:3 (picture::fit)."""
    if w * 3 <= h * 4:
        vw = max(w // 4 * 4, 4)
        vh = vw // 4 * 3
    else:
        vh = max(h // 3 * 3, 3)
        vw = vh // 3 * 4
    return (w - vw) // 2, (h - vh) // 2, vw, vh


def taps(src, dest):
    """For each host pixel: the picture pixel it starts in and the share (of 256) of the next."""
    out = []
    for d in range(dest):
        a, b = d * src, d * src + src
        s = a // dest
        edge = (s + 1) * dest
        out.append((s, (b - edge) * 256 // src if b > edge and s + 1 < src else 0))
    return out


def scanlines(src, dest):
    """The CRT filter's level (of 256) of each host row (picture::scanlines): the mean over 16
    points of it of 1 outside the gap and 0.55 in it, the gap the lower 40% of a picture row."""
    out = []
    for d in range(dest):
        level = 0.0
        for p in range(16):
            y = (d + (p + 0.5) / 16) * src / dest
            level += 0.55 if y - int(y) >= 0.6 else 1.0
        out.append(int(level / 16 * 256 + 0.5))
    return out


def dim(c, level):
    return c if level >= 256 else bytes((v * level) >> 8 for v in c)


def mix(a, b, share):
    return bytes((x * (256 - share) + y * share) >> 8 for x, y in zip(a, b)) if share else a


SCALED = {}


def sharp(ref, vw, vh, crt=False):
    """The headless picture scaled to vw x vh by the sharp scale, rows of RGB bytes; with `crt`,
    the CRT filter's scanlines."""
    key = (id(ref), vw, vh, crt)
    if key not in SCALED:
        SCALED[key] = scale_up(ref, vw, vh, crt)
    return SCALED[key]


def scale_up(ref, vw, vh, crt):
    tx, ty = taps(640, vw), taps(480, vh)
    px = [[ref.rgb[(y * 640 + x) * 3:(y * 640 + x) * 3 + 3] for x in range(640)] for y in range(480)]
    lines = {}

    def line(sy):
        if sy not in lines:
            row = px[sy]
            lines[sy] = [mix(row[s], row[s + 1] if n else row[s], n) for s, n in tx]
        return lines[sy]

    levels = scanlines(480, vh) if crt else [256] * vh
    out = []
    for (s, n), level in zip(ty, levels):
        up = line(s)
        shown = up if not n else [mix(a, b, n) for a, b in zip(up, line(s + 1))]
        out.append(b"".join(shown) if level >= 256 else b"".join(dim(c, level) for c in shown))
    return out


def picture_faults(shot, ref, view, skip_rows=(), crt=False):
    """Pixels of the window that are not the sharp scale of `ref` in `view` (with the CRT filter
    when `crt`) or not black around it, away from the scroller and the picture rows in
    `skip_rows`."""
    vx, vy, vw, vh = view
    want = sharp(ref, vw, vh, crt)
    ty, tx = taps(480, vh), taps(640, vw)
    xs = [x for x in range(vw) if not (SCROLLER[0] <= tx[x][0] < SCROLLER[2])]
    # The host pixels that show something of a pulsing pixel, by picture row.
    pulsing = {}
    for px, py in PULSING:
        pulsing.setdefault(py, set()).add(px)
    bad = []
    stride = shot.width * 3
    for y in range(shot.height):
        row = shot.rgb[y * stride:(y + 1) * stride]
        if not vy <= y < vy + vh:
            if row.strip(b"\0"):
                bad.append(f"row {y} outside the picture is not black")
            continue
        got = row[vx * 3:(vx + vw) * 3]
        if row[:vx * 3].strip(b"\0") or row[(vx + vw) * 3:].strip(b"\0"):
            bad.append(f"row {y}: the bars beside the picture are not black")
        sy = ty[y - vy][0]
        if sy // 16 in skip_rows or (sy + 1) // 16 in skip_rows:
            continue
        w = want[y - vy]
        if got == w:
            continue
        scroller = SCROLLER[1] <= sy < SCROLLER[3] or SCROLLER[1] <= sy + 1 < SCROLLER[3]
        glints = pulsing.get(sy, set()) | (pulsing.get(sy + 1, set()) if ty[y - vy][1] else set())
        for x in (xs if scroller else range(vw)):
            if got[x * 3:x * 3 + 3] != w[x * 3:x * 3 + 3] and not (
                    tx[x][0] in glints or (tx[x][1] and tx[x][0] + 1 in glints)):
                bad.append(f"pixel ({vx + x}, {y}) is {got[x * 3:x * 3 + 3].hex()}, not {w[x * 3:x * 3 + 3].hex()}")
                break
    return bad


def cell_paper(shot, view, row, col):
    """Whether the text cell (row, col) of the picture shows the overlay's paper at its centre
    and corners."""
    if not shot:
        return False
    vx, vy, vw, vh = view
    points = [(col * 8 + dx, row * 16 + dy) for dx, dy in ((1, 1), (6, 1), (1, 14), (6, 14))]
    return all(shot.pixel(vx + (x * vw + vw // 2) // 640, vy + (y * vh + vh // 2) // 480) == PAPER for x, y in points)


def box_at(shot, view, row, first, last):
    """An overlay box's margins at columns `first` and `last` of `row`, and nothing of it left of
    `first`."""
    return cell_paper(shot, view, row, first) and cell_paper(shot, view, row, last) and (
        first == 0 or not cell_paper(shot, view, row, first - 1))


def test():
    tmp = scratch_folder("zurg-display-")
    subprocess.run([ZURG, "--headless", "--keys", "wait:1000 shot:menu.png Down Enter wait:500 shot:viewer.png"],
                   cwd=tmp, check=True)
    menu, viewer = read_png(tmp / "menu.png"), read_png(tmp / "viewer.png")
    PULSING.update(pulsing_pixels(ZURG, tmp))
    for screen in ((1366, 768), (1920, 1080), (1280, 1024)):
        run_screen(tmp, screen, menu, viewer)


def run_screen(tmp, screen, menu, viewer):
    sw, sh = screen
    work = tmp / f"{sw}x{sh}"
    work.mkdir()
    xvfb, display = start_xvfb(work, f"{sw}x{sh}x24")
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11")
    supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), f"suppressions={supp}", "print_suppressions=0"]))
    env.pop("WAYLAND_DISPLAY", None)
    procs = []
    try:
        def start(*args, cmd=ZURG):
            p = subprocess.Popen([cmd, *args], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                 stderr=open(work / "zurg.err", "ab"))
            procs.append(p)
            return p

        def window_id():
            r = subprocess.run(["xdotool", "search", "--name", TITLE], env=env, capture_output=True, text=True)
            ids = r.stdout.split()
            return ids[0] if ids else None

        def shot(wid):
            """What the window shows, or None while it is not mapped."""
            r = subprocess.run([XHELPER, "shot", wid, str(work / "shot.ppm")], env=env)
            return read_ppm(work / "shot.ppm") if r.returncode == 0 else None

        def key(*keys):
            subprocess.run(["xdotool", "key", *keys], env=env, check=True)

        def client_size(wid):
            """The window's size once it is shown (the window manager has mapped it), else None."""
            out = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True, text=True).stdout
            get = {k.strip(): v.strip() for k, _, v in (ln.partition(":") for ln in out.splitlines())}
            return (int(get.get("Width", 0)), int(get.get("Height", 0))) if get.get("Map State") == "IsViewable" else None

        def shows(wid, ref, size, skip_rows=(), crt=False):
            s = shot(wid)
            return s and (s.width, s.height) == size and not picture_faults(s, ref, fit(*size), skip_rows, crt)

        def expect(wid, ref, size, what, skip_rows=(), crt=False):
            view = fit(*size)
            try:
                poll(what, lambda: shows(wid, ref, size, skip_rows, crt))
            except Failure:
                s = shot(wid)
                check(s, f"{sw}x{sh}: {what}: the window cannot be read")
                faults = picture_faults(s, ref, view, skip_rows, crt) if (s.width, s.height) == size else []
                raise Failure(f"{sw}x{sh}: {what}: the window is {s.width}x{s.height}; " + "; ".join(faults[:5]))
            return view

        # No window manager, full screen: the picture fills the display's height (or width).
        p = start("--window", "--fullscreen")
        wid = poll("the full screen window", window_id)
        subprocess.run([XHELPER, "focus", wid], env=env, check=True)
        view = expect(wid, menu, screen, "the menu filling the display")
        key("Down", "Return")
        expect(wid, viewer, screen, "the second article in full screen")

        # F1 and F12: a toast in the bottom right corner, over the picture (the folder named).
        key("F1")
        told = f"saved zurg02_1.txt in {work}"
        poll("the save's toast", lambda: box_at(shot(wid), view, 29, 80 - len(told) - 2, 79))
        check(not picture_faults(shot(wid), viewer, view, skip_rows=(29,)), f"{sw}x{sh}: the toast is not over row 29 alone")
        key("F12")
        told = "saved zurg-screen-1.png"
        poll("the screenshot's toast", lambda: box_at(shot(wid), view, 29, 80 - len(told) - 2, 79))
        poll("the toast gone after a few seconds", lambda: shows(wid, viewer, screen), timeout=8)

        # ? shows the window's keys over the picture; the next key closes it and does nothing else.
        key("shift+slash")
        top, left = (30 - HELP_LINES) // 2, (80 - HELP_WIDEST - 2) // 2
        poll("the help panel", lambda: box_at(shot(wid), view, top, left, left + HELP_WIDEST + 1) and
             cell_paper(shot(wid), view, top + HELP_LINES - 1, left))
        key("Down")
        expect(wid, viewer, screen, "the help gone and the article where it was")
        p.terminate()
        p.wait(timeout=5)

        # --filter crt: the scanlines over the sharp scale, pixel for pixel.
        p = start("--window", "--fullscreen", "--filter", "crt")
        wid = poll("the full screen window with the CRT filter", window_id)
        expect(wid, menu, screen, "the menu with scanlines", crt=True)
        p.terminate()
        p.wait(timeout=5)

        # No window manager, windowed: as large as fits under a title bar, at the fraction that
        # makes.
        p = start("--window")
        wid = poll("the window", window_id)
        expect(wid, menu, fit(sw - 16, sh - 40)[2:], "the window as large as fits, with no window manager")
        p.terminate()
        p.wait(timeout=5)

        # Under a window manager: opened as large as fits under the title bar, and at a whole
        # multiple with --scale; made larger, the picture at the fraction that fits; full screen
        # fills the display.
        # Openbox runs its start-up command once it has taken over the screen and is about to take
        # requests (the supporting-WM property comes earlier, and a window mapped before then could
        # be left unmanaged, never shown).
        ready = work / "openbox.ready"
        wm = start("--sm-disable", "--startup", "touch " + shlex.quote(str(ready)), cmd="openbox")
        poll("the window manager", lambda: ready.exists() and "_NET_SUPPORTING_WM_CHECK(WINDOW)" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True, text=True).stdout, timeout=20)
        p = start("--window", "--scale", "2")
        wid = poll("the window at 2x", window_id)
        whole = max(1, min(2, sw // 640, (sh - 40) // 480))
        # Its size (the picture at whole multiples is the older window test's): at 1280 wide
        # the frame's border reaches past the display, where the window cannot be read back.
        seen = []

        def at_whole():
            seen[:] = [client_size(wid)]
            return seen[0] == (640 * whole, 480 * whole)

        try:
            poll(f"the window at {whole}x", at_whole, timeout=20)
        except Failure:
            raise Failure(f"the window at {whole}x: it is {seen[0] or 'not shown'}") from None
        p.terminate()
        p.wait(timeout=5)
        p = start("--window")
        wid = poll("the window", window_id)
        expect(wid, menu, fit(sw - 16, sh - 40)[2:], "the window as large as fits")
        subprocess.run(["xdotool", "windowsize", wid, str(sw * 3 // 4 + 1), str(sh * 3 // 4 + 3)], env=env, check=True)
        expect(wid, menu, (sw * 3 // 4 + 1, sh * 3 // 4 + 3), "the picture at the fraction that fits the smaller window")
        subprocess.run([XHELPER, "focus", wid], env=env, check=True)
        key("F11")
        expect(wid, menu, screen, "full screen through the window manager")
        p.terminate()
        p.wait(timeout=5)
        wm.terminate()
        wm.wait(timeout=5)
    except (Failure, subprocess.TimeoutExpired) as e:
        said = (work / "zurg.err").read_text(errors="replace")[-600:] if (work / "zurg.err").exists() else ""
        server = "running" if xvfb.poll() is None else f"ended with status {xvfb.returncode}"
        log = (work / "xvfb.log").read_text(errors="replace")[-400:]
        raise Failure(f"{sw}x{sh}: {e}; the windows said: {said!r}; Xvfb {server}, its log: {log!r}") from None
    finally:
        stop_all(procs, xvfb)


if __name__ == "__main__":
    run_main(test)
