#!/usr/bin/env bash
# Says where this machine runs the Wine layer (the tests under Wine, the end-to-end tests, the
# demo): "native" when its kernel runs 32-bit programs, "guest" when it does not and the lab's
# emulated machine must stand in. LUMTRAX_LAB=guest or LUMTRAX_LAB=native forces the answer.
#     probe.sh          prints native or guest
#     probe.sh --say    prints the verdict as one line for people
set -uo pipefail

runs_32bit() {
    local dir rc
    dir=$(mktemp -d) || return 1
    printf '.globl _start\n_start:\n movl $1, %%eax\n movl $7, %%ebx\n int $0x80\n' >"$dir/p.s"
    if as --32 "$dir/p.s" -o "$dir/p.o" 2>/dev/null && ld -m elf_i386 "$dir/p.o" -o "$dir/p" 2>/dev/null; then
        "$dir/p" 2>/dev/null
        rc=$?
    else
        rc=255
    fi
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
