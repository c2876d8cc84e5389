# shellcheck shell=bash
# One control group per try of a test inside the lab's guest, so that a try that fails, times out
# or is killed ends every process it started: the daemonised wineserver of its prefix, its
# programs, its X display. A process group cannot do that (wineserver leaves it); a control group
# follows every fork. Sourced by target-test.sh; the guest is a machine of the lab's own, where we
# are root.
#     try_group_begin NAME    kills what an earlier try of NAME left, makes its group; prints the
#                             group's folder (nothing where control groups cannot be had)
#     try_group_enter DIR     moves the calling process into the group
#     try_group_end DIR       kills every process in the group, waits until it is empty, removes it

try_group_root() {
    local root=/sys/fs/cgroup
    # No program started where the group's folder is there already (each one costs under emulation).
    if [ ! -d "$root/lab-tries" ]; then
        if [ ! -f "$root/cgroup.controllers" ]; then
            mount -t cgroup2 cgroup2 "$root" 2>/dev/null || return 1
        fi
        mkdir -p "$root/lab-tries" 2>/dev/null || return 1
    fi
    echo "$root/lab-tries"
}

try_group_end() {
    local dir=$1 i procs
    [ -n "$dir" ] && [ -d "$dir" ] || return 0
    # cgroup.kill (Linux 5.14) ends the whole group at once; reading the member list and killing
    # each is the fallback, repeated while forks race it.
    for ((i = 0; i < 100; i++)); do
        procs=
        { procs=$(<"$dir/cgroup.procs"); } 2>/dev/null
        [ -z "$procs" ] && break
        if [ -e "$dir/cgroup.kill" ]; then
            echo 1 >"$dir/cgroup.kill" 2>/dev/null
        else
            xargs -r kill -KILL <"$dir/cgroup.procs" 2>/dev/null
        fi
        sleep 0.1
    done
    rmdir "$dir" 2>/dev/null
    [ ! -d "$dir" ]
}

try_group_begin() {
    local root dir
    root=$(try_group_root) || return 0
    dir=$root/$1
    try_group_end "$dir" || echo "lab: processes of an earlier try of $1 would not end" >&2
    mkdir "$dir" 2>/dev/null && echo "$dir"
}

try_group_enter() { [ -z "$1" ] || echo "${2:-$BASHPID}" >"$1/cgroup.procs"; }
