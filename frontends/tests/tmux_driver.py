"""The frontend tests' one tmux driver: a private tmux server, zurg started in a pane of a given
size with a given environment, the pane read back as text."""
import pathlib
import shlex
import subprocess


class Tmux:
    def __init__(self, tmp, zurg):
        self.sock, self.tmp, self.zurg = str(tmp / "tmux.sock"), tmp, zurg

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
