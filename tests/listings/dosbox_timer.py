#!/usr/bin/env python3
"""The timer article's programs as a reader runs them: TIMER.COM, and TIMER.COM with LONGTICK.ASM's
handler in it, assembled from the listings as printed, in an independent PC emulator (Debian's
dosbox) under a virtual X server. Keys go to the emulator's window with xdotool; ticks.com writes
the BIOS tick count to a file before and after each. Checked:
  - each program runs until a key is pressed and returns to DOS (the batch file goes on);
  - while it runs, the system clock keeps to the wall time within 5%: the handler passes on one
    tick in every 65536 timer clocks, no more, no fewer (the rate of 218 Hz the program sets is
    not measured itself: a handler that passed on every tick would run the clock 12 times fast);
  - afterwards the clock still keeps time: the timer is back at 18.2 Hz and INT 08h at the BIOS.

usage: dosbox_timer.py CUT_DIR TICKS_COM
Exits 77 (skipped) when dosbox, Xvfb or xdotool is missing, unless ZURG_CI is set."""
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "frontends", "tests"))
sys.path.insert(0, HERE)
import fetest  # noqa: E402
import listings  # noqa: E402
from fetest import Failure, check, poll  # noqa: E402

CUT, TICKS = (os.path.abspath(a) for a in sys.argv[1:3])
TICK_HZ = 1193182 / 65536
RUN_SECONDS = 6.0


def programs(drive):
    """TIMER.COM and LONGTICK.COM on the emulator's drive, from the listings as cut out."""
    by_name = {i["name"]: i for i in listings.manifest(CUT)}
    timer = listings.source(CUT, by_name["TIMER.ASM"])
    long_tick = listings.splice(timer, "NewInt08", listings.source(CUT, by_name["LONGTICK.ASM"]), "LONGTICK.ASM")
    for name, text in (("TIMER", timer), ("LONGTICK", long_tick)):
        src = drive / f"{name}.ASM"
        src.write_text(text, encoding="ascii")
        r = subprocess.run(["nasm", "-f", "bin", "-o", str(drive / f"{name}.COM"), str(src)], capture_output=True, text=True)
        check(r.returncode == 0, f"{name}.ASM does not assemble: {r.stderr}")


def start_dosbox(tmp, display, drive):
    (drive / "RUN.BAT").write_bytes(b"\r\n".join([
        b"@echo off", b"ticks > t1.txt", b"timer", b"ticks > t2.txt", b"longtick", b"ticks > t3.txt",
        b"pause > nul", b"ticks > t4.txt", b""]))
    conf = tmp / "timer.conf"
    conf.write_text(f"""[autoexec]
@echo off
mount c {drive}
c:
run
""")
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    log = open(tmp / "dosbox.log", "wb")
    proc = subprocess.Popen(["dosbox", "-conf", str(conf), "-noconsole"], env=env, cwd=tmp, stdout=log,
                            stderr=subprocess.STDOUT, start_new_session=True)

    def window():
        check(proc.poll() is None, "dosbox ended early: " + (tmp / "dosbox.log").read_text(errors="replace")[-2000:])
        ids = subprocess.run(["xdotool", "search", "--name", "DOSBox"], env=env, capture_output=True, text=True).stdout.split()
        return ids[0] if ids else None
    return proc, env, poll("the emulator's window", window, timeout=20)


def main():
    missing = [t for t in ("dosbox", "Xvfb", "xdotool", "nasm") if shutil.which(t) is None]
    if missing:
        print(f"SKIPPED: {', '.join(missing)} not installed (Debian: dosbox xvfb xdotool nasm)")
        sys.exit(1 if os.environ.get("ZURG_CI") else 77)
    tmp = pathlib.Path(tempfile.mkdtemp(prefix="zurg-timer-"))
    drive = tmp / "c"
    drive.mkdir()
    shutil.copy(TICKS, drive / "TICKS.COM")
    xvfb, display = fetest.start_xvfb(tmp, "1024x768x24")
    proc = None
    try:
        programs(drive)
        proc, env, win = start_dosbox(tmp, display, drive)

        def ticks(n):
            f = drive / f"T{n}.TXT"
            for p in drive.iterdir():
                if p.name.lower() == f.name.lower():
                    text = p.read_text().strip()
                    return int(text, 16) if len(text) == 8 else None
            return None

        def key():
            subprocess.run(["xdotool", "key", "--window", win, "space"], env=env, check=True, stderr=subprocess.DEVNULL)

        poll("the first tick count", lambda: ticks(1) is not None, timeout=20)
        for n, what in ((2, "TIMER.COM"), (3, "LONGTICK.COM"), (4, "DOS after both")):
            started = time.monotonic()
            time.sleep(RUN_SECONDS if n < 4 else RUN_SECONDS / 2)
            key()
            poll(f"the tick count after {what} (the program did not end on a key)", lambda: ticks(n) is not None,
                 timeout=10)
            wall = time.monotonic() - started
            clock = ((ticks(n) - ticks(n - 1)) % 0x1800B0) / TICK_HZ
            print(f"{what}: system clock {clock:.2f} s over {wall:.2f} s of wall time")
            check(abs(clock - wall) <= 0.05 * wall, f"{what}: the system clock ran {clock:.2f} s in {wall:.2f} s")
    except Failure as e:
        print(f"FAILED: {e}\n(files in {tmp}, X display {display})", file=sys.stderr)
        sys.exit(1)
    finally:
        if proc and proc.poll() is None:
            os.killpg(proc.pid, signal.SIGTERM)
            proc.wait()
        xvfb.terminate()
        xvfb.wait()
    shutil.rmtree(tmp, ignore_errors=True)
    print("passed")


main()
