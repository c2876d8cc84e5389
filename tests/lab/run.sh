#!/usr/bin/env bash
# Runs COMMAND in the lab's guest of one Wine platform (a Debian machine under emulation whose
# kernel runs 32-bit programs, with that release's Wine, Xvfb and xdotool; tests/lab/platforms.sh;
# default LUMTRAX_LAB_PLATFORM, else the newest), for the target build BUILD, which must lie inside
# the source tree: the guest sees the tree at the same path. COMMAND finds the platform's name in
# LUMTRAX_PLATFORM. Builds the guest image first if this
# machine has none, showing its steps. The command's output is shown as it comes (--quiet: only
# kept, in BUILD/lab/NAME.sh.out, and the image's steps in BUILD/lab/NAME.image.log); exits with the
# command's code, 3 when the guest cannot be had here (the reason on stderr), 124 when the guest
# ran past LUMTRAX_LAB_SECONDS (default 4200). INT, TERM or HUP end the guest too.
#     run.sh [--quiet] [--platform PLATFORM] BUILD NAME COMMAND...
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/children.sh
source "$here/../../scripts/children.sh"
# shellcheck source=platforms.sh
source "$here/platforms.sh"
source_dir=$(cd "$here/../.." && pwd)
quiet=0
platform=${LUMTRAX_LAB_PLATFORM:-$lab_default_platform}
while :; do
    case ${1:-} in
        --quiet) quiet=1; shift ;;
        --platform) platform=${2:?PLATFORM}; shift 2 ;;
        *) break ;;
    esac
done
platform_suite "$platform" >/dev/null || exit 2
build=$(cd "${1:?usage: run.sh [--quiet] [--platform PLATFORM] BUILD NAME COMMAND...}" && pwd)
name=${2:?NAME}
shift 2
lab=$build/lab
mkdir -p "$lab"
if ! bash "$here/probe.sh" --share-problem "$build" >&2; then exit 3; fi

started=$SECONDS
if [ "$quiet" = 1 ]; then
    run_child bash "$here/image.sh" "$platform" >"$lab/$name.image" 2>"$lab/$name.image.log"
else
    run_child bash "$here/image.sh" "$platform" >"$lab/$name.image" 2> >(tee "$lab/$name.image.log" >&2)
fi || { tail -n1 "$lab/$name.image.log" >&2; exit 3; }
image=$(cat "$lab/$name.image")
[ $((SECONDS - started)) -gt 5 ] && echo "lab: guest image ready after $((SECONDS - started)) s" >&2
# Held shared while the guest runs: the image is not removed under it. Made if missing (an image
# folder copied from another machine's cache has none).
exec 7>>"$image.lock"
flock -s 7

job=$lab/$name.sh
{
    echo "# Made by tests/lab/run.sh: what the guest runs."
    printf 'export LUMTRAX_PLATFORM=%q\n' "$platform"
    printf 'exec bash %q %q' "$here/guest-run.sh" "$build"
    printf ' %q' "$@"
    echo
} >"$job"
rm -f "$job.out"
: >"$job.out"
if [ "$quiet" = 0 ]; then
    # No copy of the image's lock: a follower left behind must not keep the image.
    spawn follow tail -n +1 -F "$job.out" 2>/dev/null 7<&-
fi
started=$SECONDS
run_child bash "$here/boot.sh" "$image" "$source_dir" "$job" "${LUMTRAX_LAB_SECONDS:-4200}"
rc=$?
if [ "$quiet" = 0 ]; then
    run_child sleep 0.5
    kill "${_child_pids[follow]}" 2>/dev/null
    reap follow
fi
echo "lab: the $platform guest ran for $((SECONDS - started)) s" >&2
exit "$rc"
