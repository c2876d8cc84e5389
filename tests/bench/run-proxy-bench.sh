#!/usr/bin/env bash
# Runs the proxy benchmark of a target build under Wine and prints its figures: the time of one
# forwarded device call through a proxy and directly on the inner object, and their ratio (the
# goal is at most 1.10). Builds nothing. Arguments: the target build folder (default build/win32),
# and a divisor of the number of calls (default 1; the lab's emulated guest uses more).
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../../build/win32}" && pwd)
exe=$build/tests/bench/proxy_bench.exe
[[ -f $exe ]] || { echo "no $exe: build the target first" >&2; exit 1; }
prefix=$build/bench-prefix
if [[ ! -f $prefix/.morvane-ready ]]; then
    bash "$(dirname "$0")/../../scripts/make-wineprefix.sh" "$prefix" >/dev/null
fi
# The benchmark loads the platform's own DirectInput (no DINPUT.DLL beside it) and needs no display.
WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all DISPLAY= wine "$exe" "${2:-1}" | tr -d '\r'
