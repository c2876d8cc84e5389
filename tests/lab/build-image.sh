#!/usr/bin/env bash
# Builds the target lab's guest into DIR: a Debian amd64 machine of release SUITE (bookworm: Wine
# 8.0, trixie: Wine 10.0) whose kernel runs 32-bit programs, with Wine (32-bit prefix ready at
# /opt/lab/prefix), Xvfb, xdotool and ctest. DIR gets root.img (ext4), vmlinuz and initrd.img, and
# .ready when all of it is done.
# Runs on the host as root: debootstrap and a chroot; no part of it needs to run 32-bit code here.
set -euo pipefail
dir=${1:?usage: build-image.sh DIR SUITE}
suite=${2:?usage: build-image.sh DIR SUITE}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir"
rootfs=$dir/rootfs
log=$dir/build.log
: >"$log"
step() { printf '[lab] %s (%d s)\n' "$*" "$SECONDS" >&2; }

# shellcheck source=apt-sources.sh
source "$here/apt-sources.sh"
# The same mirror as the host's own package sources.
mirror=$(debian_mirror) || exit 1

cleanup_mounts() {
    for m in dev/pts dev sys proc; do
        mountpoint -q "$rootfs/$m" 2>/dev/null && umount -l "$rootfs/$m"
    done
    return 0
}
trap cleanup_mounts EXIT

step "guest root filesystem: debootstrap $suite from $mirror"
cleanup_mounts
rm -rf --one-file-system "$rootfs"
debootstrap --variant=minbase --arch=amd64 --include=kmod,udev,procps,iproute2 \
    "$suite" "$rootfs" "$mirror" >>"$log" 2>&1
echo force-unsafe-io >"$rootfs/etc/dpkg/dpkg.cfg.d/unsafe-io"
# Nobody reads documentation in the guest: left out, the packages unpack and the disk image is
# made in less time.
printf 'path-exclude=/usr/share/%s/*\n' doc man info locale >"$rootfs/etc/dpkg/dpkg.cfg.d/lab-nodoc"
# The guest boots from a virtio disk and shares a folder over 9p: an initramfs with just those
# modules takes seconds to make, where one with every module takes minutes.
mkdir -p "$rootfs/etc/initramfs-tools/conf.d" "$rootfs/etc/initramfs-tools/hooks"
echo MODULES=list >"$rootfs/etc/initramfs-tools/conf.d/lab"
cat >"$rootfs/etc/initramfs-tools/hooks/lab" <<'HOOK'
#!/bin/sh
[ "$1" = prereqs ] && exit 0
. /usr/share/initramfs-tools/hook-functions
manual_add_modules virtio_pci virtio_blk ext4
HOOK
chmod 755 "$rootfs/etc/initramfs-tools/hooks/lab"
mount --bind /proc "$rootfs/proc"
mount --bind /sys "$rootfs/sys"
mount --bind /dev "$rootfs/dev"
chroot "$rootfs" dpkg --add-architecture i386
chroot "$rootfs" apt-get update -q >>"$log" 2>&1

step "guest packages: Wine, Xvfb, xdotool, ctest"
# Only 32-bit Wine: the prefix is a 32-bit one, which Debian's wine runs with wine32 whether or
# not wine64 is there, and wine64 would add 700 MB that no test uses.
# The i386 packages' triggers cannot run where the host has no 32-bit support; the guest's first
# boot finishes them (dpkg --configure -a), so a failing install here is not yet a failure.
set +e
DEBIAN_FRONTEND=noninteractive chroot "$rootfs" apt-get install -y -q --no-install-recommends \
    linux-image-amd64 wine wine32:i386 wine64- fonts-wine xvfb xdotool x11-utils imagemagick \
    cmake python3 e2fsprogs file >>"$log" 2>&1
rc=$?
set -e
chroot "$rootfs" sh -c 'command -v wine && command -v Xvfb && command -v xdotool && command -v ctest &&
                        ls /boot/vmlinuz-* /boot/initrd.img-*' \
    >>"$log" 2>&1 || { step "guest packages missing (apt rc=$rc); see $log"; exit 1; }
cleanup_mounts
rm -f "$rootfs"/var/cache/apt/archives/*.deb
rm -rf "$rootfs"/var/lib/apt/lists/* "$rootfs"/var/cache/apt/*.bin

install -m 755 "$here/guest-init" "$rootfs/sbin/lab-init"
cp "$rootfs"/boot/vmlinuz-* "$dir/vmlinuz"
cp "$rootfs"/boot/initrd.img-* "$dir/initrd.img"

step "guest disk image"
rm -f "$dir/root.img"
mkfs.ext4 -q -F -L labroot -d "$rootfs" "$dir/root.img" 6G >>"$log" 2>&1
rm -rf --one-file-system "$rootfs"

step "first boot: finish the packages, make the Wine prefix"
share=$dir/setup-share
rm -rf "$share"
mkdir -p "$share"
cp "$here/guest-setup.sh" "$share/job.sh"
cp "$here/../../scripts/make-wineprefix.sh" "$share/"
first_boot=0
bash "$here/boot.sh" --persistent "$dir" "$share" job.sh 1200 >>"$log" 2>&1 || first_boot=$?
cat "$share/job.sh.out" >>"$log" 2>/dev/null
[ "$first_boot" = 0 ] || { step "first boot failed; see $log"; exit 1; }
grep -q '^lab-setup-done' "$share/job.sh.out" ||
    { step "first boot did not finish the set-up; see $share/job.sh.out"; exit 1; }
rm -rf "$share"
touch "$dir/.ready"
step "guest ready in $dir"
