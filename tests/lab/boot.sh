#!/usr/bin/env bash
# Boots the lab's guest from IMAGE_DIR and runs one job in it: SHARE (a host folder) is mounted
# in the guest at the same path, JOB (a script inside SHARE) runs there, and its output and exit
# code are left beside it as JOB.out and JOB.rc. Exits with the job's code; 124 when the guest
# ran past SECONDS, 125 when it ended without a result. The guest's disk is thrown away after the
# run unless --persistent (used once, to set the image up).
#     boot.sh [--persistent] IMAGE_DIR SHARE JOB SECONDS
# LAB_CPUS and LAB_MEMORY_MB size the guest (default 1 CPU, 3072 MB). The emulator's id is kept in
# JOB.qemu.pid while it runs: a guest that an earlier run left behind (its runner killed outright)
# is ended before this one starts, so it cannot write into this run's results. INT, TERM or HUP
# end the guest before this script ends.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/children.sh
source "$here/../../scripts/children.sh"
# shellcheck source=leftovers.sh
source "$here/leftovers.sh"
snapshot=-snapshot
if [ "${1:-}" = --persistent ]; then snapshot=; shift; fi
image=${1:?IMAGE_DIR} share=${2:?SHARE} job=${3:?JOB} secs=${4:?SECONDS}
share=$(cd "$share" && pwd)
case $job in /*) ;; *) job=$share/$job ;; esac
case "$share$job" in *[[:space:]]*)
    echo "boot.sh: the guest cannot take a path with white space: $share" >&2; exit 2 ;;
esac
end_left_guest "$job.qemu.pid"
rm -f "$job.out" "$job.rc"
console=$job.console
# -cpu max,-smap: with SMAP on, QEMU's software emulation oopses the guest on a 32-bit iret.
# clocksource=hpet: the guest's TSC is this machine's raw one, which jumps when this machine is
# itself a virtual machine that is paused and resumed (both guests once jumped 5 hours: ctest took
# the running tests for timed out and killed them); the emulated HPET follows this machine's
# monotonic clock. Measured: no slower than the TSC for the tests.
# The emulator gets none of the lock files' descriptors that the callers hold (6 to 9): a guest
# left running must not keep a checkout or an image locked.
spawn qemu qemu-system-x86_64 -accel tcg,thread=multi,tb-size=1024 \
    -cpu max,-smap -smp "${LAB_CPUS:-1}" -m "${LAB_MEMORY_MB:-3072}" \
    -nographic -no-reboot -nic none $snapshot -name "lumtrax-lab" \
    -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
    -append "console=ttyS0 clocksource=hpet root=/dev/vda rw init=/sbin/lab-init panic=-1 quiet lab.share=$share lab.job=$job" \
    -drive "file=$image/root.img,format=raw,if=virtio,cache=unsafe" \
    -virtfs "local,path=$share,mount_tag=host,security_model=none,id=host" \
    </dev/null >"$console" 2>&1 6>&- 7>&- 8>&- 9>&-
qemu_pid=${_child_pids[qemu]}
echo "$qemu_pid" >"$job.qemu.pid"
at_exit 'rm -f "$job.qemu.pid"'

# The time limit: TERM once it is reached, KILL ten seconds later.
timed_out=0
deadline=$((SECONDS + secs))
while kill -0 "$qemu_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    run_child sleep 1
done
if kill -0 "$qemu_pid" 2>/dev/null; then
    timed_out=1
    kill -TERM "$qemu_pid"
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        kill -0 "$qemu_pid" 2>/dev/null || break
        run_child sleep 1
    done
    kill -KILL "$qemu_pid" 2>/dev/null
fi
reap qemu
rc=$?
if [ "$timed_out" = 1 ]; then
    echo "boot.sh: the guest ran past $secs s; its console: $console" >&2
    exit 124
fi
if [ ! -f "$job.rc" ]; then
    echo "boot.sh: the guest ended (qemu $rc) without a result; its console: $console" >&2
    tail -n 20 "$console" >&2
    exit 125
fi
exit "$(cat "$job.rc")"
