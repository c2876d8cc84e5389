# shellcheck shell=bash
# What a lab run killed outright (SIGKILL, out of memory) leaves behind, found and undone by the
# next run: a guest still running, and mounts inside an image being built. Sourced.

# end_left_guest PIDFILE: ends the emulator whose id PIDFILE holds, if that process is still the
# lab's guest for the same job (its command line names the pid file's job); waits until it is gone.
# An id can be given out again while the guest takes its time over TERM: it gets KILL only while
# it is still the very process that was checked (same start time and command line).
end_left_guest() {
    local pidfile=$1 pid job cmdline checked
    [ -f "$pidfile" ] || return 0
    pid=$(cat "$pidfile" 2>/dev/null)
    job=${pidfile%.qemu.pid}
    rm -f "$pidfile"
    [[ $pid =~ ^[0-9]+$ ]] || return 0
    checked=$(_process_identity "$pid") || return 0
    cmdline=${checked#* }
    [[ $cmdline == *qemu-system*" lab.job=$job "* ]] || return 0
    echo "lab: ending a guest that an earlier run left running (pid $pid, job $job)" >&2
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 1 20); do
        [ "$(_process_identity "$pid")" = "$checked" ] || return 0
        sleep 0.5
    done
    [ "$(_process_identity "$pid")" = "$checked" ] || return 0
    kill -KILL "$pid" 2>/dev/null
    while [ "$(_process_identity "$pid")" = "$checked" ]; do sleep 0.2; done
}

# _process_identity PID: the process's start time (clock ticks since boot) and its command line,
# one line; fails when there is no such process. A process that has ended but is not yet reaped
# has no command line, so it no longer matches what it was.
_process_identity() {
    local stat fields cmdline
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    cmdline=$(tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null) || return 1
    # The name in parentheses may hold spaces: count the fields after it (start time is the 22nd).
    read -r -a fields <<<"${stat##*) }"
    echo "${fields[19]} $cmdline"
}

# mounts_under DIR: the mount points at or below DIR, deepest first. DIR may be relative or lead
# through symbolic links: mountinfo names each mount by its canonical path.
mounts_under() {
    local dir
    dir=$(realpath -m -- "$1") || return 1
    awk -v dir="$dir" '{
            # mountinfo escapes white space and backslashes as octal.
            path = $5
            while (match(path, /\\[0-7][0-7][0-7]/)) {
                code = substr(path, RSTART + 1, 3)
                ch = sprintf("%c", (substr(code, 1, 1) * 64) + (substr(code, 2, 1) * 8) + substr(code, 3, 1))
                path = substr(path, 1, RSTART - 1) ch substr(path, RSTART + 4)
            }
            if (path == dir || index(path, dir "/") == 1) print length(path) "\t" path
        }' /proc/self/mountinfo | sort -rn | cut -f2-
}

# unmount_under DIR: unmounts everything mounted at or below DIR; fails, naming what stays mounted,
# when something cannot be unmounted.
unmount_under() {
    local dir=$1 mount left
    while IFS= read -r mount; do
        echo "lab: unmounting $mount, left mounted by an image build that did not finish" >&2
        umount "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null
    done < <(mounts_under "$dir")
    left=$(mounts_under "$dir")
    if [ -n "$left" ]; then
        echo "lab: cannot unmount $left" >&2
        return 1
    fi
}

# remove_tree DIR: removes DIR once nothing is mounted below it, never crossing into another file
# system (a mount that appeared meanwhile is left alone, and so is the folder holding it). A bind
# mount of the same file system is no other file system to rm: what is mounted is found by the
# canonical path, and rm is given that same path. DIR as a symbolic link: only the link goes.
remove_tree() {
    local dir=$1
    if [ -L "$dir" ]; then rm -f -- "$dir"; return; fi
    [ -e "$dir" ] || return 0
    dir=$(realpath -e -- "$dir") || return 1
    unmount_under "$dir" || return 1
    rm -rf --one-file-system -- "$dir"
}
