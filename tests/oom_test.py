#!/usr/bin/env python3
"""Out of memory in every frontend and tool: each runs under an address-space limit (ulimit -v)
stepped up (by 4%) from the least it loads with to the first it succeeds with, and at every step it
either succeeds or says one line and ends with status 1, never a crash or an abort; where the
limit falls inside its own work, that line says it is out of memory.

usage: oom_test.py ZURG PACK CONTENT_DIR [window]   (window: the window is built, Xvfb is there)"""
import fcntl
import os
import pathlib
import pty
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "frontends", "tests"))
from fetest import Failure, check, run_main, start_xvfb  # noqa: E402

ZURG, PACK, CONTENT = sys.argv[1], sys.argv[2], sys.argv[3]
WINDOW = sys.argv[4:] == ["window"]
STEP_KB = 128


def limited(kb):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (kb * 1024, kb * 1024))
    return apply


def run(cmd, kb, cwd, env, tty=False, stop_after=30):
    """(status, standard error) of cmd under a limit of kb KiB, stopped with SIGTERM after
    stop_after seconds when still running (which counts as status 0); with tty, on a terminal of
    100x40."""
    master = slave = None
    if tty:
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 100, 0, 0))
        os.set_blocking(master, False)
    io = slave if tty else subprocess.DEVNULL
    p = subprocess.Popen(cmd, cwd=cwd, env=env, preexec_fn=limited(kb), stdin=io, stdout=io,
                         stderr=subprocess.PIPE, start_new_session=True)
    if tty:
        os.close(slave)
    deadline = time.monotonic() + stop_after
    while p.poll() is None and time.monotonic() < deadline:
        if tty:
            try:
                os.read(master, 65536)
            except OSError:
                pass
        time.sleep(0.01)
    stopped = p.poll() is None
    if stopped:
        p.send_signal(signal.SIGTERM)
    try:
        err = p.communicate(timeout=20)[1]
    except subprocess.TimeoutExpired:
        p.kill()
        err = p.communicate()[1]
    if tty:
        os.close(master)
    # Still running when stopped, and ended as SIGTERM ends it (status 128 + 15): it started.
    status = 0 if stopped and p.returncode == 128 + signal.SIGTERM and not err else p.returncode
    return status, err.decode("latin-1")


def scan(what, cmd, loads, cwd, env, tty=False, stop_after=30, clean=None):
    """Steps the limit up from where `loads` (a command that needs little: a usage error, which
    the C++ runtime must be able to throw) first ends as it should, with (command, status), until
    cmd succeeds; returns how many steps said "out of memory"."""
    kb = 2048
    while subprocess.run(loads[0], preexec_fn=limited(kb), env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL).returncode != loads[1]:
        kb += STEP_KB
        check(kb < 1 << 20, f"{what}: does not even load under 1 GiB")
    said, last, seen = 0, kb, set()
    for _ in range(400):
        status, err = run(cmd, kb, cwd, env, tty, stop_after)
        if clean:
            clean()
        if status == 0:
            print(f"{what}: {said} steps out of memory, up to {last} KiB; runs at {kb} KiB; said:",
                  " | ".join(sorted(seen)))
            return said
        check(status == 1, f"{what} under {kb} KiB: status {status}: {err[-300:]!r}")
        check(err.count("\n") == 1 and err.endswith("\n"), f"{what} under {kb} KiB: not one line: {err[-300:]!r}")
        check(all(0x20 <= ord(c) <= 0x7E for c in err[:-1]), f"{what} under {kb} KiB: not printable: {err!r}")
        said += "out of memory" in err
        seen.add(err.strip())
        last = kb
        kb += max(STEP_KB, kb // 25)
    raise Failure(f"{what}: still failing at {kb} KiB")


def test():
    with tempfile.TemporaryDirectory(prefix="zurg-oom-") as t:
        tmp = pathlib.Path(t)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        # A long script (within the 4 MiB a keys file may have): its tokens alone need tens of MiB.
        script = tmp / "long.keys"
        script.write_text("Down Enter " + "wait:0 " * 580_000 + "Esc Esc\n")
        out = tmp / "out"
        USAGE = ([ZURG, "--headless", "--keys", "Bogus"], 2)
        (tmp / "packed").mkdir()
        cases = [
            ("headless", [ZURG, "--headless", "--keys-file", str(script)], USAGE, {}),
            ("export", [ZURG, "--export", str(out)], USAGE,
             {"clean": lambda: shutil.rmtree(out, ignore_errors=True)}),
            ("packer", [PACK, "content", CONTENT, str(tmp / "packed")], ([PACK, "content", str(tmp / "none"), str(tmp / "packed")], 1), {}),
            ("terminal", [ZURG, "--terminal"], USAGE, {"tty": True, "stop_after": 1.0}),
        ]
        said = {}
        for what, cmd, loads, opts in cases:
            said[what] = scan(what, cmd, loads, tmp, dict(env, TERM="xterm-256color"), **opts)
        if WINDOW:
            xvfb, display = start_xvfb(tmp)
            try:
                said["window"] = scan("window", [ZURG, "--window"], USAGE, tmp,
                                      dict(env, DISPLAY=display, SDL_AUDIODRIVER="dummy"),
                                      stop_after=2.0)
            finally:
                xvfb.terminate()
                xvfb.wait()
        # Where the limit falls in their own work, which is wide for the long script's tokens and
        # the terminal's machine and pictures, they say so (the others' own work is a narrow band
        # that a step may jump).
        for what in ("headless", "terminal"):
            check(said[what] > 0, f"{what}: no step said out of memory")


if __name__ == "__main__":
    run_main(test)
