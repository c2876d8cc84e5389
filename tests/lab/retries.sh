#!/usr/bin/env bash
# Lists the tests that passed in a lab guest only when tried again, with the first and last lines
# of each failed try: a race that fails now and then stays visible in a green run. Reads the last
# lab run of PLATFORM for BUILD (target build folder). Prints "none" when there were none, or when
# no guest ran.
#     retries.sh BUILD PLATFORM
set -uo pipefail
build=${1:?usage: retries.sh BUILD PLATFORM}
platform=${2:?usage: retries.sh BUILD PLATFORM}
results=$build/lab/results/$platform
run=$(cat "$results/current" 2>/dev/null || true)
progress=$results/$run/progress
lines=${LUMTRAX_LAB_RETRY_LINES:-8}

retried=()
if [ -n "$run" ] && [ -f "$progress" ]; then
    # A test whose last try passed and that has a try before it.
    mapfile -t retried < <(awk '{ last[$1] = $2; tries[$1]++ }
                                END { for (t in tries) if (tries[t] > 1 && last[t] == "passed") print t }' \
                               "$progress" | sort)
fi
if [ ${#retried[@]} -eq 0 ]; then
    echo "Tests that passed in the lab's $platform guest only when tried again: none"
    exit 0
fi
echo "Tests that passed in the lab's $platform guest only when tried again: ${#retried[@]}"
for name in "${retried[@]}"; do
    echo "  $name: $(grep -c "^$name " "$progress") tries:"
    grep "^$name " "$progress" | sed 's/^/      /'
    echo "    its first failed try (the first and last lines):"
    # The earlier tries stand above the marker that target-test.sh writes before each new try.
    sed '/^--- \(failed with\|killed before\) /,$d' "$results/$run/$name.out" |
        awk -v n="$lines" '{ line[NR] = $0 }
            END { for (i = 1; i <= NR; i++)
                      if (NR <= 2 * n || i <= n || i > NR - n) print line[i]
                      else if (i == n + 1) print "..." }' | sed 's/^/      | /'
done
