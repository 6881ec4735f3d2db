#!/usr/bin/env python3
"""The golden tier: whole-program runs of checked-in key scripts, compared with checked-in results.

Each case is a key script CASE.keys (its first lines may be '# args: OPTIONS' for the launcher)
and a folder CASE/ holding every file the run must leave in its current directory: the PNGs and
state JSON its tokens write, the articles it saves, and stdout.txt when the program printed
anything. A run passes when it leaves exactly those files with exactly those bytes (PNGs by their
pixels, JSON by its parsed value: the golden JSON is stored pretty-printed, one field or screen row
a line, so that a changed colour shows as one changed line). On a mismatch of a PNG, CASE-NAME.diff.png in the output folder shows the differing
pixels in red over a dimmed copy of the expected frame.

  golden.py ZURG CASES_DIR OUT_DIR [--regenerate]

--regenerate (or ZURG_REGENERATE_GOLDEN=1) writes the results as the new golden files instead:
review the change with git diff before committing it.
"""
import json
import os
import shlex
import shutil
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "frontends", "tests"))
import fetest  # noqa: E402


def read_png(path):
    """Width, height and rows of RGB bytes."""
    img = fetest.read_png(path)
    row = img.width * 3
    return img.width, img.height, [img.rgb[y * row:(y + 1) * row] for y in range(img.height)]


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def diff_png(expected, actual, out):
    """Red where the pixels differ, the expected frame dimmed elsewhere. The number differing."""
    ew, eh, erows = read_png(expected)
    aw, ah, arows = read_png(actual)
    if (ew, eh) != (aw, ah):
        return -1
    rows, count = [], 0
    for er, ar in zip(erows, arows):
        line = bytearray(len(er))
        for x in range(0, len(er), 3):
            if er[x:x + 3] != ar[x:x + 3]:
                line[x:x + 3] = b"\xff\x00\x00"
                count += 1
            else:
                line[x:x + 3] = bytes(v // 4 for v in er[x:x + 3])
        rows.append(bytes(line))
    write_png(out, ew, eh, rows)
    return count


def pretty_json(value, indent=0):
    """An object a field a line; a list of lists or strings an item a line (a screen row a line);
    a list of numbers on one."""
    pad, inner = " " * indent, " " * (indent + 2)
    if isinstance(value, dict) and value:
        fields = [inner + json.dumps(k) + ": " + pretty_json(v, indent + 2) for k, v in value.items()]
        return "{\n" + ",\n".join(fields) + "\n" + pad + "}"
    if isinstance(value, list) and any(isinstance(v, (dict, list, str)) for v in value):
        return "[\n" + ",\n".join(inner + pretty_json(v, indent + 2) for v in value) + "\n" + pad + "]"
    return json.dumps(value, ensure_ascii=False)


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def write_pretty_json(path, value):
    with open(path, "w", encoding="utf-8") as f:
        f.write(pretty_json(value) + "\n")


def same_file(expected, actual):
    if expected.endswith(".png"):
        return read_png(expected) == read_png(actual)
    if expected.endswith(".json"):
        return read_json(expected) == read_json(actual)
    return open(expected, "rb").read() == open(actual, "rb").read()


def run_case(zurg, keys_path, work):
    args = []
    for line in open(keys_path, encoding="utf-8"):
        if line.startswith("# args:"):
            args += shlex.split(line[len("# args:"):])
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    p = subprocess.run([zurg, "--headless", "--keys-file", os.path.abspath(keys_path)] + args, cwd=work,
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    if p.returncode != 0:
        raise RuntimeError("%s: zurg exited with %d: %s" % (keys_path, p.returncode, p.stderr.decode(errors="replace")))
    if p.stdout:
        with open(os.path.join(work, "stdout.txt"), "wb") as f:
            f.write(p.stdout)


def main():
    regenerate = "--regenerate" in sys.argv or os.environ.get("ZURG_REGENERATE_GOLDEN") == "1"
    zurg, cases_dir, out_dir = [os.path.abspath(a) for a in sys.argv[1:] if a != "--regenerate"]
    cases = sorted(f[:-5] for f in os.listdir(cases_dir) if f.endswith(".keys"))
    if not cases:
        print("no golden cases in " + cases_dir)
        return 1
    failures = 0
    for case in cases:
        work = os.path.join(out_dir, case)
        run_case(zurg, os.path.join(cases_dir, case + ".keys"), work)
        golden = os.path.join(cases_dir, case)
        if regenerate:
            if os.path.exists(golden):
                shutil.rmtree(golden)
            shutil.copytree(work, golden)
            for name in os.listdir(golden):
                if name.endswith(".json"):
                    write_pretty_json(os.path.join(golden, name), read_json(os.path.join(golden, name)))
            print("%s: golden files written (%s)" % (case, ", ".join(sorted(os.listdir(golden)))))
            continue
        want = sorted(os.listdir(golden)) if os.path.isdir(golden) else []
        got = sorted(os.listdir(work))
        problems = []
        if want != got:
            problems.append("files %s, expected %s" % (got, want))
        for name in sorted(set(want) & set(got)):
            e, a = os.path.join(golden, name), os.path.join(work, name)
            if same_file(e, a):
                continue
            if name.endswith(".png"):
                d = os.path.join(out_dir, case + "-" + name[:-4] + ".diff.png")
                n = diff_png(e, a, d)
                problems.append("%s: %s" % (name, "size differs" if n < 0 else "%d pixels differ, see %s" % (n, d)))
            elif name.endswith(".json"):
                d = os.path.join(out_dir, case + "-" + name[:-5] + ".pretty.json")
                write_pretty_json(d, read_json(a))
                problems.append("%s differs: diff %s %s" % (name, e, d))
            else:
                problems.append("%s differs: diff %s %s" % (name, e, a))
        if problems:
            failures += 1
            print("%s: FAILED\n  %s" % (case, "\n  ".join(problems)))
        else:
            print("%s: ok (%d files)" % (case, len(got)))
    if failures:
        print("\n%d of %d golden cases failed. If the change is meant, regenerate with\n"
              "  ZURG_REGENERATE_GOLDEN=1 ctest -R golden   (or cmake --build BUILD --target golden_regenerate)\n"
              "and review the golden files' diff before committing." % (failures, len(cases)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
