#!/usr/bin/env python3
"""The listings printed in the articles, cut out and checked as a reader would use them.

A listing that is a whole file stands between scissors lines, indented as the text around it:

       --8<-- PLOTSLOW.C ----------------------------------------------
       ...
       --8<-- end of PLOTSLOW.C ---------------------------------------

A note in brackets after the name says what the listing needs: a processor, "(386)"; that it
goes into another listing, "(NewInt08 for TIMER.ASM)": it then takes the place of the lines of
that file from the label NewInt08 to the first blank line after it; or that another listing goes
at the bottom of its file, "(CLEAR.ASM below)".

  listings.py extract ARTICLES OUT [NAME...]   cut every listing into OUT/src, the C ones also
                                               rewritten into OUT/model (16-bit types of
                                               model16.h); fails if a NAME is not printed
  listings.py asm OUT                          assemble every .ASM, symbols compared without case
  listings.py c16 OUT SHIM                     compile every .C as C89 with a 16-bit int, each
                                               its own module, and link each article's modules
"""
import json
import os
import re
import subprocess
import sys

START = re.compile(r"^( *)--8<-- ([A-Z0-9_]{1,8}\.(ASM|C|H))(?: +\(([^)]*)\))? *-* *$")


def end_mark(name):
    return re.compile(r"^ *--8<-- end of " + re.escape(name) + r" *-* *$")


def cut(path):
    """The listings of one article: [{name, line, note, text}]."""
    with open(path, encoding="utf-8") as f:  # articles may hold drawing characters in UTF-8
        lines = f.read().split("\n")
    found = []
    i = 0
    while i < len(lines):
        m = START.match(lines[i])
        if not m:
            if lines[i].lstrip().startswith("--8<--"):
                raise SystemExit(f"{path}:{i + 1}: a scissors line that is not '--8<-- NAME.EXT' or its end")
            i += 1
            continue
        indent, name, note = len(m.group(1)), m.group(2), m.group(4) or ""
        first = i + 1
        body = []
        i += 1
        while i < len(lines) and not end_mark(name).match(lines[i]):
            if START.match(lines[i]):
                raise SystemExit(f"{path}:{i + 1}: {name} (line {first}) has no end line before the next listing")
            text = lines[i]
            if text.strip() and not text.startswith(" " * indent):
                raise SystemExit(f"{path}:{i + 1}: a line of {name} starts left of its scissors line")
            body.append(text[indent:].rstrip())
            i += 1
        if i == len(lines):
            raise SystemExit(f"{path}:{first}: {name} has no line '--8<-- end of {name}'")
        found.append({"name": name, "article": os.path.basename(path), "line": first + 1, "note": note,
                      "text": "\n".join(body).rstrip("\n") + "\n"})
        i += 1
    return found


# ---- C, rewritten into the types of a 16-bit compiler ---------------------------------------------

TYPES = [
    (r"(?:volatile\s+)?unsigned\s+char\s+far\s*\*", "m16::FarBytes "),
    (r"\bvolatile\b\s*", ""),
    (r"\bfar\b\s*", ""),
    (r"\bisr\b\s*", ""),
    (r"\bunsigned\s+long(?:\s+int)?\b", "m16::U32"),
    (r"\bunsigned\s+char\b", "m16::U8"),
    (r"\bunsigned\s+short(?:\s+int)?\b", "m16::U16"),
    (r"\bunsigned(?:\s+int)?\b", "m16::U16"),
    (r"\bsigned\s+char\b", "m16::S8"),
    (r"\blong(?:\s+int)?\b", "m16::S32"),
    (r"\bshort(?:\s+int)?\b", "m16::S16"),
    (r"\bint\b", "m16::S16"),
    (r"\bchar\b", "m16::S8"),
]
NUMBER = re.compile(r"(?<![\w.])(\d+\.\d*(?:[eE][+-]?\d+)?|\.\d+(?:[eE][+-]?\d+)?|\d+[eE][+-]?\d+"
                    r"|0[xX][0-9a-fA-F]+[uUlL]*|\d+[uUlL]*)(?![\w.])")
