#!/usr/bin/env bash
# Where the time of a test run went: the phases of scripts/test.sh (BUILD/times.tsv), each test
# that ran in a lab guest with its seconds per platform (every try counted, from the guests'
# progress files), and the slowest entries of the main ctest on this machine (BUILD/ctest.log).
# A change that makes the run slower shows here at once.
#     time-table.sh BUILD [PLATFORM...]     PLATFORM: the platforms that ran in guests
set -uo pipefail
build=${1:?usage: time-table.sh BUILD [PLATFORM...]}
shift
platforms=("$@")

echo "Where the time went (seconds, wall clock; phases overlap, so each says when it ended):"
if [ -s "$build/times.tsv" ]; then
    awk -F'\t' '{ printf "  %-44s %6d", $1, $2; if (NF >= 3) printf "   ended at %5d", $3; print "" }' \
        "$build/times.tsv"
fi

if [ ${#platforms[@]} -gt 0 ]; then
    # NAME <result> in N s, try T of M: a test's seconds are the sum of its tries.
    args=()
    for platform in "${platforms[@]}"; do
        results=$build/win32/lab/results/$platform
        run=$(cat "$results/current" 2>/dev/null || true)
        args+=("$platform" "$results/$run/progress")
    done
    python3 - "${args[@]}" <<'PY'
import re, sys
pairs = list(zip(sys.argv[1::2], sys.argv[2::2]))
seconds, tries, order = {}, {}, []
for platform, path in pairs:
    try:
        lines = open(path).read().splitlines()
    except OSError:
        lines = []
    for line in lines:
        m = re.match(r'(\S+) .* in (\d+) s, try (\d+)', line)
        if not m:
            continue
        name = re.sub(r'\.' + re.escape(platform) + '$', '', m.group(1))
        if name not in order:
            order.append(name)
        key = (name, platform)
        seconds[key] = seconds.get(key, 0) + int(m.group(2))
        tries[key] = tries.get(key, 0) + 1
names = sorted(order, key=lambda n: -max(seconds.get((n, p), 0) for p, _ in pairs))
print("  in the lab's guests, test by test (every try counted; * more than one try):")
print("    %-38s" % "test" + "".join("%10s" % p for p, _ in pairs))
def cell(n, p):
    if (n, p) not in seconds:
        return "%10s" % "-"
    return "%10s" % ("%d%s" % (seconds[(n, p)], "*" if tries[(n, p)] > 1 else ""))
for n in names:
    print("    %-38s" % n + "".join(cell(n, p) for p, _ in pairs))
print("    %-38s" % "all of them" + "".join("%10d" % sum(v for (n, q), v in seconds.items() if q == p)
                                         for p, _ in pairs))
PY
fi

if [ -s "$build/ctest.log" ]; then
    echo "  the main ctest's slowest entries (a guest's entry holds its boot and every test in it):"
    # awk reads to the end: a head that left early would end sort with SIGPIPE, and pipefail
    # would make that the run's exit code.
    sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.*[^0-9]*([0-9]+\.[0-9]+) sec$/\2 \1/p' "$build/ctest.log" |
        sort -rn | awk 'NR <= 8 { printf "    %-42s %8.1f\n", $2, $1 }'
fi
