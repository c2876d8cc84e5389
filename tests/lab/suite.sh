#!/usr/bin/env bash
# The ctest entry "lab": on a machine that runs no 32-bit programs, boots the lab's guest once and
# runs every Wine and end-to-end test of BUILD in it; each of those tests then reports its own
# result from BUILD/lab/results (target-test.sh). Where this machine runs them itself, or inside
# the guest, there is nothing to do. LUMTRAX_LAB_CTEST_ARGS narrows what the guest runs (ctest
# arguments, e.g. "-R e2e_gun"). Under emulation a test's timing can slip when this machine is
# busy, so a failed test runs up to twice more (LUMTRAX_LAB_TRIES, default 3) before it counts as failed;
# its output shows every try.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: suite.sh BUILD}" && pwd)
results=$build/lab/results

if [ "${LUMTRAX_LAB_INSIDE:-0}" = 1 ]; then exit 0; fi
mode=${LUMTRAX_LAB_MODE:-$(bash "$here/probe.sh")}
if [ "$mode" = native ]; then
    echo "lab: not needed, this machine runs the Wine tests itself"
    exit 0
fi
echo "lab: $(bash "$here/probe.sh" --say)"
rm -rf "$results"
mkdir -p "$results"
# Word splitting is the interface here: the variable holds ctest arguments.
# shellcheck disable=SC2086
bash "$here/run.sh" --quiet "$build" suite \
    bash -c 'exec ctest --test-dir "$1" -L "wine|e2e" --output-on-failure -j "$(nproc)" \
                 --repeat until-pass:"$2" "${@:3}"' \
    ctest "$build" "${LUMTRAX_LAB_TRIES:-3}" ${LUMTRAX_LAB_CTEST_ARGS:-} 2>"$build/lab/suite.err"
rc=$?
cat "$build/lab/suite.err"
case $rc in
    3)
        tail -n1 "$build/lab/suite.err" >"$results/unavailable"
        echo "lab: the guest cannot be had here, so the Wine tests are skipped: $(cat "$results/unavailable")"
        exit 0
        ;;
    124 | 125) exit 1 ;;
esac
echo "lab: ctest in the guest ended with $rc; the end of its output:"
tail -n 30 "$build/lab/suite.sh.out" | sed 's/^/    /'
exit 0
