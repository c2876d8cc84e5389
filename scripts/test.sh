#!/usr/bin/env bash
# Builds everything and runs every test: host unit tests (sanitizers), the same tests as 32-bit
# Windows programs under Wine, and the end-to-end tests under Wine + Xvfb. Installs what is missing.
# Wine runs here where this machine runs 32-bit programs, else in the lab's emulated guest
# (tests/lab), whose tries are shown as they end. Arguments go to ctest (e.g. -L host, -L wine,
# -L e2e, -R NAME); the guest then runs the same selection. It ends with the list of tests that
# passed in the guest only when tried again, then ctest's summary.
# LUMTRAX_LAB_ALLOW_SKIP=1: where the guest cannot be had, skip the Wine tests instead of failing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/children.sh
LUMTRAX_LAB_MODE=$(bash tests/lab/probe.sh)
export LUMTRAX_LAB_MODE
bash tests/lab/probe.sh --say
lock_checkout "$root"
if [ "$LUMTRAX_LAB_MODE" = guest ]; then
    mkdir -p build/win32
    bash tests/lab/probe.sh --share-problem build/win32 || true
fi
run_child bash scripts/install-deps.sh
jobs=$(nproc)

configure_target() {
    cmake -S . -B build/win32 -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
          -DMORVANE_HOST_BUILD_DIR="$root/build/host" >/dev/null
}
test_names() { ctest --test-dir build/win32 -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p' | sort; }

# The guest image takes minutes to build the first time on a machine: build it while the code
# compiles and the host tests run, if the tests asked for need it. The ctest entry "lab" waits for
# it (image.sh takes a lock). Its steps show as they happen.
configure_target
if [ "$LUMTRAX_LAB_MODE" = guest ] &&
   [ -n "$(comm -12 <(test_names "$@") <(test_names -L 'wine|e2e'))" ]; then
    spawn image bash tests/lab/image.sh >/dev/null
fi

run_child cmake -S . -B build/host -G Ninja >/dev/null
run_child cmake --build build/host -j "$jobs"
# Again: the target build's list of tests takes in the host build's unit tests, now built.
configure_target
run_child cmake --build build/win32 -j "$jobs"
# The fuzz targets over their stored inputs and the thread stress tests: builds of their own. The
# main ctest runs last, so that its summary closes the output; a failure here still fails the run.
host_checks=0
run_child bash scripts/test-host-checks.sh -j "$jobs" "$@" || host_checks=$?

# Each try in the guest, shown as it ends, from the lab run's progress file.
results=build/win32/lab/results
rm -f "$results/current"
follow_lab() {
    local shown=0 run= now lines
    while :; do
        now=$(cat "$results/current" 2>/dev/null || true)
        [ "$now" = "$run" ] || { run=$now; shown=0; }
        lines=$( [ -n "$run" ] && wc -l <"$results/$run/progress" 2>/dev/null || echo 0)
        if [ "$lines" -gt "$shown" ]; then
            sed -n "$((shown + 1)),${lines}p" "$results/$run/progress" | sed 's/^/lab: /'
            shown=$lines
        fi
        sleep 2
    done
}
[ "$LUMTRAX_LAB_MODE" = native ] || spawn follow bash -c "$(declare -f follow_lab); results=$results; follow_lab"
ctest_rc=0
LUMTRAX_LAB_CTEST_ARGS="$*" run_child bash -c 'set -o pipefail; ctest --test-dir build/win32 --output-on-failure -j "$1" "${@:2}" 2>&1 |
                                               tee build/ctest.log' ctest "$jobs" "$@" || ctest_rc=$?
if [ -n "${_child_pids[follow]:-}" ]; then
    run_child sleep 2.5
    kill "${_child_pids[follow]}"
    reap follow || true
fi
[ -z "${_child_pids[image]:-}" ] || reap image || true

# What ran only on a retry, then ctest's summary again, so it stays the last thing printed.
echo
bash tests/lab/retries.sh build/win32
sed -n '/% tests passed, /,$p' build/ctest.log
[ "$ctest_rc" = 0 ] || exit "$ctest_rc"
exit "$host_checks"
