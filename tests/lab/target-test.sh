#!/usr/bin/env bash
# Runs one test that needs Wine, wherever this machine runs Wine: here when it runs 32-bit
# programs, else in the lab's guest, whose run (the ctest entry "lab") has left each test's output
# and exit code under BUILD/lab/results. Inside the guest the test runs and its result is kept.
#     target-test.sh BUILD NAME -- COMMAND...
# Exit 77 (skipped) when the guest could not be had on this machine.
set -uo pipefail
build=$1 name=$2
shift 2
[ "${1:-}" = -- ] && shift
here=$(cd "$(dirname "$0")" && pwd)
results=$build/lab/results

if [ "${LUMTRAX_LAB_INSIDE:-0}" = 1 ]; then
    mkdir -p "$results"
    "$@" >"$results/$name.out" 2>&1
    rc=$?
    cat "$results/$name.out"
    echo "$rc" >"$results/$name.rc"
    exit "$rc"
fi

mode=${LUMTRAX_LAB_MODE:-$(bash "$here/probe.sh")}
if [ "$mode" = native ]; then
    exec "$@"
fi

if [ -f "$results/unavailable" ]; then
    echo "skipped: this machine runs no 32-bit programs and the lab's guest could not be had: $(cat "$results/unavailable")"
    exit 77
fi
if [ ! -f "$results/$name.rc" ]; then
    echo "no result: the lab's guest did not run $name (see the output of the ctest entry \"lab\", and $build/lab/)"
    exit 1
fi
echo "(ran under Wine in the lab's emulated guest)"
cat "$results/$name.out"
exit "$(cat "$results/$name.rc")"
