#!/usr/bin/env bash
# Runs one test that needs Wine of one platform (tests/lab/platforms.sh), wherever this machine
# runs that Wine: here when this machine runs it itself, else in the platform's lab guest, whose
# run (the ctest entry "lab.PLATFORM") has left each test's output and exit code in the folder of
# that run under BUILD/lab/results/PLATFORM. Inside the guest the test runs, its result is kept,
# and a line per try goes to the run's "progress" (name, result, time, try). COMMAND finds the
# platform's name in LUMTRAX_PLATFORM.
#     target-test.sh BUILD NAME PLATFORM -- COMMAND...
# When the guest could not be had: fails with the reason, or, where LUMTRAX_LAB_ALLOW_SKIP=1 asked
# to go on without it, exits 77 (skipped).
set -uo pipefail
build=$1 name=$2 platform=$3
shift 3
[ "${1:-}" = -- ] && shift
here=${0%/*}
[ "$here" = "$0" ] && here=.
here=$(cd "$here" && pwd)
# shellcheck source=platforms.sh
source "$here/platforms.sh"
# shellcheck source=try_group.sh
source "$here/try_group.sh"
export LUMTRAX_PLATFORM=$platform

if [ "${LUMTRAX_LAB_INSIDE:-0}" = 1 ]; then
    # Under emulation every program started costs a tenth of a second or more, and this runs for
    # each of about fifty tests: bash's own builtins wherever they do the job.
    results=${LUMTRAX_LAB_RESULTS:-$build/lab/results}
    [ -d "$results" ] || mkdir -p "$results"
    out=$results/$name.out
    try=0
    [ -f "$results/$name.tries" ] && try=$(<"$results/$name.tries")
    try=$((try + 1))
    echo "$try" >"$results/$name.tries"
    # A try killed before it ended (ctest's time limit kills outright) left no exit code: say so
    # now, in the output and as its line of progress.
    if [ "$try" -gt 1 ] && [ ! -f "$results/$name.rc" ]; then
        printf '%s killed in %d s, try %d of %s\n' "$name" \
            $((EPOCHSECONDS - $(<"$results/$name.started"))) $((try - 1)) "${LUMTRAX_LAB_TRIES:-1}" \
            >>"$results/progress"
        echo "--- killed before it ended (ctest's time limit); tried again (try $try):" >>"$out"
    elif [ "$try" -gt 1 ]; then
        echo "--- failed with $(<"$results/$name.rc"); tried again (try $try):" >>"$out"
    else
        : >"$out"
    fi
    rm -f "$results/$name.rc"
    echo "$EPOCHSECONDS" >"$results/$name.started"
    # The try runs in a control group of its own and ends itself before ctest's limit
    # (LUMTRAX_TEST_SECONDS, the test's TIMEOUT) would kill it outright: either way, whatever it
    # started ends with it, so the next try finds no process of this one and a folder it can empty.
    group=$(try_group_begin "$name")
    limit=$((${LUMTRAX_TEST_SECONDS:-0} - 20))
    started=$SECONDS
    (
        try_group_enter "$group"
        if [ "$limit" -gt 0 ]; then exec timeout -k 10 "$limit" "$@"; else exec "$@"; fi
    ) >>"$out" 2>&1
    rc=$?
    [ "$rc" = 124 ] && [ "$limit" -gt 0 ] &&
        echo "--- ended at its time limit ($limit s); everything it started was ended with it" >>"$out"
    # Ended by a signal that nothing here sends but the limit: say who was there and what the
    # kernel said (an out-of-memory kill, say), while the try's processes still run.
    if [ "$rc" -gt 128 ]; then
        {
            echo "--- ended by signal $((rc - 128)); the kernel's last words and the processes then:"
            dmesg 2>/dev/null | tail -n 8
            ps -eo pid,ppid,lstart,stat,rss,args 2>/dev/null | grep -iE '[w]ine|[.]exe' | head -n 20
        } >>"$out"
    fi
    # A try that starts what later tests share (LUMTRAX_TRY_LEAVES_RUNNING=1) leaves it running
    # when it passes; the test that stops it ends its group.
    if [ "$rc" != 0 ] || [ "${LUMTRAX_TRY_LEAVES_RUNNING:-0}" != 1 ]; then
        try_group_end "$group" || echo "--- some processes of this try would not end" >>"$out"
    fi
    case $rc in 0) result=passed ;; 77) result=skipped ;; *) result="failed ($rc)" ;; esac
    printf '%s %s in %d s, try %d of %s\n' "$name" "$result" $((SECONDS - started)) "$try" \
        "${LUMTRAX_LAB_TRIES:-1}" >>"$results/progress"
    cat "$out"
    echo "$rc" >"$results/$name.rc"
    exit "$rc"
fi

LUMTRAX_LAB_MODE=${LUMTRAX_LAB_MODE:-$(bash "$here/probe.sh")}
if [ "$(platform_where "$platform")" = native ]; then
    exec "$@"
fi

results=$build/lab/results/$platform
run=$(cat "$results/current" 2>/dev/null)
dir=$results/$run
if [ -z "$run" ] || [ ! -d "$dir" ]; then
    echo "no result: the lab's $platform guest has not run in this test run (the ctest entry \"lab.$platform\" runs it)"
    exit 1
fi
if [ -f "$dir/unavailable" ]; then
    if [ -f "$dir/skip-allowed" ]; then
        echo "skipped: the lab's $platform guest could not be had: $(cat "$dir/unavailable")"
        exit 77
    fi
    echo "not run: the lab's $platform guest could not be had: $(cat "$dir/unavailable")"
    exit 1
fi
if [ ! -f "$dir/$name.tries" ] && [ -f "$dir/stopped" ]; then
    echo "not run: the lab's $platform guest $(cat "$dir/stopped") before it reached this test"
    exit 1
fi
if [ ! -f "$dir/$name.tries" ]; then
    echo "no result: the lab's $platform guest did not run $name (see the output of the ctest entry \"lab.$platform\", and $build/lab/)"
    exit 1
fi
if [ ! -f "$dir/$name.rc" ]; then
    echo "(ran under $platform in the lab's emulated guest; tries: $(cat "$dir/$name.tries"))"
    cat "$dir/$name.out"
    if [ -f "$dir/stopped" ]; then
        echo "not finished: the lab's $platform guest $(cat "$dir/stopped") while this test ran"
    else
        echo "killed in the guest before it ended (ctest's time limit), or the guest stopped first"
    fi
    exit 1
fi
echo "(ran under $platform in the lab's emulated guest; tries: $(cat "$dir/$name.tries"))"
cat "$dir/$name.out"
exit "$(cat "$dir/$name.rc")"
