#!/usr/bin/env bash
# Runs COMMAND below the lab's guests: at nice 19, and with its session's scheduling group at nice
# 19 too. Where the kernel groups processes by session (autogroups, on by default), nice ranks a
# process only against its own session, and every child that scripts/children.sh spawns is a
# session of its own: a compile at nice 19 still took a third of the two processors, and each
# guest's tests ran three to four times slower beside it (measured).
#     low-priority.sh COMMAND...
echo 19 >/proc/self/autogroup 2>/dev/null || true
exec nice -n 19 "$@"
