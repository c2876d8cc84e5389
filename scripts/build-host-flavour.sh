#!/usr/bin/env bash
# Configures and builds one of the extra host builds: fuzz (build/fuzz, clang with libFuzzer, ASan +
# UBSan), tsan (build/tsan, ThreadSanitizer) or bench (build/bench, -O2, no sanitizer). Arguments:
# the flavour, then optionally the build folder. Quiet but for errors; JOBS limits the parallel jobs.
set -euo pipefail
flavour=$1
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build/$flavour}
options=(-DMORVANE_HOST_FLAVOUR="$flavour")
if [[ $flavour == fuzz ]]; then
    options+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
if command -v ccache >/dev/null; then
    options+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja "${options[@]}" >/dev/null
log=$(mktemp)
# Only the flavour's own programs (FLAVOUR_programs) and what they link: the rest of the tree
# (the Linux checker, the configuration tool's logic) is built and tested by the host build.
if ! cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${flavour}_programs" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
fi
rm -f "$log"
