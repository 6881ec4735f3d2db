"""tools/check_format on small trees of its own, with the tree's .clang-format: a laid-out tree
passes; a file off the layout is named with its first differing line, a table between the off and
on markers is left alone, and build folders are not looked at."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "tools", "check_format")
STYLE = os.path.join(HERE, "..", ".clang-format")

CLEAN = {
    "pc/a.cpp": "int f(int x) { return x + 1; }\n",
    "pc/table.cpp": "// clang-format off\nconst int kTable[] = {\n    1,  2,\n    30, 4,\n};\n// clang-format on\n",
    "build/gen.cpp": "int  generated ;\n",  # a build's output
}

CASES = [
    ("a file off the layout", {"pc/b.h": "#pragma once\nint g();\nint  h();\n"},
     ["pc/b.h:3: not laid out as .clang-format says"]),
    ("a table whose markers are gone", {"pc/table.cpp": "const int kTable[] = {\n    1,  2,\n    30, 4,\n};\n"},
     ["pc/table.cpp:2: not laid out as .clang-format says"]),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        shutil.copy(STYLE, os.path.join(root, ".clang-format"))
        for name, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(root, name), "w") as f:
                f.write(text)
        got = subprocess.run([sys.executable, "-B", TOOL, root], capture_output=True, text=True)
        return got.returncode, got.stdout.splitlines()


def main():
    failures = []
    code, out = run(CLEAN)
    if code != 0:
        failures.append(f"the clean tree: exit {code}, {out}")
    for what, change, want in CASES:
        code, out = run({**CLEAN, **change})
        if code != 1 or out != want:
            failures.append(f"{what}: exit {code}, {out}, wanted exit 1, {want}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
