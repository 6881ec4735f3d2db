"""The frontend tests' one tmux driver: a private tmux server, zurg started in a pane of a given
size with a given environment, the pane read back as text."""
import pathlib
import shlex
import subprocess
import time


def descendants(pid):
    """The processes under `pid`, children first."""
    try:
        kids = [int(k) for k in pathlib.Path(f"/proc/{pid}/task/{pid}/children").read_text().split()]
    except OSError:
        return []
    return kids + [d for k in kids for d in descendants(k)]


def running(pid):
    """Whether `pid` is a process that has not yet ended (a zombie has)."""
    try:
        return pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class Tmux:
    def __init__(self, tmp, zurg):
        self.sock, self.tmp, self.zurg = str(tmp / "tmux.sock"), tmp, zurg

    def stop(self):
        """Ends the server and waits (5 s at most) for the programs of its panes to end: a zurg
        that keeps its place on the way out must not write into the test's folder after the
        test has removed it."""
        pids = []
        for pane in self("list-panes", "-a", "-F", "#{pane_pid}", check=False).split():
            pids.append(int(pane))
            pids += descendants(int(pane))
        self("kill-server", check=False)
        deadline = time.monotonic() + 5
        while any(running(p) for p in pids) and time.monotonic() < deadline:
            time.sleep(0.02)

    def __call__(self, *args, check=True):
        r = subprocess.run(["tmux", "-S", self.sock, "-f", "/dev/null", *args], capture_output=True, text=True)
        if check and r.returncode != 0:
            raise RuntimeError(f"tmux {args}: {r.stderr}")
        return r.stdout

    def start(self, name, cols, rows, zurg_args="--terminal", env=None):
        """zurg in a pane, with no display (with no frontend named it picks the terminal) and
        `env` on top: a name given None is unset. The shell marks the screen before (BEFORE-MARK,
        NAME.before with the terminal's settings) and after (EXIT=status, NAME.after); it ignores
        the terminal's signals itself so that only zurg sees Ctrl+C. zurg's stderr: NAME.err."""
        env = {"DISPLAY": "", "WAYLAND_DISPLAY": "", **(env or {})}
        unset = " ".join(f"-u {k}" for k, v in env.items() if v is None)
        settings = " ".join(f"{k}={shlex.quote(v)}" for k, v in env.items() if v is not None)
        script = (f"trap '' INT; cd {shlex.quote(str(self.tmp))}; stty -g > {name}.before; "
                  f"printf 'BEFORE-MARK\\n'; env {unset} {settings} {shlex.quote(self.zurg)} {zurg_args} 2> {name}.err; "
                  f"echo EXIT=$?; stty -g > {name}.after; exec sleep 600")
        self("new-session", "-d", "-s", name, "-x", str(cols), "-y", str(rows), "sh", "-c", script)

    def start_shell(self, name, cols, rows, env=None):
        """An interactive shell with job control, as a person has: Ctrl+Z stops only a job."""
        env = {"DISPLAY": "", "WAYLAND_DISPLAY": "", **(env or {})}
        settings = [a for k, v in env.items() for a in ("-e", f"{k}={v}")]
        self("new-session", "-d", "-s", name, "-x", str(cols), "-y", str(rows), *settings, "-c", str(self.tmp),
             "env", "PS1=$ ", "bash", "--norc", "--noprofile", "-i")

    def type(self, name, line):
        self("send-keys", "-t", name, "-l", line)
        self("send-keys", "-t", name, "Enter")

    def lines(self, name, escapes=False):
        return self("capture-pane", "-p", *(["-e"] if escapes else []), "-t", name).split("\n")

    def fmt(self, name, f):
        return self("display-message", "-p", "-t", name, f).strip()

    def shell_child(self, name):
        """The pid of the pane's shell's first child (zurg), or None."""
        sh = self.fmt(name, "#{pane_pid}")
        kids = pathlib.Path(f"/proc/{sh}/task/{sh}/children").read_text().split()
        return int(kids[0]) if kids else None
