"""tools/check_layers.py on small trees of its own: a tree that keeps to the floors passes, and
each kind of broken include is named with its file and line."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools"))
import check_layers  # noqa: E402

# A few files of each floor, each including only what it may.
CLEAN = {
    "pc/types.h": "",
    "pc/host.h": '#include "pc/types.h"\n',
    "pc/machine.h": '#include "pc/host.h"\n',
    "platform/system.h": '#include "pc/machine.h"\n',
    "program/prog.h": '#include "image_layout.h"\n#include "realmode.h"\n',
    "frontends/app/run_reader.h": '#include "pc/host.h"\n',
    "frontends/app/run_reader.cpp": '#include "frontends/app/run_reader.h"\n#include "platform/system.h"\n',
    "frontends/terminal/terminal.cpp": '#include "frontends/app/run_reader.h"\n',
    "frontends/window/host.cpp": '#include "pc/host.h"\n',
}

CASES = [
    ("up a floor", {"pc/machine.h": '#include "pc/host.h"\n#include "platform/system.h"\n'},
     ["pc/machine.h:2: includes platform/system.h, which pc/ may not use"]),
    ("across into a host", {"frontends/terminal/terminal.cpp": '#include "frontends/window/host.cpp"\n'},
     ["frontends/terminal/terminal.cpp:1: includes frontends/window/host.cpp, which frontends/terminal/ may not use"]),
    ("the program past RealMode", {"program/prog.h": '#include "platform/system.h"\n'},
     ["program/prog.h:1: includes platform/system.h, which program/ may not use"]),
    ("a host through the launcher's header",
     {"frontends/app/run_reader.h": '#include "pc/host.h"\n#include "program/prog.h"\n'},
     ["frontends/terminal/terminal.cpp: compiles program/prog.h (through frontends/app/run_reader.h -> program/prog.h)"]),
    ("a new host's folder, with no rule of its own yet", {"frontends/braille/host.cpp": '#include "platform/system.h"\n'},
     ["frontends/braille/host.cpp:1: includes platform/system.h, which frontends/braille/ may not use",
      "frontends/braille/host.cpp: compiles platform/system.h"]),
    ("a folder with no floor", {"extra/x.cpp": '#include "pc/types.h"\n'},
     ["extra/x.cpp:1: this folder has no floor"]),
]


def problems_in(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(root, name), "w") as f:
                f.write(text)
        return check_layers.check(root)


def main():
    failed = 0
    clean = problems_in(CLEAN)
    if clean:
        print(f"FAILED: the clean tree: {clean}")
        failed += 1
    for what, change, want in CASES:
        got = problems_in({**CLEAN, **change})
        missing = [w for w in want if not any(g.startswith(w) for g in got)]
        if missing or len(got) != len(want):
            print(f"FAILED: {what}: want {want}, got {got}")
            failed += 1
    if failed:
        return 1
    print(f"passed: the clean tree and {len(CASES)} broken ones")
    return 0


if __name__ == "__main__":
    sys.exit(main())
