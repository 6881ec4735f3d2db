#!/usr/bin/env python3
"""The layers, checked: every #include "..." in the tree's C++ sources either stays on its floor or
goes down to one it may use, never up a floor and never across into a host; and no host's
source compiles a header of the program or the platform services, however many headers it
goes through.

usage: tools/check_layers.py [ROOT]    (ROOT: the repository, by default this script's)

Exit status 0 when the tree keeps to the rules, 1 with one line per broken include otherwise.

The floors, from the bottom:
  pc/         the virtual PC's hardware, and the host interface (host.h, frame.h, keys.h)
  hostio/     files on the host (a utility beside pc/, used by the services, tools and hosts)
  platform/   the BIOS and DOS services on that hardware
  program/    the reader's routines and data, which see the processor only as a RealMode
  dos/        the program built for a real 386 (a target beside the virtual PC)
  tools/      the build's tools (the packer reads the program's data declaration)
  frontends/  app/ (the launcher: the reader on a switched-on PC) and the hosts (common/, the
              hosts' shared kit, headless/, terminal/, window/, web/), which see the machine only
              through the host interface and the launcher's headers
  tests/, bench/, */tests/   may use every floor
"""
import os
import re
import sys

SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".c", ".S")
SKIP_DIRS = {".git", "node_modules", "content", "docs"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)

# Headers a build puts on the include path by bare name, and the floor each belongs to.
GENERATED = {
    "image_layout.h": "program/image_layout.h",  # the packer's layout of the program's data
    "realmode.h": "program/realmode.h",  # the target's RealMode (platform/target or dos/target)
}

HOST_INTERFACE = ["pc/host.h", "pc/frame.h", "pc/keys.h", "pc/types.h"]
# Every folder of frontends/ but the launcher and the tests is a host (common/ is the hosts' kit):
# a new host's folder is checked as soon as it is there.
NOT_HOSTS = {"app", "tests"}

# What the sources under each folder may include: folders (ending in /), single headers, or ""
# for everything. The longest folder that holds a source decides.
RULES = {
    "pc/": ["pc/"],
    "hostio/": ["hostio/"],
    "platform/": ["platform/", "pc/", "hostio/"],
    "program/": ["program/", "platform/realmode.h", "pc/regs.h", "pc/types.h"],
    "dos/": ["dos/", "program/", "platform/realmode.h", "pc/regs.h", "pc/types.h"],
    "tools/": ["tools/", "hostio/", "program/data.h", "program/layout.h", "program/image_layout.h"],
    "frontends/app/": ["frontends/", "program/", "platform/", "pc/", "hostio/"],
    "tests/": [""],
    "bench/": [""],
    "frontends/tests/": [""],
}

# Single includes kept on purpose, each with its reason.
EXCEPTIONS = {
    # The reader as an executable for the virtual PC's DOS loader: its image, relocations and
    # native entry points, handed to platform::Dos.
    ("program/program.h", "platform/dos.h"),
}

# Headers a host may not compile, through any chain of includes.
HOST_FORBIDDEN = ("platform/", "program/")


def sources(root):
    for here, dirs, files in os.walk(root):
        rel = os.path.relpath(here, root).replace(os.sep, "/")
        rel = "" if rel == "." else rel + "/"
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("build") and
                         not (rel == "" and d.startswith(".")))
        for f in sorted(files):
            if f.endswith(SOURCE_EXT):
                yield rel + f


def hosts(root):
    top = os.path.join(root, "frontends")
    names = sorted(d for d in os.listdir(top) if os.path.isdir(os.path.join(top, d))) if os.path.isdir(top) else []
    return ["frontends/" + d + "/" for d in names if d not in NOT_HOSTS]


def floor_of(rules, path):
    best = None
    for folder in rules:
        if path.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def resolve(root, src, name):
    """The repository path an include names: beside the source first, then from the top."""
    beside = os.path.normpath(os.path.join(os.path.dirname(src), name)).replace(os.sep, "/")
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    if name in GENERATED:
        return GENERATED[name]
    return os.path.normpath(name).replace(os.sep, "/")


def allowed(rules, src, target):
    if (src, target) in EXCEPTIONS:
        return True
    return any(a == "" or target == a or (a.endswith("/") and target.startswith(a)) for a in rules[floor_of(rules, src)])


def check(root):
    host_folders = hosts(root)
    rules = dict(RULES)
    for host in host_folders:
        rules[host] = [host, "frontends/common/", "frontends/app/", "hostio/"] + HOST_INTERFACE
    files = list(sources(root))
    includes = {}
    problems = []
    for src in files:
        with open(os.path.join(root, src), encoding="utf-8", errors="replace") as f:
            text = f.read()
        includes[src] = []
        for m in INCLUDE.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            target = resolve(root, src, m.group(1))
            includes[src].append((target, line))
            if floor_of(rules, src) is None:
                problems.append(f"{src}:{line}: this folder has no floor in tools/check_layers.py")
            elif not allowed(rules, src, target):
                problems.append(f"{src}:{line}: includes {target}, which {floor_of(rules, src)} may not use")

    # Hosts, through every chain of includes: the first forbidden header each source reaches.
    for src in files:
        if not any(src.startswith(h) for h in host_folders):
            continue
        seen, stack = {src}, [(src, [src])]
        while stack:
            at, chain = stack.pop()
            for target, line in includes.get(at, []):
                if target in seen:
                    continue
                seen.add(target)
                if target.startswith(HOST_FORBIDDEN):
                    problems.append(f"{src}: compiles {target} (through {' -> '.join(chain[1:] + [target])})")
                    continue
                stack.append((target, chain + [target]))

    return problems


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"layers: {len(problems)} include(s) break the floors (tools/check_layers.py says what may use what)")
        return 1
    print("layers: every include keeps to its floor")
    return 0


if __name__ == "__main__":
    sys.exit(main())
