#!/usr/bin/env bash
# Makes sure the lab's guest image of one Wine platform (tests/lab/platforms.sh) exists on this
# machine and prints its folder.
#     image.sh PLATFORM
# The image lives outside any build tree (LUMTRAX_LAB_CACHE, default /var/cache/lumtrax-lab), keyed
# by its platform and the scripts that make it, so a machine builds it once and every checkout
# shares it. Concurrent callers wait
# for one build, and say whose. Exits 3, with the reason on stderr, when the image cannot be had
# here. The build's steps go to stderr as they happen; INT, TERM or HUP end the build.
#
# Each image's folder guest-PLATFORM-KEY has a lock file beside it, guest-PLATFORM-KEY.lock: held exclusively while the image is
# built or removed, shared while a guest runs from it (run.sh). So an image is removed only when
# nothing builds or runs it, and never through a mount a killed build left behind.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/children.sh
source "$here/../../scripts/children.sh"
# shellcheck source=leftovers.sh
source "$here/leftovers.sh"
# shellcheck source=platforms.sh
source "$here/platforms.sh"
# shellcheck source=apt-sources.sh
source "$here/apt-sources.sh"
unavailable() { echo "image.sh: $*" >&2; exit 3; }
platform=${1:?usage: image.sh PLATFORM}
suite=$(platform_suite "$platform") || exit 2
cache=${LUMTRAX_LAB_CACHE:-/var/cache/lumtrax-lab}
key=$(cat "$here/build-image.sh" "$here/apt-sources.sh" "$here/guest-init" "$here/guest-setup.sh" \
          "$here/../../scripts/make-wineprefix.sh" | sha256sum | cut -c1-16)
# image_dir PLATFORM: where that platform's image of these scripts lives.
image_dir() { echo "$cache/guest-$1-$key"; }
dir=$(image_dir "$platform")

if [ -f "$dir/.ready" ]; then echo "$dir"; exit 0; fi
mkdir -p "$cache" 2>/dev/null || unavailable "cannot make $cache"
for tool in qemu-system-x86_64 debootstrap mkfs.ext4; do
    command -v "$tool" >/dev/null || unavailable "$tool is not installed"
done
# The build takes its packages from the mirror of this machine's own (build-image.sh).
no_mirror=$(debian_mirror 2>&1 >/dev/null) || unavailable "${no_mirror#lab: }"
exec 9>>"$dir.lock"
if ! flock -n 9; then
    echo "lab: waiting for the guest image that another run is building or using:" \
         "$(cat "$dir.holder" 2>/dev/null || echo 'holder unknown')" >&2
    flock -w 3600 9 || unavailable "another build of the guest did not finish within an hour"
fi
echo "pid $$ ($(tr '\0' ' ' </proc/$$/cmdline)), since $(date '+%F %T')" >"$dir.holder"
if [ -f "$dir/.ready" ]; then echo "$dir"; exit 0; fi

# A build killed outright leaves its first-boot guest running and its mounts in place: undo both
# before anything else is removed.
end_left_guest "$dir/setup-share/job.sh.qemu.pid"
unmount_under "$dir" || unavailable "a mount under $dir is still in use"

# The guest needs about 4 GB while it is built and 3.5 GB after.
free_kb=$(df -Pk "$cache" | awk 'NR == 2 { print $4 }')
[ "${free_kb:-0}" -ge $((6 * 1024 * 1024)) ] ||
    unavailable "less than 6 GB free under $cache"
# Images of older scripts would only fill the disk. Each goes only while its own lock can be had,
# so not while it is built or a guest runs from it.
current=" "
for p in "${lab_platforms[@]}"; do current+="$(image_dir "$p") "; done
for old in "$cache"/guest-*/; do
    old=${old%/}
    [ -d "$old" ] && [[ $current != *" $old "* ]] || continue
    exec 8>>"$old.lock"
    if flock -n 8; then
        end_left_guest "$old/setup-share/job.sh.qemu.pid"
        if remove_tree "$old"; then
            echo "lab: removed the guest image of older scripts, $old" >&2
            rm -f "$old.holder"
        fi
    fi
    exec 8>&-
done
remove_tree "$dir" || unavailable "cannot remove the unfinished image $dir"
echo "lab: building the $platform guest image ($suite) once for this machine (about 10 minutes;" \
     "details in $dir/build.log)" >&2
# The build keeps the lock while any part of it runs, but for its guest (boot.sh).
run_child bash "$here/build-image.sh" "$dir" "$suite" >&2 ||
    unavailable "the guest image could not be built (see $dir/build.log)"
echo "$dir"
