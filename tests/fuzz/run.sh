#!/usr/bin/env bash
# Fuzzes every target for SECONDS seconds each (default 60) and prints one line per target: the
# executions and the crashes found. Builds build/fuzz first. Each target starts from its stored
# seeds (tests/fuzz/corpus/<target>, left as they are) and keeps what it finds in
# build/fuzz/findings/<target>, where a crashing input is written as crash-* (or leak-*, timeout-*,
# oom-*). A target stops at its first crash, so a run finds 0 or 1 per target.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/fuzz
bash "$root/scripts/build-host-flavour.sh" fuzz "$build"

artifacts() { find "$1" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l; }

status=0
for seeds in "$root"/tests/fuzz/corpus/*/; do
    target=$(basename "$seeds")
    work=$build/findings/$target
    mkdir -p "$work"
    before=$(artifacts "$work")
    log=$work/last-run.log
    "$build/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$work/" "$work" "$seeds" >"$log" 2>&1 || true
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    crashes=$(( $(artifacts "$work") - before ))
    note=""
    if [[ $crashes -gt 0 ]]; then
        status=1
        note="   (see $log)"
    fi
    printf '%-16s executions %12s   crashes %s%s\n' "$target" "${execs:-?}" "$crashes" "$note"
done
exit $status
