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
# The guests start as soon as the target (and the two host programs they use, the virtual gun and
# the log follower) is built. The rest of the host build and the extra host checks (tsan, bench)
# start before the target build, below everything else in priority, and take what the image
# builds, the target build and the guests leave of the processors; the host unit tests (the main
# ctest's entries host_build, then host_*) run beside the guests. Before the summary, a table says
# where the time went.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/children.sh
source tests/lab/platforms.sh
LUMTRAX_LAB_MODE=$(bash tests/lab/probe.sh)
export LUMTRAX_LAB_MODE
bash tests/lab/probe.sh --say
lock_checkout "$root"
# Each phase's seconds, and when it ended (seconds since the start): phases overlap.
times=build/times.tsv
: >"$times"
export LUMTRAX_RUN_STARTED=$EPOCHSECONDS
phase() { # NAME COMMAND...
    local name=$1 started=$EPOCHSECONDS rc=0
    shift
    "$@" || rc=$?
    printf '%s\t%d\t%d\n' "$name" $((EPOCHSECONDS - started)) $((EPOCHSECONDS - LUMTRAX_RUN_STARTED)) >>"$times"
    return "$rc"
}
# background_phase CHILD NAME COMMAND...: a phase run as the spawned child CHILD (reap it).
background_phase() {
    local child=$1
    shift
    spawn "$child" bash -c "$(declare -f phase); times=$times; phase \"\$@\"" phase "$@"
}
phase installs run_child bash scripts/install-deps.sh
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

# A machine that has built this tree before (a clean clone, CI) compiles only what changed: the
# cache is keyed by paths relative to the checkout, so a clone in another folder finds it too.
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
configure_target() {
    cmake -S . -B build/win32 -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
          "${launcher[@]}" -DMORVANE_HOST_BUILD_DIR="$root/build/host" >/dev/null
}
test_names() { ctest --test-dir build/win32 -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p' | sort; }

# A guest image takes minutes to build the first time on a machine: build each while the code
# compiles and the host tests run, if the tests asked for need it. The ctest entry "lab.PLATFORM"
# waits for it (image.sh takes a lock). Their steps show as they happen.
configure_target
for platform in "${guest_platforms[@]}"; do
    if [ -n "$(comm -12 <(test_names "$@") <(test_names -L "^$platform\$"))" ]; then
        background_phase "image.$platform" "guest image $platform" \
            bash -c 'bash tests/lab/image.sh "$1" >/dev/null' image "$platform"
    fi
done

# The guests need the target and two host programs, the virtual gun and the log follower: those
# first. The rest of the host build and the extra host checks start now, below everything else,
# and take whatever the processors have to spare from here on: started after the target build, a
# host build from nothing still ran alone for five minutes after the guests. The host build that
# counts is the main ctest's entry "host_build", which waits for this one (scripts/build-host.sh);
# this one's output is in build/host-build.log. The thread stress tests and the benchmark are
# builds of their own; a failure there still fails the run.
run_child cmake -S . -B build/host -G Ninja "${launcher[@]}" >/dev/null
phase "virtual gun, log follower (host)" run_child cmake --build build/host -j "$jobs" --target virtual_gun log_follower
if [[ $'\n'$(test_names "$@")$'\n' == *$'\n'host_build$'\n'* ]]; then
    background_phase host-build "host build, started early" \
        bash -c 'bash scripts/build-host.sh build/host >build/host-build.log 2>&1'
fi
background_phase host-checks "host checks (tsan, bench)" \
    bash -c 'bash scripts/low-priority.sh bash scripts/test-host-checks.sh "$@" >build/host-checks.log 2>&1' \
    host-checks -j "$jobs" "$@"
phase "target build" run_child cmake --build build/win32 -j "$jobs"

# Each try in a guest, shown as it ends, from the lab runs' progress files.
results=build/win32/lab/results
for platform in "${guest_platforms[@]}"; do rm -f "$results/$platform/current"; done
follow_lab() {
    local platform=$1 shown=0 run= now lines progress
    # Ends with the test command, whatever way that ends.
    while kill -0 "$parent" 2>/dev/null; do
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
    spawn "follow.$platform" bash -c "$(declare -f follow_lab); results=$results parent=$$; follow_lab $platform"
done
# The main ctest starts the guests now, in the background; its output is shown once the host
# checks are done.
ctest_started=$EPOCHSECONDS
: >build/ctest.log
# Two slots more than cores: each guest's entry holds one while its emulator does the work.
LUMTRAX_LAB_CTEST_ARGS="$*" spawn ctest bash -c 'ctest --test-dir build/win32 --output-on-failure -j "$1" "${@:2}" \
                                                 >build/ctest.log 2>&1' ctest "$((jobs + 2))" "$@"
host_checks=0
reap host-checks || host_checks=$?
echo "The host checks (tsan, bench):"
cat build/host-checks.log
echo "The main ctest (started $((EPOCHSECONDS - ctest_started)) s ago):"
spawn ctest-output tail -n +1 -f --pid="${_child_pids[ctest]}" build/ctest.log
ctest_rc=0
reap ctest || ctest_rc=$?
printf '%s\t%d\t%d\n' "main ctest (guests included)" $((EPOCHSECONDS - ctest_started)) \
    $((EPOCHSECONDS - LUMTRAX_RUN_STARTED)) >>"$times"
[ -z "${_child_pids[host-build]:-}" ] || reap host-build || true
reap ctest-output || true
if [ ${#guest_platforms[@]} -gt 0 ]; then
    run_child sleep 2.5
    for platform in "${guest_platforms[@]}"; do
        kill "${_child_pids[follow.$platform]}"
        reap "follow.$platform" || true
        [ -z "${_child_pids[image.$platform]:-}" ] || reap "image.$platform" || true
    done
fi

# Where the time went, what ran only on a retry, then ctest's summary again, so it stays the
# last thing printed.
echo
bash scripts/time-table.sh build "${guest_platforms[@]}"
echo
for platform in "${guest_platforms[@]}"; do bash tests/lab/retries.sh build/win32 "$platform"; done
sed -n '/% tests passed, /,$p' build/ctest.log
[ "$ctest_rc" = 0 ] || exit "$ctest_rc"
exit "$host_checks"
