#!/usr/bin/env python3
"""Prints the hot paths' figures as one table: instructions and heap allocations per call from the
callgrind dumps of hot_paths_bench (one dump per path, named by its client request), and the
platform calls per call that the program printed. Arguments: the folder of the dumps, the file of
the program's output. Each goal the figures miss is named, with the margin."""
import glob
import os
import re
import sys

ALLOCATORS = {"malloc", "calloc", "realloc", "memalign", "aligned_alloc", "posix_memalign",
              "valloc", "pvalloc"}
ALLOWED_CALLS = {"GetClientRect", "ScreenToClient", "GetRawInputData"}
# Seam operations that are our own code, not a call into the system: a guarded store is a plain
# store under the thread's exception record. Counted in the table, not against the goal.
NOT_SYSTEM_CALLS = {"StoreGuarded"}
IDLE_RATIO_GOAL = 1.10


def read_dump(path, names):
    """(request name, instructions, allocation calls) of one dump; names maps compressed ids."""
    request, instructions, allocations = None, None, 0
    callee = None
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.rstrip("\n")
        if line.startswith("desc: Trigger: Client Request: "):
            request = line[len("desc: Trigger: Client Request: "):]
        elif line.startswith("summary: "):
            instructions = int(line.split()[1])
        m = re.match(r"^(c?fn)=\((\d+)\)(?: (.*))?$", line)
        if m:
            if m.group(3) is not None:
                names[m.group(2)] = m.group(3)
            callee = names.get(m.group(2)) if m.group(1) == "cfn" else None
            continue
        if line.startswith("calls=") and callee is not None:
            if callee in ALLOCATORS:
                allocations += int(line[len("calls="):].split()[0])
            callee = None
    return request, instructions, allocations


def main():
    dumps, output = sys.argv[1], sys.argv[2]
    names = {}
    measured = {}
    files = glob.glob(os.path.join(dumps, "callgrind.out.*.*"))
    for path in sorted(files, key=lambda p: int(p.rsplit(".", 1)[1])):
        request, instructions, allocations = read_dump(path, names)
        if request is not None and instructions is not None:
            measured[request] = (instructions, allocations)

    calls = None
    paths = []
    for line in open(output, encoding="utf-8"):
        fields = line.rstrip("\n").split("\t")
        if fields[0] == "calls per path":
            calls = int(fields[1])
        elif fields[0] == "path":
            platform = dict((f.split("=")[0], float(f.split("=")[1])) for f in fields[2:])
            paths.append((fields[1], platform))
    if calls is None or not paths:
        sys.exit("hot_paths_table: no figures in " + output)

    def per_call(name):
        if name not in measured:
            return None, None
        instructions, allocations = measured[name]
        return instructions / calls, allocations / calls

    loop, _ = per_call("empty loop")
    if loop is None:
        sys.exit("hot_paths_table: no callgrind dump of the empty loop (was it run under callgrind?)")
    _, control = per_call("control: one malloc and free")
    if control is None or abs(control - 1.0) > 0.01:
        sys.exit("hot_paths_table: the allocation count does not work (control path: %s)" % control)

    net = {}
    rows = []
    print("%-58s %13s %12s  %s" % ("path", "instructions", "heap allocs", "platform calls per call"))
    for name, platform in paths:
        if name in ("empty loop", "control: one malloc and free"):
            continue
        instructions, allocations = per_call(name)
        if instructions is None:
            print("%-58s not measured (no callgrind dump)" % name)
            continue
        net[name] = instructions - loop
        rows.append((name, allocations, platform))
        calls_text = ", ".join("%s %g" % kv for kv in platform.items()) or "none"
        print("%-58s %13.1f %12.2f  %s" % (name, net[name], allocations, calls_text))
    idle, off = net.get("keyboard poll, two guns idle"), net.get("keyboard poll, layer off")
    ratio = idle / off if idle and off else None
    if ratio is not None:
        print("%-58s %13.3f" % ("keyboard poll: two guns idle / layer off", ratio))
    print("(instructions per call net of the benchmark's own loop of %.1f; %d calls per path; the keyboard"
          " polls include the stand-in real call, which copies 256 bytes)" % (loop, calls))

    print()
    print("Goals")
    allocating = ["%s (%.2f)" % (name, allocations) for name, allocations, _ in rows if allocations > 0]
    print("- no heap allocation after start-up: " +
          ("missed on " + "; ".join(allocating) if allocating else "met on every path"))
    beyond = []
    for name, _, platform in rows:
        extra = ["%s %g" % (call, count) for call, count in platform.items() if call not in ALLOWED_CALLS | NOT_SYSTEM_CALLS]
        if extra:
            beyond.append("%s: %s" % (name, ", ".join(extra)))
    print("- no system call per poll or message beyond GetClientRect, ScreenToClient, GetRawInputData"
          " (StoreGuarded makes none): " +
          ("missed on " + "; ".join(beyond) if beyond else "met on every path"))
    if ratio is not None:
        print("- keyboard poll with two guns idle within %.2f x the layer-off poll: %s" % (
            IDLE_RATIO_GOAL, "met (%.3f)" % ratio if ratio <= IDLE_RATIO_GOAL else
            "missed: %.3f x, over by %.0f%% (%.0f instructions more than the layer-off poll)" % (
                ratio, (ratio / IDLE_RATIO_GOAL - 1) * 100, idle - off)))

if __name__ == "__main__":
    main()
