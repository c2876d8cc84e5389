#!/usr/bin/env bash
# Boots the lab's guest from IMAGE_DIR and runs one job in it: SHARE (a host folder) is mounted
# in the guest at the same path, JOB (a script inside SHARE) runs there, and its output and exit
# code are left beside it as JOB.out and JOB.rc. Exits with the job's code; 124 when the guest
# ran past SECONDS, 125 when it ended without a result. The guest's disk is thrown away after the
# run unless --persistent (used once, to set the image up).
#     boot.sh [--persistent] IMAGE_DIR SHARE JOB SECONDS
# LAB_CPUS and LAB_MEMORY_MB size the guest (default 1 CPU, 3072 MB).
set -uo pipefail
snapshot=-snapshot
if [ "${1:-}" = --persistent ]; then snapshot=; shift; fi
image=${1:?IMAGE_DIR} share=${2:?SHARE} job=${3:?JOB} secs=${4:?SECONDS}
share=$(cd "$share" && pwd)
case $job in /*) ;; *) job=$share/$job ;; esac
case "$share$job" in *[[:space:]]*)
    echo "boot.sh: the guest cannot take a path with white space: $share" >&2; exit 2 ;;
esac
rm -f "$job.out" "$job.rc"
console=$job.console
# -cpu max,-smap: with SMAP on, QEMU's software emulation oopses the guest on a 32-bit iret.
timeout -k 10 "$secs" qemu-system-x86_64 -accel tcg,thread=multi,tb-size=1024 \
    -cpu max,-smap -smp "${LAB_CPUS:-1}" -m "${LAB_MEMORY_MB:-3072}" \
    -nographic -no-reboot -nic none $snapshot \
    -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
    -append "console=ttyS0 root=/dev/vda rw init=/sbin/lab-init panic=-1 quiet lab.share=$share lab.job=$job" \
    -drive "file=$image/root.img,format=raw,if=virtio,cache=unsafe" \
    -virtfs "local,path=$share,mount_tag=host,security_model=none,id=host" \
    </dev/null >"$console" 2>&1
rc=$?
if [ "$rc" = 124 ] || [ "$rc" = 137 ]; then
    echo "boot.sh: the guest ran past $secs s; its console: $console" >&2
    exit 124
fi
if [ ! -f "$job.rc" ]; then
    echo "boot.sh: the guest ended (qemu $rc) without a result; its console: $console" >&2
    tail -n 20 "$console" >&2
    exit 125
fi
exit "$(cat "$job.rc")"