SKIP = re.compile(r'(/\*.*?\*/|//[^\n]*|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\')', re.S)


def constant_type(token):
    """The type a 16-bit C compiler gives an integer constant (C89 3.1.3.2)."""
    digits = token.rstrip("uUlL")
    suffix = token[len(digits):].lower()
    if digits[:2] in ("0x", "0X"):
        value, decimal = int(digits, 16), False
    elif len(digits) > 1 and digits[0] == "0":
        value, decimal = int(digits, 8), False
    else:
        value, decimal = int(digits), True
    if "u" in suffix and "l" in suffix:
        order = ["U32"]
    elif "u" in suffix:
        order = ["U16", "U32"]
    elif "l" in suffix:
        order = ["S32", "U32"]
    elif decimal:
        order = ["S16", "S32", "U32"]
    else:
        order = ["S16", "U16", "S32", "U32"]
    limits = {"S16": 0x7FFF, "U16": 0xFFFF, "S32": 0x7FFFFFFF, "U32": 0xFFFFFFFF}
    for t in order:
        if value <= limits[t]:
            return t, value
    raise ValueError(f"constant {token} does not fit in an unsigned long")


def model_code(code):
    for pattern, repl in TYPES:
        code = re.sub(pattern, repl, code)

    def number(m):
        tok = m.group(1)
        if re.search(r"[.eE]", tok) and not tok.lower().startswith("0x"):
            return tok
        t, value = constant_type(tok)
        return f"m16::{t}({value})"
    return NUMBER.sub(number, code)


ESCAPES = {"n": 10, "t": 9, "r": 13, "0": 0, "\\": 92, "'": 39, '"': 34}


def char_constant(token):
    """A character constant is an int in C: 'A' is 65 of type int."""
    body = token[1:-1]
    if len(body) == 1:
        return f"m16::S16({ord(body)})"
    if len(body) == 2 and body[0] == "\\" and body[1] in ESCAPES:
        return f"m16::S16({ESCAPES[body[1]]})"
    raise ValueError(f"character constant {token} is not one the model knows")


def model(text):
    parts = SKIP.split(text)
    out = []
    for i, p in enumerate(parts):
        if i % 2 == 0:
            out.append(model_code(p))
        elif p.startswith("'"):
            out.append(char_constant(p))
        else:
            out.append(p)
    return "".join(out)


# ---- extract ----------------------------------------------------------------------------------------

def extract(articles, out, wanted):
    listings = []
    for name in sorted(os.listdir(articles)):
        if name.endswith(".txt"):
            listings += cut(os.path.join(articles, name))
    seen = {}
    for item in listings:
        if item["name"] in seen:
            raise SystemExit(f"{item['article']}:{item['line']}: {item['name']} is printed twice "
                             f"(also {seen[item['name']]})")
        seen[item["name"]] = f"{item['article']}:{item['line']}"
    missing = [w for w in wanted if w.upper() not in seen]
    if missing:
        raise SystemExit(f"{articles}: no listing {', '.join(missing)} in the articles")
    for sub in ("src", "model"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    for item in listings:
        low = item["name"].lower()
        write_if_changed(os.path.join(out, "src", low), item["text"])
        if not low.endswith(".asm"):
            where = f"/* {item['name']}, {item['article']} line {item['line']} */\n"
            write_if_changed(os.path.join(out, "model", low), where + model(item["text"]))
    write_if_changed(os.path.join(out, "listings.json"),
                     json.dumps([{k: v for k, v in i.items() if k != "text"} for i in listings], indent=1) + "\n")


def write_if_changed(path, text):
    try:
        with open(path, encoding="ascii") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="ascii") as f:
        f.write(text)


