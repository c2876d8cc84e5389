#!/usr/bin/env bash
# Runs one test that needs Wine, wherever this machine runs Wine: here when it runs 32-bit
# programs, else in the lab's guest, whose run (the ctest entry "lab") has left each test's output
# and exit code in the folder of that run under BUILD/lab/results. Inside the guest the test runs,
# its result is kept, and a line per try goes to the run's "progress" (name, result, time, try).
#     target-test.sh BUILD NAME -- COMMAND...
# When the guest could not be had: fails with the reason, or, where LUMTRAX_LAB_ALLOW_SKIP=1 asked
# to go on without it, exits 77 (skipped).
set -uo pipefail
build=$1 name=$2
shift 2
[ "${1:-}" = -- ] && shift
here=$(cd "$(dirname "$0")" && pwd)

if [ "${LUMTRAX_LAB_INSIDE:-0}" = 1 ]; then
    results=${LUMTRAX_LAB_RESULTS:-$build/lab/results}
    mkdir -p "$results"
    out=$results/$name.out
    try=$(($(cat "$results/$name.tries" 2>/dev/null || echo 0) + 1))
    echo "$try" >"$results/$name.tries"
    # A test tried again after a failure keeps the earlier tries' output above its own.
    if [ "$try" -gt 1 ]; then
        echo "--- failed with $(cat "$results/$name.rc"); tried again (try $try):" >>"$out"
    else
        : >"$out"
    fi
    started=$SECONDS
    "$@" >>"$out" 2>&1
    rc=$?
    case $rc in 0) result=passed ;; 77) result=skipped ;; *) result="failed ($rc)" ;; esac
    printf '%s %s in %d s, try %d of %s\n' "$name" "$result" $((SECONDS - started)) "$try" \
        "${LUMTRAX_LAB_TRIES:-1}" >>"$results/progress"
    cat "$out"
    echo "$rc" >"$results/$name.rc"
    exit "$rc"
fi

mode=${LUMTRAX_LAB_MODE:-$(bash "$here/probe.sh")}
if [ "$mode" = native ]; then
    exec "$@"
fi

results=$build/lab/results
run=$(cat "$results/current" 2>/dev/null)
dir=$results/$run
if [ -z "$run" ] || [ ! -d "$dir" ]; then
    echo "no result: the lab's guest has not run in this test run (the ctest entry \"lab\" runs it)"
    exit 1
fi
if [ -f "$dir/unavailable" ]; then
    if [ -f "$dir/skip-allowed" ]; then
        echo "skipped: this machine runs no 32-bit programs and the lab's guest could not be had: $(cat "$dir/unavailable")"
        exit 77
    fi
    echo "not run: this machine runs no 32-bit programs and the lab's guest could not be had: $(cat "$dir/unavailable")"
    exit 1
fi
if [ ! -f "$dir/$name.rc" ]; then
    echo "no result: the lab's guest did not run $name (see the output of the ctest entry \"lab\", and $build/lab/)"
    exit 1
fi
echo "(ran under Wine in the lab's emulated guest; tries: $(cat "$dir/$name.tries"))"
cat "$dir/$name.out"
exit "$(cat "$dir/$name.rc")"
