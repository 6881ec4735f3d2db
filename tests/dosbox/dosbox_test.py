#!/usr/bin/env python3
"""zurg02.exe in an independent PC emulator (Debian's dosbox) under a virtual X server, held
against the virtual PC's headless run of the same keys.

Keys go to the emulator's window with xdotool; screens are the emulator's own screenshots (its
raw 640x480 frame, Ctrl-F5). Checked:
  - the menu and the first, a middle and the last page of three articles (the longest among
    them), pixel for pixel, outside the scroller's 16 cells on row 2 and the pixels the pulse
    lights in the logo (its glints in colour 15, found in the virtual PC's own screens);
  - the colour pulse and the scroller moving, and nothing else;
  - F1 in two articles, twice in one: the emulator's DOS holds the same files, byte for byte;
  - Escape twice: text mode, the exit screen in the rows the virtual PC shows it, the prompt on
    row 23, exit code 0;
  - the system clock over at least 20 seconds of the reader within 5% of the wall time (every
    twelfth tick reaches the old handler on a real interrupt controller);
  - on an EGA machine: the one-line refusal and a clean return to the prompt.

usage: dosbox_test.py ZURG02_EXE TICKS_COM ZURG_BINARY
Exits 77 (skipped) when dosbox, Xvfb or xdotool is missing, unless ZURG_CI is set."""
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "frontends", "tests"))
import fetest  # noqa: E402
from fetest import Failure, check, poll, start_xvfb  # noqa: E402

EXE, TICKS, ZURG = (os.path.abspath(a) for a in sys.argv[1:4])
SCROLLER = (51 * 8, 2 * 16, 67 * 8, 3 * 16)  # x0, y0, x1, y1: row 2, columns 51-66
TICK_HZ = 1193182 / 65536
XVFB = None  # the virtual X server of this run
PULSING = set()  # (x, y) outside the scroller that the pulse changes: the logo's glints
FAILURE_MESSAGE = b"\r\nSorry, this program requires a 386, a VGA card and a colour monitor\r\n"

# (key in the headless script, the same key for xdotool)
KEYS = {"Enter": "Return", "Esc": "Escape", "Down": "Down", "Up": "Up", "PgDn": "Next", "PgUp": "Prior",
        "Home": "Home", "End": "End", "Left": "Left", "Right": "Right", "F1": "F1"}

# The session: keys, and screens compared by name. Articles 0, 1 (the longest) and 9, each at its
# first page, a page in the middle and its last page; F1 twice in article 0 (the second over the
# first file) and once in article 1.
STEPS = """
shot:menu
Enter shot:a0_first PgDn shot:a0_middle End shot:a0_last F1 F1 shot:a0_saved_twice
Right shot:a1_first PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn shot:a1_middle
End shot:a1_last F1 shot:a1_saved
Esc shot:menu_again End shot:menu_end Enter shot:a9_first PgDn PgDn PgDn PgDn shot:a9_middle End shot:a9_last
""".split()


def read_png(path):
    """(width, height, rgb bytes) of a screenshot."""
    img = fetest.read_png(path)
    return img.width, img.height, img.rgb


def differences(a, b, skip_scroller=True):
    """Pixels in which two 640x480 screens differ, as (x, y), outside the scroller's cells and
    the other pixels that pulse."""
    check(a[0] == b[0] == 640 and a[1] == b[1] == 480, f"screens of {a[0]}x{a[1]} and {b[0]}x{b[1]}")
    out = []
    row = 640 * 3
    for y in range(480):
        ra, rb = a[2][y * row:(y + 1) * row], b[2][y * row:(y + 1) * row]
        if ra == rb:
            continue
        for x in range(640):
            if ra[3 * x:3 * x + 3] != rb[3 * x:3 * x + 3]:
                if skip_scroller and (SCROLLER[0] <= x < SCROLLER[2] and SCROLLER[1] <= y < SCROLLER[3]
                                      or (x, y) in PULSING):
                    continue
                out.append((x, y))
    return out


