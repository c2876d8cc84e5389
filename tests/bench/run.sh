#!/usr/bin/env bash
# Prints the cost figures in one table: for each hot path of the shim (keyboard polls, the window
# procedure, WriteGunPosition per data type), instructions and heap allocations per call, measured
# under `valgrind --tool=callgrind` on the host benchmark build (build/bench, -O2, no sanitizer),
# and the platform calls per call counted at the seam; then the two ratios measured under Wine
# (one forwarded call, and a game-like keyboard loop with two guns configured), or why this
# machine cannot measure them. Builds build/bench first; uses build/win32 as it is.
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

# Whether this machine runs 32-bit x86 programs: a 32-bit program of 93 bytes that only exits.
runs_32bit() {
    python3 - "$work/exit32" <<'PY'
import struct, sys
code = bytes.fromhex("b801000000" "31db" "cd80")  # exit(0) through int 0x80
base, header, segment = 0x08048000, 52, 32
size = header + segment + len(code)
elf = b"\x7fELF" + bytes([1, 1, 1, 0]) + bytes(8) + struct.pack(
    "<HHIIIIIHHHHHH", 2, 3, 1, base + header + segment, header, 0, 0, header, segment, 1, 0, 0, 0)
elf += struct.pack("<IIIIIIII", 1, 0, base, base, size, size, 5, 0x1000) + code
open(sys.argv[1], "wb").write(elf)
PY
    chmod +x "$work/exit32"
    "$work/exit32" 2>/dev/null
}

echo
echo "Under Wine (the 32-bit target build)"
reason=""
if ! runs_32bit; then
    reason="this machine's kernel does not run 32-bit programs, so Wine cannot run here"
elif ! command -v wine >/dev/null; then
    reason="Wine is not installed (scripts/install-deps.sh installs it)"
elif [[ ! -f build/win32/build.ninja ]]; then
    reason="no target build: run scripts/test.sh (or configure build/win32) first"
fi
if [[ -z $reason ]]; then
    cmake --build build/win32 --target proxy_bench >/dev/null
    bash tests/bench/run-proxy-bench.sh build/win32 >"$work/wine" 2>&1 || reason="the Wine benchmark failed: $(tail -1 "$work/wine")"
fi
row() { printf '%-44s %s\n' "$1" "$2"; }
if [[ -z $reason ]]; then
    proxy=$(sed -n 's/^ratio \([0-9.]*\).*/\1/p' "$work/wine")
    game=$(sed -n 's/^game-like ratio \([0-9.]*\).*/\1/p' "$work/wine")
    over() { python3 -c "import sys; r=float(sys.argv[1]); print('-' if r <= 1.10 else 'goal 1.10 missed by %.0f%%' % ((r / 1.10 - 1) * 100))" "$1"; }
    row "proxy ratio (one forwarded call)" "${proxy:-?}   $([[ -n $proxy ]] && over "$proxy")"
    row "game-like ratio (keyboard loop, two guns)" "${game:-?}"
    sed -n '/ns\/call/p' "$work/wine"
else
    row "proxy ratio (one forwarded call)" "not measured: $reason"
    row "game-like ratio (keyboard loop, two guns)" "not measured: $reason"
fi
