#!/usr/bin/env bash
# Runs COMMAND below the lab's guests: in a session of its own whose scheduling group is at nice
# 19, and at nice 19 itself. Where the kernel groups processes by session (autogroups, on by
# default), nice ranks a process only against its own session, and every child that
# scripts/children.sh spawns is a session of its own: a compile at nice 19 still took a third of
# the two processors, and each guest's tests ran three to four times slower beside it (measured).
# The session is COMMAND's alone: lowered with it, the other host tests of the caller's session
# (the main ctest's) got too little of the processors to end within their limits.
#     low-priority.sh COMMAND...
set -uo pipefail
source "$(dirname "$0")/children.sh"
spawn low bash -c 'echo 19 >/proc/self/autogroup 2>/dev/null; exec nice -n 19 "$@"' low-priority "$@"
rc=0
reap low || rc=$?
exit "$rc"
