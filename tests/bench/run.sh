#!/usr/bin/env bash
# Prints the cost figures in one table: for each hot path of the shim (keyboard polls, the window
# procedure, WriteGunPosition per data type), instructions and heap allocations per call, measured
# under `valgrind --tool=callgrind` on the host benchmark build (build/bench, -O2, no sanitizer),
# and the platform calls per call counted at the seam; then, for each Wine platform, the figures
# measured under that Wine (one forwarded call, a game-like keyboard loop with two guns configured,
# a guarded aim store), in the platform's lab guest where this machine does not run that Wine
# itself, or why they could not be measured. Builds build/bench first; uses build/win32 as it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "Hot paths (host build, -O2; instructions counted by callgrind, the same on any machine of this kind)"
if ! command -v valgrind >/dev/null; then
    echo "not measured: valgrind is not installed (scripts/install-deps.sh installs it)"
else
    bash scripts/build-host-flavour.sh bench
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out.%p" \
        build/bench/tests/bench/hot_paths_bench >"$work/output" 2>"$work/valgrind.log"
    python3 tests/bench/hot_paths_table.py "$work" "$work/output"
fi

# wine_figures PLATFORM: the Wine rows for one Wine platform (tests/lab/platforms.sh).
wine_figures() {
    local platform=$1 reason="" where="" out=$work/wine-$1
    echo
    echo "Under $platform (the 32-bit target build)"
    if [[ ! -f build/win32/build.ninja ]]; then
        reason="no target build: run scripts/test.sh (or configure build/win32) first"
    fi
    if [[ -z $reason ]]; then
        cmake --build build/win32 --target proxy_bench >/dev/null
        if [[ $(platform_where "$platform") == native ]]; then
            bash tests/bench/run-proxy-bench.sh build/win32 >"$out" 2>&1 ||
                reason="the Wine benchmark failed: $(tail -1 "$out")"
        else
            # Both sides of each ratio run under the same emulation, so the ratios still say
            # something; the times do not, and a busy machine moves both.
            where="measured in the lab's emulated $platform guest: rough figures"
            # A call costs tens of times its native time there: a twentieth of the calls.
            bash tests/lab/run.sh --quiet --platform "$platform" build/win32 "bench-$platform" \
                bash tests/bench/run-proxy-bench.sh build/win32 20 2>"$work/lab-$platform.err" ||
                reason="the lab's guest could not run the Wine benchmark: $(tail -1 "build/win32/lab/bench-$platform.sh.out" "$work/lab-$platform.err" | grep . | tail -1)"
            cp "build/win32/lab/bench-$platform.sh.out" "$out" 2>/dev/null || true
        fi
    fi
    if [[ -z $reason ]]; then
        local proxy game
        proxy=$(sed -n 's/^ratio \([0-9.]*\).*/\1/p' "$out")
        game=$(sed -n 's/^game-like ratio \([0-9.]*\).*/\1/p' "$out")
        [[ -n $where ]] && echo "($where)"
        row "proxy ratio (one forwarded call)" "${proxy:-?}   $([[ -n $proxy ]] && over "$proxy")"
        row "game-like ratio (keyboard loop, two guns)" "${game:-?}"
        row "guarded aim store over a plain one" "$(sed -n 's/^guarded store \([-0-9.]*\) ns more.*/\1 ns/p' "$out")"
        sed -n '/ns\/call/p' "$out"
    else
        row "proxy ratio (one forwarded call)" "not measured: $reason"
        row "game-like ratio (keyboard loop, two guns)" "not measured: $reason"
        row "guarded aim store over a plain one" "not measured: $reason"
    fi
}
row() { printf '%-44s %s\n' "$1" "$2"; }
over() { python3 -c "import sys; r=float(sys.argv[1]); print('-' if r <= 1.10 else 'goal 1.10 missed by %.0f%%' % ((r / 1.10 - 1) * 100))" "$1"; }
source tests/lab/platforms.sh
LUMTRAX_LAB_MODE=$(bash tests/lab/probe.sh)
export LUMTRAX_LAB_MODE
for platform in "${lab_platforms[@]}"; do wine_figures "$platform"; done
