"""What the integration tests share (the frontends', the golden runs' and the emulator's):
polling with a deadline, reading PNG and PPM images, a virtual X server, and the issue's content
as the build packed it."""
import atexit
import json
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def poll(what, fn, timeout=10.0, interval=0.05):
    """Calls fn until it returns something true; fails with `what` after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = fn()
        if last:
            return last
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(interval)


class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb  # rgb: bytes, 3 a pixel

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i:i + 3]


def read_png(path):
    """8-bit, non-interlaced RGB (what frontend::write_png writes), RGBA or palette (what an
    emulator's screenshot may be), as RGB."""
    data = pathlib.Path(path).read_bytes()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    pos, idat, width, palette = 8, b"", 0, None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            check(depth == 8 and colour in (2, 3, 6) and interlace == 0, f"{path}: not 8-bit RGB, RGBA or palette")
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    bpp = {2: 3, 3: 1, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * bpp
    out = bytearray()
    prev = bytearray(stride)
    p = 0
    for _ in range(height):
        f, line = raw[p], bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 255
        out += line
        prev = line
    if colour == 3:
        check(palette is not None, f"{path}: palette missing")
        out = b"".join(palette[3 * i:3 * i + 3] for i in out)
    elif colour == 6:
        out = bytearray(v for i, v in enumerate(out) if i % 4 != 3)
    return Image(width, height, bytes(out))


LOGO = (101, 24, 237, 74)  # x0, y0, x1, y1 of the logo on the graphics screen
# The scroller's cells (row 2, columns 51-66) pulse and move with time: left out of comparisons.
SCROLLER = (51 * 8, 2 * 16, 67 * 8, 3 * 16)


def mismatches(shot, ref, pulsing=frozenset()):
    """Pixels of the reference (640x480) that a window's shot does not show, away from the scroller
    and the `pulsing` pixels (see pulsing_pixels())."""
    s = min(shot.width // 640, shot.height // 480)
    check(s >= 1, f"the window is {shot.width}x{shot.height}, smaller than the picture")
    vx, vy = (shot.width - 640 * s) // 2, (shot.height - 480 * s) // 2
    bad = 0
    for y in range(480):
        sy = vy + y * s + s // 2
        row = shot.rgb[sy * shot.width * 3:(sy + 1) * shot.width * 3]
        start = (vx + s // 2) * 3
        got = b"".join(row[i:i + 3] for i in range(start, start + 640 * s * 3, s * 3))
        want = ref.rgb[y * 640 * 3:(y + 1) * 640 * 3]
        if got == want:
            continue
        for x in range(640):
            if got[x * 3:x * 3 + 3] != want[x * 3:x * 3 + 3] and not (
                    SCROLLER[0] <= x < SCROLLER[2] and SCROLLER[1] <= y < SCROLLER[3] or (x, y) in pulsing):
                bad += 1
    return bad


def pulsing_pixels(zurg, tmp):
    """The pixels outside the scroller that the colour pulse changes (the logo's glints, drawn in
    the pulsing colour), as a set of (x, y): what differs between three headless shots of the
    menu taken at different moments of the pulse, away from the scroller's row 2, columns 51-66.
    They must lie in the logo."""
    shots = [pathlib.Path(tmp) / f"pulse{i}.png" for i in range(3)]
    r = subprocess.run([zurg, "--headless", "--keys", "wait:250 " + " ".join(f"wait:150 shot:{p}" for p in shots)],
                       cwd=tmp, capture_output=True, timeout=120)
    check(r.returncode == 0, f"headless run: status {r.returncode}: {r.stderr.decode(errors='replace')}")
    first, out = read_png(shots[0]), set()
    for p in shots[1:]:
        other = read_png(p)
        for i in range(0, len(first.rgb), 3):
            if first.rgb[i:i + 3] != other.rgb[i:i + 3]:
                x, y = (i // 3) % 640, (i // 3) // 640
                if not (51 * 8 <= x < 67 * 8 and 32 <= y < 48):
                    out.add((x, y))
    check(all(LOGO[0] <= x < LOGO[2] and LOGO[1] <= y < LOGO[3] for x, y in out), "pixels outside the logo pulse")
    return out


def start_xvfb(tmp, screen="1280x1024x24"):
    """A virtual X server on a free display number: (its process, ":N"). Its log is tmp/xvfb.log.
    It does not reset when its last client leaves: a reset drops the connections made meanwhile,
    and the tests' own short-lived clients (xdotool, a window just closed) come and go."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-noreset", "-screen", "0", screen, "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=open(tmp / "xvfb.log", "wb"))
    os.close(w)
    number = b""
    with os.fdopen(r, "rb") as f:
        while not number.endswith(b"\n"):
            c = f.read(1)
            if not c:
                raise Failure("Xvfb did not start: " + (tmp / "xvfb.log").read_text())
            number += c
    return xvfb, ":" + number.decode().strip()


def stop_all(procs, xvfb=None):
    """Kills what of `procs` still runs, then the virtual X server."""
    for p in procs:
        if p.poll() is None:
            p.kill()
            p.wait()
    if xvfb:
        xvfb.terminate()
        xvfb.wait()


def read_ppm(path):
    data = pathlib.Path(path).read_bytes()
    parts = data.split(maxsplit=4)
    check(parts[0] == b"P6" and parts[3] == b"255", f"{path} is not a binary PPM")
    return Image(int(parts[1]), int(parts[2]), parts[4])


def issue(image_json):
    """What the build packed (tools/pack's image.json): "counts" (articles, rows, chain_count,
    fast_divisor, ...) and "articles" in menu order, dicts with file, title, byline, title_field,
    byline_field, lines and the text with its CR LF line ends."""
    return json.loads(pathlib.Path(image_json).read_text(encoding="ascii"))


def articles(image_json):
    """The articles in menu order, as issue() gives them."""
    return issue(image_json)["articles"]


def viewer_lines(text, count=20, columns=80):
    """The article's first `count` lines as the viewer lays them out: `columns` wide, CR dropped.
    The defaults are the viewer's window and the screen (issue()["counts"]: window_lines, columns)."""
    lines, line = [], ""
    for ch in text:
        if ch == "\n":
            lines.append(line)
            line = ""
        elif ch != "\r":
            line += ch
            if len(line) == columns:
                lines.append(line)
                line = ""
        if len(lines) >= count:
            break
    lines.append(line)
    lines += [""] * count
    return lines[:count]


def scratch_folder(prefix):
    """A scratch folder of the test's own, removed when the test's process ends, passed or failed
    (CI fails when a test leaves anything in /tmp)."""
    tmp = pathlib.Path(tempfile.mkdtemp(prefix=prefix))
    atexit.register(shutil.rmtree, tmp, True)
    return tmp


def run_main(test):
    try:
        test()
    except Failure as e:
        print(f"FAILED: {e}", file=sys.stderr)
        sys.exit(1)
    print("passed")
