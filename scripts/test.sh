#!/usr/bin/env bash
# Builds everything and runs every test: host unit tests (sanitizers), the same tests as 32-bit
# Windows programs under Wine, and the end-to-end tests under Wine + Xvfb, each of these under every
# Wine platform (tests/lab/platforms.sh: Wine 8.0 and Wine 10.0). Installs what is missing. A
# platform runs here where this machine runs 32-bit programs and its Wine is that platform's, else
# in the lab's emulated guest of that platform (tests/lab); the guests run side by side, and their
# tries are shown as they end. Arguments go to ctest (e.g. -L host, -L wine, -L e2e, -L wine10,
# -R NAME); the guests then run the same selection. It ends with the list of tests that passed in
# a guest only when tried again, then ctest's summary.
# LUMTRAX_LAB_ALLOW_SKIP=1: where the guest cannot be had, skip the Wine tests instead of failing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/children.sh
source tests/lab/platforms.sh
LUMTRAX_LAB_MODE=$(bash tests/lab/probe.sh)
export LUMTRAX_LAB_MODE
bash tests/lab/probe.sh --say
lock_checkout "$root"
run_child bash scripts/install-deps.sh
guest_platforms=()
for platform in "${lab_platforms[@]}"; do
    [ "$(platform_where "$platform")" = native ] || guest_platforms+=("$platform")
done
echo "Wine platforms: ${lab_platforms[*]}; in the lab's guests: ${guest_platforms[*]:-none}"
if [ ${#guest_platforms[@]} -gt 0 ]; then
    mkdir -p build/win32
    bash tests/lab/probe.sh --share-problem build/win32 || true
fi
jobs=$(nproc)

configure_target() {
    cmake -S . -B build/win32 -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
          -DMORVANE_HOST_BUILD_DIR="$root/build/host" >/dev/null
}
test_names() { ctest --test-dir build/win32 -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p' | sort; }

# A guest image takes minutes to build the first time on a machine: build each while the code
# compiles and the host tests run, if the tests asked for need it. The ctest entry "lab.PLATFORM"
# waits for it (image.sh takes a lock). Their steps show as they happen.
configure_target
for platform in "${guest_platforms[@]}"; do
    if [ -n "$(comm -12 <(test_names "$@") <(test_names -L "^$platform\$"))" ]; then
        spawn "image.$platform" bash tests/lab/image.sh "$platform" >/dev/null
    fi
done

run_child cmake -S . -B build/host -G Ninja >/dev/null
run_child cmake --build build/host -j "$jobs"
# Again: the target build's list of tests takes in the host build's unit tests, now built.
configure_target
run_child cmake --build build/win32 -j "$jobs"
# The fuzz targets over their stored inputs and the thread stress tests: builds of their own. The
# main ctest runs last, so that its summary closes the output; a failure here still fails the run.
host_checks=0
run_child bash scripts/test-host-checks.sh -j "$jobs" "$@" || host_checks=$?

# Each try in a guest, shown as it ends, from the lab runs' progress files.
results=build/win32/lab/results
for platform in "${guest_platforms[@]}"; do rm -f "$results/$platform/current"; done
follow_lab() {
    local platform=$1 shown=0 run= now lines progress
    while :; do
        now=$(cat "$results/$platform/current" 2>/dev/null || true)
        [ "$now" = "$run" ] || { run=$now; shown=0; }
        progress=$results/$platform/$run/progress
        lines=$( [ -n "$run" ] && wc -l 2>/dev/null <"$progress" || echo 0)
        if [ "$lines" -gt "$shown" ]; then
            sed -n "$((shown + 1)),${lines}p" "$progress" | sed "s/^/lab $platform: /"
            shown=$lines
        fi
        sleep 2
    done
}
for platform in "${guest_platforms[@]}"; do
    spawn "follow.$platform" bash -c "$(declare -f follow_lab); results=$results; follow_lab $platform"
done
ctest_rc=0
LUMTRAX_LAB_CTEST_ARGS="$*" run_child bash -c 'set -o pipefail; ctest --test-dir build/win32 --output-on-failure -j "$1" "${@:2}" 2>&1 |
                                               tee build/ctest.log' ctest "$jobs" "$@" || ctest_rc=$?
if [ ${#guest_platforms[@]} -gt 0 ]; then
    run_child sleep 2.5
    for platform in "${guest_platforms[@]}"; do
        kill "${_child_pids[follow.$platform]}"
        reap "follow.$platform" || true
        [ -z "${_child_pids[image.$platform]:-}" ] || reap "image.$platform" || true
    done
fi

# What ran only on a retry, then ctest's summary again, so it stays the last thing printed.
echo
for platform in "${guest_platforms[@]}"; do bash tests/lab/retries.sh build/win32 "$platform"; done
sed -n '/% tests passed, /,$p' build/ctest.log
[ "$ctest_rc" = 0 ] || exit "$ctest_rc"
exit "$host_checks"
