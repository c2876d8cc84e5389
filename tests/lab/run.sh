#!/usr/bin/env bash
# Runs COMMAND in the lab's guest (a Debian machine under emulation whose kernel runs 32-bit
# programs, with Wine, Xvfb and xdotool), for the target build BUILD, which must lie inside the
# source tree: the guest sees the tree at the same path. Builds the guest image first if this
# machine has none, showing its steps. The command's output is shown as it comes (--quiet: only
# kept, in BUILD/lab/NAME.sh.out, and the image's steps in BUILD/lab/image.log); exits with the
# command's code, 3 when the guest cannot be had here (the reason on stderr), 124 when the guest
# ran past LUMTRAX_LAB_SECONDS (default 3000). INT, TERM or HUP end the guest too.
#     run.sh [--quiet] BUILD NAME COMMAND...
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/children.sh
source "$here/../../scripts/children.sh"
source_dir=$(cd "$here/../.." && pwd)
quiet=0
if [ "${1:-}" = --quiet ]; then quiet=1; shift; fi
build=$(cd "${1:?usage: run.sh [--quiet] BUILD NAME COMMAND...}" && pwd)
name=${2:?NAME}
shift 2
lab=$build/lab
mkdir -p "$lab"
if ! bash "$here/probe.sh" --share-problem "$build" >&2; then exit 3; fi

started=$SECONDS
if [ "$quiet" = 1 ]; then
    run_child bash "$here/image.sh" >"$lab/image.dir" 2>"$lab/image.log"
else
    run_child bash "$here/image.sh" >"$lab/image.dir" 2> >(tee "$lab/image.log" >&2)
fi || { tail -n1 "$lab/image.log" >&2; exit 3; }
image=$(cat "$lab/image.dir")
[ $((SECONDS - started)) -gt 5 ] && echo "lab: guest image ready after $((SECONDS - started)) s" >&2
# Held shared while the guest runs: the image is not removed under it.
exec 7<"$image.lock"
flock -s 7

job=$lab/$name.sh
{
    echo "# Made by tests/lab/run.sh: what the guest runs."
    printf 'exec bash %q %q' "$here/guest-run.sh" "$build"
    printf ' %q' "$@"
    echo
} >"$job"
rm -f "$job.out"
: >"$job.out"
if [ "$quiet" = 0 ]; then
    spawn follow tail -n +1 -F "$job.out" 2>/dev/null
fi
started=$SECONDS
run_child bash "$here/boot.sh" "$image" "$source_dir" "$job" "${LUMTRAX_LAB_SECONDS:-3000}"
rc=$?
if [ "$quiet" = 0 ]; then
    run_child sleep 0.5
    kill "${_child_pids[follow]}" 2>/dev/null
    reap follow
fi
echo "lab: the guest ran for $((SECONDS - started)) s" >&2
exit "$rc"
