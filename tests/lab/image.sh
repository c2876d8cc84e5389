#!/usr/bin/env bash
# Makes sure the lab's guest image exists on this machine and prints its folder. The image lives
# outside any build tree (LUMTRAX_LAB_CACHE, default /var/cache/lumtrax-lab), keyed by the scripts
# that make it, so a machine builds it once and every checkout shares it. Concurrent callers wait
# for one build. Exits 3, with the reason on stderr, when the image cannot be had here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${LUMTRAX_LAB_CACHE:-/var/cache/lumtrax-lab}
key=$(cat "$here/build-image.sh" "$here/guest-init" "$here/guest-setup.sh" \
          "$here/../../scripts/make-wineprefix.sh" | sha256sum | cut -c1-16)
dir=$cache/guest-$key
unavailable() { echo "image.sh: $*" >&2; exit 3; }

if [ -f "$dir/.ready" ]; then echo "$dir"; exit 0; fi
mkdir -p "$cache" 2>/dev/null || unavailable "cannot make $cache"
for tool in qemu-system-x86_64 debootstrap mkfs.ext4; do
    command -v "$tool" >/dev/null || unavailable "$tool is not installed"
done
exec 9>"$cache/guest-$key.lock"
flock -w 3600 9 || unavailable "another build of the guest did not finish within an hour"
if [ -f "$dir/.ready" ]; then echo "$dir"; exit 0; fi
# The guest needs about 4 GB while it is built and 3.5 GB after.
free_kb=$(df -Pk "$cache" | awk 'NR == 2 { print $4 }')
[ "${free_kb:-0}" -ge $((6 * 1024 * 1024)) ] ||
    unavailable "less than 6 GB free under $cache"
# Earlier keys are images of older scripts: they would only fill the disk.
find "$cache" -maxdepth 1 -name 'guest-*' ! -name "guest-$key*" -exec rm -rf {} + 2>/dev/null || true
rm -rf "$dir"
if ! bash "$here/build-image.sh" "$dir" >&2; then
    unavailable "the guest image could not be built (see $dir/build.log)"
fi
echo "$dir"