def cells(points):
    return sorted({(y // 16, x // 8) for x, y in points})


class Dosbox:
    """One emulator session: drive C: is `drive`, the batch file `batch` runs at start."""

    def __init__(self, tmp, display, name, machine, batch, files):
        self.tmp, self.display = tmp, display
        self.drive = tmp / f"{name}-c"
        self.captures = tmp / f"{name}-captures"
        self.drive.mkdir()
        self.captures.mkdir()
        for f in files:
            shutil.copy(f, self.drive / pathlib.Path(f).name.upper())
        (self.drive / "RUN.BAT").write_bytes(("\r\n".join(batch) + "\r\n").encode())
        conf = tmp / f"{name}.conf"
        conf.write_text(f"""[sdl]
fullscreen=false
output=surface
autolock=false
[dosbox]
machine={machine}
captures={self.captures}
memsize=16
[cpu]
core=normal
cputype=386
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[autoexec]
@echo off
mount c {self.drive}
c:
run
""")
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
        self.log = open(tmp / f"{name}.log", "wb")
        self.proc = subprocess.Popen(["dosbox", "-conf", str(conf), "-noconsole"], env=env, cwd=tmp,
                                     stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        self.env = env
        self.window = None

    def find_window(self):
        def search():
            if self.proc.poll() is not None:
                self.check_display()
                raise Failure("dosbox ended early: " + self.logtext())
            r = subprocess.run(["xdotool", "search", "--name", "DOSBox"], env=self.env, capture_output=True, text=True)
            ids = r.stdout.split()
            return ids[0] if ids else None
        # Without a window (no display server) dosbox would draw in the terminal instead.
        self.window = poll("the emulator's window", search, timeout=20)

    def check_display(self):
        """DOSBox without its X display ends at once (or draws in the terminal): say so plainly."""
        if "Can't init SDL" in self.logtext():
            alive = XVFB.poll() is None
            raise Failure(f"dosbox could not open the X display {self.display} "
                          f"(the X server is {'running' if alive else 'gone'}): {self.logtext()}")

    def logtext(self):
        self.log.flush()
        return (self.tmp / pathlib.Path(self.log.name).name).read_text(errors="replace")[-2000:]

    def key(self, name):
        subprocess.run(["xdotool", "key", "--window", self.window, name], env=self.env, check=True,
                       stderr=subprocess.DEVNULL)

    def file(self, name):
        """The file the emulator's DOS wrote, whatever the case of its name on the host."""
        for p in self.drive.iterdir():
            if p.name.lower() == name.lower():
                return p
        return None

    def shot(self):
        before = set(self.captures.iterdir())
        self.key("ctrl+F5")

        def new():
            fresh = [p for p in set(self.captures.iterdir()) - before if p.suffix == ".png"]
            if fresh and fresh[0].stat().st_size > 0:
                time.sleep(0.1)  # written whole
                return fresh[0]
            return None
        return read_png(poll("a screenshot", new, timeout=10))

    def stop(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()


def headless_reference(tmp):
    """The virtual PC's run of the same keys: screens by name and the files it saved."""
    ref = tmp / "headless"
    ref.mkdir()
    script = []
    for step in STEPS:
        if step.startswith("shot:"):
            script.append(f"shot:{ref / step[5:]}.png")
        else:
            script.append(step)
    script += ["Esc", "Esc", "wait:500", f"shot:{ref / 'exit'}.png"]
    r = subprocess.run([ZURG, "--headless", "--keys", " ".join(script)], cwd=ref, capture_output=True, timeout=120)
    check(r.returncode == 0, f"headless run: status {r.returncode}: {r.stderr.decode(errors='replace')}")
    PULSING.update(fetest.pulsing_pixels(ZURG, ref))
    return ref


def expect_screen(box, name, ref, report):
    want = read_png(ref / f"{name}.png")
    # The emulator may still be working through the keys: look again until the screen is the
    # expected one or has stopped changing.
    deadline = time.monotonic() + 15
    previous, unchanged = None, 0
    while True:
        got = box.shot()
        diff = differences(got, want)
        if not diff:
            return got
        unchanged = unchanged + 1 if previous is not None and not differences(got, previous) else 0
        if time.monotonic() > deadline or unchanged >= 3:
            break
        previous = got
        time.sleep(0.4)
    report.append(f"{name}: {len(diff)} pixels differ, in cells (row, column) {cells(diff)[:12]}")
    return got


def main_session(tmp, display, ref, failures):
    box = Dosbox(tmp, display, "vga", "svga_s3", [
        "@echo off",
        "ticks > t1.txt",
        "zurg02",
        "if errorlevel 1 goto failed",
        "echo 0 > rc.txt",
        "goto done",
        ":failed",
        "echo 1 > rc.txt",
        ":done",
        "ticks > t2.txt",
    ], [EXE, TICKS])
    try:
        box.find_window()
        poll("the first tick count", lambda: box.file("t1.txt") and box.file("t1.txt").read_text().strip(), timeout=20)
        started = time.monotonic()
        time.sleep(2.0)  # the logo, the font and the labels
        last = None
        for step in STEPS:
            if step.startswith("shot:"):
                last = expect_screen(box, step[5:], ref, failures)
            else:
                box.key(KEYS[step])
                time.sleep(0.15)
        time.sleep(0.4)
        print(f"{len(STEPS) - sum(1 for s in STEPS if not s.startswith('shot:')) - len(failures)} screens identical "
              f"outside the scroller, {len(failures)} not")

        # The pulse and the scroller: two frames apart the screen differs only in the scroller's
        # cells, and there it changes; over two seconds its letters change too.
        a = box.shot()
        time.sleep(0.3)
        b = box.shot()
        check(not differences(a, b), "the screen changed outside the scroller: " + str(cells(differences(a, b))[:12]))
        check(differences(a, b, skip_scroller=False), "the scroller's colour did not pulse between two screens")

        def letters(s):
            return tuple(s[2][(y * 640 + x) * 3:(y * 640 + x) * 3 + 3] != b"\0\0\0"
                         for y in range(SCROLLER[1], SCROLLER[3]) for x in range(SCROLLER[0], SCROLLER[2]))
        shapes = {letters(a), letters(b)}
        for _ in range(6):
            time.sleep(0.35)
            shapes.add(letters(box.shot()))
        check(len(shapes) >= 2, "the scroller showed the same frame for two seconds")

        # At least 20 seconds of the reader before it ends.
        remaining = 21.0 - (time.monotonic() - started)
        if remaining > 0:
            time.sleep(remaining)
        box.key("Escape")
        time.sleep(0.3)
        box.key("Escape")
        poll("the second tick count", lambda: box.file("t2.txt") and box.file("t2.txt").read_text().strip(), timeout=20)
        wall = time.monotonic() - started
        t1 = int(box.file("t1.txt").read_text().strip(), 16)
        t2 = int(box.file("t2.txt").read_text().strip(), 16)
        if t2 < t1:
            t2 += 0x1800B0  # midnight passed
        clock = (t2 - t1) / TICK_HZ
        print(f"system clock: {clock:.2f} s over {wall:.2f} s of wall time")
        check(abs(clock - wall) <= 0.05 * wall, f"the system clock ran {clock:.2f} s in {wall:.2f} s")
        check(box.file("rc.txt") and box.file("rc.txt").read_text().strip() == "0", "exit code not 0")

        # Text mode: the exit screen in the rows the virtual PC shows it in (in the emulator's own
        # character set, so row by row, not pixel for pixel), and the prompt on row 23.
        def lit_rows(w, h, rgb):
            return sorted({y // 16 for y in range(h) for x in range(w) if rgb[(y * w + x) * 3:(y * w + x) * 3 + 3] != b"\0\0\0"})
        want = sorted(set(lit_rows(*read_png(ref / "exit.png"))) | {23})
        time.sleep(0.5)
        w, h, rgb = box.shot()
        check(h == 400 and w in (640, 720), f"after the end the screen is {w}x{h}, not 80x25 text")
        lit = lit_rows(w, h, rgb)
        check(lit == want, f"text rows with anything shown: {lit}, not {want}: the exit screen's and the prompt on row 23")

        # The saved files, byte for byte, and no temporary left.
        for n in (0, 1):
            name = f"zurg02_{n}.txt"
            got = box.file(name)
            check(got is not None, f"the emulator's DOS has no {name}")
            check(got.read_bytes() == (ref / name).read_bytes(), f"{name} differs from the headless run's")
        check(box.file("zurg02_0.$$$") is None and box.file("zurg02_1.$$$") is None, "a temporary was left")
    finally:
        box.stop()


def ega_session(tmp, display):
    box = Dosbox(tmp, display, "ega", "ega", [
        "@echo off",
        "zurg02 > out.txt",
        "if errorlevel 1 goto failed",
        "echo 0 > rc.txt",
        ":failed",
        "echo back > back.txt",
        "exit",
    ], [EXE])
    try:
        poll("the end of the EGA run", lambda: box.proc.poll() is not None, timeout=30)
        box.check_display()
        check(box.file("back.txt") is not None, "the EGA run did not return to the prompt")
        out = box.file("out.txt").read_bytes()
        check(out == FAILURE_MESSAGE, f"on an EGA machine the program printed {out!r}")
        check(box.file("rc.txt") is not None, "on an EGA machine the exit code was not 0")
    finally:
        box.stop()


def main():
    missing = [t for t in ("dosbox", "Xvfb", "xdotool") if shutil.which(t) is None]
    if missing:
        print(f"SKIPPED: {', '.join(missing)} not installed (Debian: dosbox xvfb xdotool)")
        sys.exit(1 if os.environ.get("ZURG_CI") else 77)
    global XVFB
    tmp = pathlib.Path(tempfile.mkdtemp(prefix="zurg-dosbox-"))
    xvfb, display = start_xvfb(tmp, "1024x768x24")
    XVFB = xvfb
    failures = []
    try:
        ref = headless_reference(tmp)
        ega_session(tmp, display)
        main_session(tmp, display, ref, failures)
        check(not failures, "screens differ from the virtual PC's:\n  " + "\n  ".join(failures))
    except Failure as e:
        print(f"FAILED: {e}\n(files in {tmp}, X display {display})", file=sys.stderr)
        sys.exit(1)
    finally:
        xvfb.terminate()
        xvfb.wait()
    shutil.rmtree(tmp, ignore_errors=True)
    print("passed")


main()
