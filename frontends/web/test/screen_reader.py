#!/usr/bin/python3
"""The web page with a real screen reader: Orca on AT-SPI, Chromium showing the page.

Run by screen_reader.sh inside its own X display and D-Bus session, with Orca running and
logging what it says. `drive` types the reader's keys as a user would (Tab to the screen and
back, Orca+A for focus mode, Down, Enter, Page Down, Down) and waits 6 s with nothing typed;
`check`, once Orca has ended and written its log out, finds in it each key's announcement, in
order, and nothing more after the last (the scroller and the pulse go on meanwhile).

  screen_reader.py drive
  screen_reader.py check ORCA_LOG EXPORT_DIR
"""
import re
import subprocess
import sys
import time

if sys.argv[1] == 'drive':
    time.sleep(6)  # the page loads and Orca reads it
    for key, pause in [('Tab', 1), ('shift+Tab', 1), ('KP_Insert+a', 1), ('Down', 1.5), ('Return', 1.5),
                       ('Next', 1.5), ('Down', 6)]:
        subprocess.run(['xdotool', 'key', key], check=True)
        time.sleep(pause)
    sys.exit(0)

orca_log, export_dir = sys.argv[2], sys.argv[3]
index = [line.split('\t') for line in open(f'{export_dir}/index.txt', encoding='utf-8').read().splitlines()]
article = open(f'{export_dir}/{index[1][0]}', encoding='utf-8').read().split('\n')


def said_of(lines):
    return [l.strip() for l in lines if l.strip()]


log = open(orca_log, encoding='utf-8', errors='replace').read()
# An utterance runs to its closing quote at the end of a line (Orca does not escape quotes inside
# it); its further lines are indented. Lines are compared without their indentation.
speech = re.findall(r"SPEECH OUTPUT: '(.*?)'\s*(?:\{'established'[^}]*\})?\n(?=\d\d:\d\d:\d\d\.|\^|v{5}|[A-Z]{3,}|\n|$)",
                    log, re.S)
speech = ['\n'.join(line.strip() for line in s.split('\n')) for s in speech]

expected = [
    ('focus mode', lambda s: s == 'Focus mode'),
    ('Down in the menu', lambda s: s == f'{index[1][1]}, {index[1][2]} (2 of 10)'),
    ('Enter: the header and the first page', lambda s: s.endswith('\n'.join(said_of(article[0:20])))),
    ('Page Down: lines 21-40', lambda s: s == '\n'.join(said_of(article[20:40]))),
    ('Down: line 41', lambda s: s == ('\n'.join(said_of(article[40:41])) or 'blank').strip()),
]
failures = 0
at = 0
for what, match in expected:
    found = next((i for i in range(at, len(speech)) if match(speech[i].strip())), None)
    print(f"{'ok  ' if found is not None else 'FAIL'} {what}" + (f': {speech[found][:70]!r}' if found is not None else ''))
    if found is None:
        failures += 1
    else:
        at = found + 1
# After the last key: only Orca's own goodbye.
rest = [s for s in speech[at:] if s.strip() != 'Screen reader off.']
print(f"{'ok  ' if not rest else 'FAIL'} nothing said while the article waits: {rest[:3]!r}")
failures += bool(rest)
sys.exit(1 if failures else 0)
