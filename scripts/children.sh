# Long-running children that end with the script that started them. Sourced by the test and demo
# commands and by the lab's scripts:
#     spawn NAME COMMAND...   starts COMMAND in a process group of its own, in the background
#     reap NAME               waits for it to end; returns its exit code
#     run_child COMMAND...    spawn and reap in one
# INT, TERM and HUP reaching the script are passed on as TERM to every group still running, then the
# script ends as that signal would end it; on any exit the groups still running get TERM too. A
# group is signalled only while its leader is unreaped, so its id cannot have been given out again.
# A child of its own group gets no Ctrl-C from the terminal: this script passes it on instead.

#     at_exit COMMAND...      runs COMMAND when the script ends, by a signal too
declare -A _child_pids=()
_child_signal=
_child_at_exit=()

at_exit() { _child_at_exit+=("$*"); }

_end_children() {
    local name command
    for name in "${!_child_pids[@]}"; do
        kill -TERM -- "-${_child_pids[$name]}" 2>/dev/null
    done
    for command in "${_child_at_exit[@]}"; do eval "$command"; done
    _child_at_exit=()
}

_on_signal() {
    _child_signal=$1
    _end_children
    # Between children nothing waits to notice the signal: end now.
    [ ${#_child_pids[@]} -gt 0 ] || _die_of_signal
}
trap '_on_signal INT' INT
trap '_on_signal TERM' TERM
trap '_on_signal HUP' HUP
trap '_end_children' EXIT

spawn() {
    local name=$1
    shift
    # setsid execs in place here (a background child is no group leader), so $! is the group's id.
    # No child gets the checkout's lock (descriptor 6, lock_checkout): one that outlived this
    # script must not keep the checkout locked.
    setsid "$@" 6>&- &
    _child_pids[$name]=$!
}

reap() {
    local name=$1 rc
    _wait_for "${_child_pids[$name]:?"reap: no child named $1"}" || rc=$?
    unset "_child_pids[$name]"
    if [ -n "$_child_signal" ]; then
        for name in "${!_child_pids[@]}"; do _wait_for "${_child_pids[$name]}" || true; done
        _child_pids=()
        _die_of_signal
    fi
    return "${rc:-0}"
}

_wait_for() {
    local rc
    while :; do
        rc=0
        wait "$1" || rc=$?
        # A signal caught while waiting interrupts the wait, not the child: wait until it ends.
        kill -0 "$1" 2>/dev/null || return "$rc"
    done
}

_die_of_signal() {
    local sig=$_child_signal command
    for command in "${_child_at_exit[@]}"; do eval "$command"; done
    trap - "$sig" EXIT
    kill -"$sig" $$
    exit 1
}

_child_serial=0
run_child() {
    _child_serial=$((_child_serial + 1))
    spawn "run$_child_serial" "$@"
    reap "run$_child_serial"
}

# lock_checkout: one test or demo run at a time in this checkout, since they share build/. A second
# run says which run holds it and waits for it to end.
lock_checkout() {
    local lock=$1/build/.run.lock
    mkdir -p "$1/build"
    exec 6>>"$lock"
    if ! flock -n 6; then
        echo "Another test or demo run uses this checkout's build folders:" \
             "$(cat "$lock.holder" 2>/dev/null || echo 'holder unknown'); waiting for it to end."
        flock 6
    fi
    echo "pid $$ ($(tr '\0' ' ' </proc/$$/cmdline)), since $(date '+%F %T')" >"$lock.holder"
}
