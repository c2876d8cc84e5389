#!/usr/bin/env bash
# Runs COMMAND in the lab's guest (a Debian machine under emulation whose kernel runs 32-bit
# programs, with Wine, Xvfb and xdotool), for the target build BUILD, which must lie inside the
# source tree: the guest sees the tree at the same path. Builds the guest image first if this
# machine has none. The command's output is shown as it comes (--quiet: only kept, in
# BUILD/lab/NAME.sh.out); exits with the command's code, 3 when the guest cannot be had here
# (the reason on stderr), 124 when the guest ran past LUMTRAX_LAB_SECONDS (default 3000).
#     run.sh [--quiet] BUILD NAME COMMAND...
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
quiet=0
if [ "${1:-}" = --quiet ]; then quiet=1; shift; fi
build=$(cd "${1:?usage: run.sh [--quiet] BUILD NAME COMMAND...}" && pwd)
name=${2:?NAME}
shift 2
lab=$build/lab
mkdir -p "$lab"
case $build/ in
    "$source_dir"/*) ;;
    *) echo "the build folder $build is not inside the source tree $source_dir, which the guest shares" >&2
       exit 3 ;;
esac
started=$SECONDS
image=$(bash "$here/image.sh" 2>"$lab/image.log") || { tail -n1 "$lab/image.log" >&2; exit 3; }
[ $((SECONDS - started)) -gt 5 ] && echo "lab: guest image built in $((SECONDS - started)) s" >&2

job=$lab/$name.sh
{
    echo "# Made by tests/lab/run.sh: what the guest runs."
    printf 'exec bash %q %q' "$here/guest-run.sh" "$build"
    printf ' %q' "$@"
    echo
} >"$job"
rm -f "$job.out"
: >"$job.out"
tail_pid=
if [ "$quiet" = 0 ]; then
    tail -n +1 -f "$job.out" &
    tail_pid=$!
fi
started=$SECONDS
bash "$here/boot.sh" "$image" "$source_dir" "$job" "${LUMTRAX_LAB_SECONDS:-3000}"
rc=$?
if [ -n "$tail_pid" ]; then
    sleep 0.5
    kill "$tail_pid" 2>/dev/null
    wait "$tail_pid" 2>/dev/null
fi
echo "lab: the guest ran for $((SECONDS - started)) s" >&2
exit "$rc"
