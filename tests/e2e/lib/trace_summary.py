#!/usr/bin/env python3
"""Where an end-to-end script's time went, from the trace that LUMTRAX_E2E_TRACE=1 writes.

    trace_summary.py SCRIPT TRACE [N]

Each traced command is charged the time until the next one started. Prints the N (default 25)
lines of SCRIPT that took longest, everything they called included, then the N commands inside
the helpers that took longest themselves.
"""
import collections
import re
import sys

script, trace = sys.argv[1], sys.argv[2]
top = int(sys.argv[3]) if len(sys.argv) > 3 else 25
source = open(script, encoding="utf-8", errors="replace").read().splitlines()
entry = re.compile(r"^\++ (\d+\.\d+) (\d+) (\S+) ?(.*)$")
events = []
with open(trace, encoding="utf-8", errors="replace") as lines:
    for line in lines:
        m = entry.match(line)
        if m:
            events.append((float(m.group(1)), int(m.group(2)), m.group(3), m.group(4)[:70]))
events.sort(key=lambda e: e[0])
outer = collections.Counter()
own = collections.Counter()
said = {}
for (t, line, where, command), following in zip(events, events[1:]):
    spent = following[0] - t
    outer[line] += spent
    own[where] += spent
    said.setdefault(where, command)
total = events[-1][0] - events[0][0] if events else 0
print(f"{total:.1f} s traced, {len(events)} commands")
print("script lines, everything they called included:")
for line, spent in outer.most_common(top):
    text = source[line - 1].strip() if 0 < line <= len(source) else "?"
    print(f"{spent:8.1f} s  {line:4d}  {text[:90]}")
print("commands, their own time:")
for where, spent in own.most_common(top):
    print(f"{spent:8.1f} s  {where:28s} {said[where]}")