def manifest(out):
    with open(os.path.join(out, "listings.json"), encoding="ascii") as f:
        return json.load(f)


def source(out, item):
    with open(os.path.join(out, "src", item["name"].lower()), encoding="ascii") as f:
        return f.read()


# ---- assembly ---------------------------------------------------------------------------------------

LABEL = re.compile(r"^\s*([A-Za-z_.?@$][\w.?@$]*)(?::|\s+(?:equ|db|dw|dd|dq|resb|resw|resd)\b)", re.I)


def case_clashes(text):
    """Symbols defined in spellings that differ only in case: one symbol to an assembler that
    folds case, as the assemblers of the day did."""
    spellings = {}
    for n, line in enumerate(text.split("\n"), 1):
        line = line.split(";", 1)[0]
        m = LABEL.match(line)
        if m:
            spellings.setdefault(m.group(1).lower(), []).append((m.group(1), n))
    return [v for v in spellings.values() if len({s for s, _ in v}) > 1]


def splice(into, label, text, name):
    """`into` with the block from `label:` to the first blank line after it replaced by `text`."""
    lines = into.split("\n")
    start = next((i for i, l in enumerate(lines) if re.match(re.escape(label) + r"\s*:", l)), None)
    if start is None:
        raise ValueError(f"{name}: no label {label} to replace")
    end = next((i for i in range(start, len(lines)) if not lines[i].strip()), len(lines))
    return "\n".join(lines[:start] + text.rstrip("\n").split("\n") + lines[end:])


def check_asm(out):
    items = [i for i in manifest(out) if i["name"].endswith(".ASM")]
    by_name = {i["name"]: i for i in items}
    work = os.path.join(out, "asm")
    os.makedirs(work, exist_ok=True)
    bad = 0
    for item in items:
        where = f"{item['article']}:{item['line']}: {item['name']}"
        text = source(out, item)
        into = re.search(r"(\w+) for ([A-Z0-9_]+\.ASM)", item["note"])
        if into:
            host = by_name.get(into.group(2))
            if not host:
                print(f"{where}: goes into {into.group(2)}, which is not printed")
                bad += 1
                continue
            try:
                text = splice(source(out, host), into.group(1), text, item["name"])
            except ValueError as e:
                print(f"{where}: {e}")
                bad += 1
                continue
        below = re.search(r"([A-Z0-9_]+\.ASM) below", item["note"])
        if below:
            if below.group(1) not in by_name:
                print(f"{where}: wants {below.group(1)} below it, which is not printed")
                bad += 1
                continue
            text = text.rstrip("\n") + "\n" + source(out, by_name[below.group(1)])
        at = (lambda n: f"line {item['line'] + n - 1}") if not into else (lambda n: f"line {n} with {into.group(2)}")
        for clash in case_clashes(text):
            print(f"{where}: " + " and ".join(f"'{s}' ({at(n)})" for s, n in clash) +
                  " are one symbol to an assembler that ignores case")
            bad += 1
        cpu = re.search(r"\b([234])86\b", item["note"])
        prelude = ""
        if not re.search(r"^\s*bits\s+16", text, re.M | re.I):
            prelude = "bits 16\n"
        if not re.search(r"^\s*cpu\s", text, re.M | re.I):
            prelude += f"cpu {cpu.group(1) + '86' if cpu else '8086'}\n"
        fmt = "obj" if re.search(r"^\s*(global|extern|segment)\b", text, re.M | re.I) else "bin"
        src = os.path.join(work, item["name"].lower())
        with open(src, "w", encoding="ascii") as f:
            f.write(prelude + text)
        obj = src[:-4] + (".obj" if fmt == "obj" else ".bin")
        r = subprocess.run(["nasm", "-Werror", "-f", fmt, "-o", obj, src], capture_output=True, text=True)
        if r.returncode:
            shift = len(prelude.split("\n")) - 1
            for msg in r.stderr.strip().split("\n"):
                m = re.match(r".*?:(\d+): (.*)", msg)
                print(f"{where}, {at(int(m.group(1)) - shift)}: {m.group(2)}" if m else f"{where}: {msg}")
            bad += 1
        else:
            print(f"{where}: assembles ({os.path.getsize(obj)} bytes, {fmt})")
    return bad


