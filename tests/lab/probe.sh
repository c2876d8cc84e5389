#!/usr/bin/env bash
# Says where this machine runs the Wine layer (the tests under Wine, the end-to-end tests, the
# demo): "native" when its kernel runs 32-bit programs, "guest" when it does not and the lab's
# emulated machine must stand in. LUMTRAX_LAB=guest or LUMTRAX_LAB=native forces the answer.
#     probe.sh          prints native or guest
#     probe.sh --say    prints the verdict as one line for people
#     probe.sh --share-problem BUILD
#                       exits 1, saying why and what to do, when the guest cannot share the
#                       source tree with BUILD in it (the guest mounts it at the same path)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

if [ "${1:-}" = --share-problem ]; then
    build=$(cd "${2:?BUILD}" && pwd)
    case $root in *[[:space:]]*)
        echo "lab: this checkout's path has white space, which the guest cannot mount ($root): clone it to a path without white space, or set LUMTRAX_LAB_ALLOW_SKIP=1 to run without the Wine tests"
        exit 1 ;;
    esac
    case $build/ in "$root"/*) ;; *)
        echo "lab: the build folder $build is not inside the source tree $root, which the guest shares"
        exit 1 ;;
    esac
    exit 0
fi

# The smallest 32-bit x86 Linux program: exit(7) by int 0x80. Written out byte by byte, so the
# probe needs no 32-bit assembler or linker.
tiny_elf32='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\xbb\x07\x00\x00\x00\xcd\x80'

runs_32bit() {
    local dir rc
    # From the build folder, not /tmp: a /tmp mounted noexec would make any machine look 32-bit-less.
    mkdir -p "$root/build" && dir=$(mktemp -d "$root/build/.probe.XXXXXX") || return 1
    printf "$tiny_elf32" >"$dir/p"
    chmod +x "$dir/p"
    "$dir/p" 2>/dev/null
    rc=$?
    rm -rf "$dir"
    # A 32-bit program that runs only through user-mode emulation is no bed for Wine: far too slow.
    [ "$rc" = 7 ] && ! grep -qs '^enabled' /proc/sys/fs/binfmt_misc/qemu-i386
}

case ${LUMTRAX_LAB:-auto} in
    guest) mode=guest why="forced by LUMTRAX_LAB=guest" ;;
    native) mode=native why="forced by LUMTRAX_LAB=native" ;;
    *)
        if runs_32bit; then
            mode=native why="this machine runs 32-bit programs"
        else
            mode=guest why="this machine does not run 32-bit programs"
        fi
        ;;
esac

if [ "${1:-}" = --say ]; then
    if [ "$mode" = native ]; then
        echo "Machine: $why; the Wine tests and the demo run here under Wine."
    else
        echo "Machine: $why; the Wine tests and the demo run under Wine in an emulated Debian guest (tests/lab)."
    fi
else
    echo "$mode"
fi
