#!/usr/bin/env bash
# The ctest entry "lab.PLATFORM", one per Wine platform (tests/lab/platforms.sh): unless this
# machine runs that platform's Wine itself, boots the platform's guest once and runs every Wine and
# end-to-end test of BUILD for that platform in it; each of those tests then reports its own
# result from this run's folder under BUILD/lab/results/PLATFORM (target-test.sh), and a line per
# try goes to that folder's "progress" as each ends. Where this machine runs the platform's Wine,
# or inside the guest, there is nothing to do.
#     suite.sh BUILD PLATFORM LUMTRAX_LAB_CTEST_ARGS narrows what the guest runs (ctest
# arguments, e.g. "-R e2e_gun"). Under emulation a test's timing can slip when this machine is
# busy, so a failed test runs up to twice more (LUMTRAX_LAB_TRIES, default 3) before it counts as
# failed; its output shows every try, and the test command lists every test that needed one.
# When the guest cannot be had, this entry fails with the reason, unless LUMTRAX_LAB_ALLOW_SKIP=1
# asks to go on without the target: then the Wine tests are skipped, each naming the reason.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/children.sh
source "$here/../../scripts/children.sh"
# shellcheck source=platforms.sh
source "$here/platforms.sh"
build=$(cd "${1:?usage: suite.sh BUILD PLATFORM}" && pwd)
platform=${2:?usage: suite.sh BUILD PLATFORM}
results=$build/lab/results/$platform

if [ "${LUMTRAX_LAB_INSIDE:-0}" = 1 ]; then exit 0; fi
LUMTRAX_LAB_MODE=${LUMTRAX_LAB_MODE:-$(bash "$here/probe.sh")}
if [ "$(platform_where "$platform")" = native ]; then
    echo "lab: not needed for $platform, this machine runs its Wine ($(wine --version)) itself"
    exit 0
fi
echo "lab: $platform in its guest; $(bash "$here/probe.sh" --say)"
# A run of its own folder: whatever an earlier run's guest wrote is never read as this run's.
run_id=$(date +%Y%m%d-%H%M%S)-$$
mkdir -p "$results"
find "$results" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
dir=$results/$run_id
mkdir "$dir"
echo "$run_id" >"$results/current"
tries=${LUMTRAX_LAB_TRIES:-3}
err=$build/lab/suite-$platform.err
# Word splitting is the interface here: the variable holds ctest arguments.
# shellcheck disable=SC2086
run_child bash "$here/run.sh" --quiet --platform "$platform" "$build" "suite-$platform" \
    env LUMTRAX_LAB_RESULTS="$dir" LUMTRAX_LAB_TRIES="$tries" \
    bash -c 'exec ctest --test-dir "$1" -L "^$2\$" --output-on-failure -j "$(nproc)" \
                 --repeat until-pass:"$3" "${@:4}"' \
    ctest "$build" "$platform" "$tries" ${LUMTRAX_LAB_CTEST_ARGS:-} 2>"$err"
rc=$?
cat "$err"
if [ -s "$dir/progress" ]; then
    echo "lab: each try in the guest, as it ended:"
    sed 's/^/    /' "$dir/progress"
fi
case $rc in
    3)
        tail -n1 "$err" >"$dir/unavailable"
        if [ "${LUMTRAX_LAB_ALLOW_SKIP:-0}" = 1 ]; then
            touch "$dir/skip-allowed"
            echo "lab: the $platform guest cannot be had here, so its Wine tests are skipped" \
                 "(LUMTRAX_LAB_ALLOW_SKIP=1): $(cat "$dir/unavailable")"
            exit 0
        fi
        echo "lab: the $platform guest cannot be had here, so nothing of the target would be tested on $platform:" \
             "$(cat "$dir/unavailable")"
        echo "lab: mend that, or set LUMTRAX_LAB_ALLOW_SKIP=1 to run without the Wine tests"
        exit 1
        ;;
    124 | 125)
        # What the guest proved before it stopped stands: each test that ended reports its own
        # result; each that did not says it was not run, and why (target-test.sh).
        if [ "$rc" = 124 ]; then
            echo "ran past its limit of ${LUMTRAX_LAB_SECONDS:-4200} s" >"$dir/stopped"
        else
            echo "stopped without a result (its console: $build/lab/suite-$platform.sh.console)" >"$dir/stopped"
        fi
        echo "lab: the $platform guest $(cat "$dir/stopped"); the tests it finished report their results," \
             "the others report that they did not run"
        tail -n 30 "$build/lab/suite-$platform.sh.out" | sed 's/^/    /'
        exit 0
        ;;
esac
echo "lab: ctest in the $platform guest ended with $rc; the end of its output:"
tail -n 30 "$build/lab/suite-$platform.sh.out" | sed 's/^/    /'
exit 0