# ---- C with a 16-bit int ----------------------------------------------------------------------------

def runtime_names(shim):
    """The functions the shim's headers declare: the runtime and maths library a reader links."""
    names = set()
    for header in os.listdir(shim):
        with open(os.path.join(shim, header), encoding="ascii") as f:
            names |= set(re.findall(r"\b(\w+)\s*\((?!\s*\*)", re.sub(r"/\*.*?\*/", "", f.read(), flags=re.S)))
    return names


def check_c16(out, shim):
    """Every .C compiled as its own module, as a reader compiles the files he typed in, and the
    modules of one article linked together: a header that defines a variable, or a name no listing
    defines, is a link error at the reader's keyboard."""
    bad = 0
    work = os.path.join(out, "c16")
    os.makedirs(work, exist_ok=True)
    objects = {}
    for item in manifest(out):
        if not item["name"].endswith(".C"):
            continue
        where = f"{item['article']}:{item['line']}: {item['name']}"
        obj = os.path.join(work, item["name"].lower()[:-2] + ".o")
        cmd = ["clang-14", "-target", "msp430", "-std=c89", "-pedantic-errors", "-nostdinc", "-isystem", shim,
               "-I", os.path.join(out, "src"), "-c", "-o", obj, "-Wall", "-Wextra", "-Werror",
               os.path.join(out, "src", item["name"].lower())]
        r = subprocess.run(cmd, capture_output=True, text=True)
        if r.returncode:
            print(f"{where}: does not compile with a 16-bit int:\n{r.stderr}")
            bad += 1
        else:
            print(f"{where}: compiles as C89, int 16 bits, long 32")
            objects.setdefault(item["article"], []).append(obj)
    runtime = runtime_names(shim)
    for article, objs in sorted(objects.items()):
        names = ", ".join(os.path.basename(o)[:-2].upper() + ".C" for o in objs)
        r = subprocess.run(["ld.lld-14", "--error-limit=0", "-e", "0", "-o", os.path.join(work, article + ".elf")]
                           + objs, capture_output=True, text=True)
        faults = []
        for block in re.split(r"\n(?=ld\.lld)", r.stderr.strip()):
            m = re.match(r"ld\.lld[^:]*: error: undefined symbol: (\w+)", block)
            if not block or (m and (m.group(1) in runtime or m.group(1).startswith("__"))):
                continue  # the runtime, and the compiler's own helpers for long and double
            first = block.split("\n", 1)[0].split("error: ", 1)[-1]
            files = sorted(set(re.findall(r"(\w+\.c)\b", block)))
            fault = f"  {first} ({', '.join(files)})"
            if fault not in faults:
                faults.append(fault)
        if faults:
            print(f"{article}: {names} do not link as separate modules:\n" + "\n".join(faults))
            bad += 1
        else:
            print(f"{article}: {names} link as separate modules")
    return bad


def need(program, package):
    import shutil
    if not shutil.which(program):
        raise SystemExit(f"{program} is not installed (Debian package {package}, in tools/packages.txt)")


def main(argv):
    if len(argv) >= 3 and argv[0] == "extract":
        extract(argv[1], argv[2], argv[3:])
        return 0
    if len(argv) == 2 and argv[0] == "asm":
        need("nasm", "nasm")
        return 1 if check_asm(argv[1]) else 0
    if len(argv) == 3 and argv[0] == "c16":
        need("clang-14", "clang-14")
        need("ld.lld-14", "lld-14")
        return 1 if check_c16(argv[1], argv[2]) else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
