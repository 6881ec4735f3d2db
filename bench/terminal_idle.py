#!/usr/bin/env python3
"""How much of a core the terminal frontend takes while the menu waits: zurg in an 80x30 tmux
pane, its processor time over a stretch of seconds from /proc, for each colour depth.

usage: bench/terminal_idle.py ZURG [SECONDS] [EXTRA ZURG ARGS...]"""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

ZURG = os.path.abspath(sys.argv[1])
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
EXTRA = " ".join(shlex.quote(a) for a in sys.argv[3:])
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


def measure(label, env):
    tmp = tempfile.mkdtemp(prefix="zurg-idle-")
    sock = os.path.join(tmp, "tmux.sock")
    tmux = ["tmux", "-S", sock, "-f", "/dev/null"]
    settings = " ".join(f"{k}={shlex.quote(v)}" for k, v in env.items())
    script = f"env -u COLORTERM -u NO_COLOR {settings} DISPLAY= {shlex.quote(ZURG)} --terminal {EXTRA}; sleep 600"
    subprocess.run([*tmux, "new-session", "-d", "-s", "m", "-x", "80", "-y", "30", "sh", "-c", script], check=True)
    try:
        time.sleep(3.0)  # start-up and the first full drawing
        sh = subprocess.run([*tmux, "display", "-p", "-t", "m", "#{pane_pid}"], capture_output=True, text=True).stdout.strip()
        pid = int(open(f"/proc/{sh}/task/{sh}/children").read().split()[0])
        c0, t0 = cpu_seconds(pid), time.monotonic()
        time.sleep(SECONDS)
        c1, t1 = cpu_seconds(pid), time.monotonic()
        print(f"{label:28s} {100 * (c1 - c0) / (t1 - t0):5.2f}% of a core over {t1 - t0:.0f} s")
    finally:
        subprocess.run([*tmux, "kill-server"], capture_output=True)
        shutil.rmtree(tmp, ignore_errors=True)


for label, env in (("24-bit (COLORTERM=truecolor)", {"TERM": "xterm-256color", "COLORTERM": "truecolor"}),
                   ("256 colours", {"TERM": "xterm-256color"}),
                   ("8 colours (TERM=screen)", {"TERM": "screen"})):
    measure(label, {"LANG": "C.UTF-8", **env})
