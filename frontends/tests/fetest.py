"""What the frontends' integration tests share: polling with a deadline, reading PNG and PPM
images, and the issue's content as the menu and the viewer lay it out."""
import os
import pathlib
import struct
import subprocess
import sys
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
    """8-bit RGB, non-interlaced: what frontend::write_png writes."""
    data = pathlib.Path(path).read_bytes()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            check(depth == 8 and colour == 2 and interlace == 0, f"{path}: not 8-bit RGB")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    out = bytearray()
    prev = bytearray(stride)
    p = 0
    for _ in range(height):
        f, line = raw[p], bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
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
    return Image(width, height, bytes(out))


def read_ppm(path):
    data = pathlib.Path(path).read_bytes()
    parts = data.split(maxsplit=4)
    check(parts[0] == b"P6" and parts[3] == b"255", f"{path} is not a binary PPM")
    return Image(int(parts[1]), int(parts[2]), parts[4])


def articles(content_dir):
    """The ten articles in menu order: dicts with title, byline, fields and the text's lines."""
    out = []
    for n in range(10):
        (path,) = sorted(pathlib.Path(content_dir, "articles").glob(f"{n}-*.txt"))
        lines = path.read_text(encoding="ascii").split("\n")
        head = {}
        for line in lines[:4]:
            key, _, value = line.rstrip("\r").partition(": ")
            head[key] = value
        text = "\n".join(lines[5:])
        out.append({
            "title": head["title"],
            "byline": head["byline"],
            "title_field": head["title_field"].strip("|"),
            "byline_field": head["byline_field"].strip("|"),
            "text": text,
        })
    return out


def viewer_lines(text, count=20):
    """The article's first `count` lines as the viewer lays them out: 80 columns, CR dropped."""
    lines, line = [], ""
    for ch in text:
        if ch == "\n":
            lines.append(line)
            line = ""
        elif ch != "\r":
            line += ch
            if len(line) == 80:
                lines.append(line)
                line = ""
        if len(lines) >= count:
            break
    lines.append(line)
    lines += [""] * count
    return lines[:count]


def run_main(test):
    try:
        test()
    except Failure as e:
        print(f"FAILED: {e}", file=sys.stderr)
        sys.exit(1)
    print("passed")
