#!/usr/bin/env bash
# Host checks of the lab's own machinery, where a fault harms the machine or hides a failure:
# removing a folder never reaches through a mount into what is mounted; a signal to a command
# ends the children it started, however deep; a guest left behind is ended by its id only when
# that process is still the guest of the same job, at TERM and again at KILL; a child that outlives
# a command does not keep the checkout locked. And the guest image's Debian mirror is the one of
# this machine's apt configuration. Exit 77 (skipped) when not run as root (mounts).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=leftovers.sh
source "$here/leftovers.sh"
# shellcheck source=apt-sources.sh
source "$here/apt-sources.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/lab-scripts.XXXXXX")
failures=0
cleanup() {
    unmount_under "$work" 2>/dev/null
    pkill -f "lab-scripts-sleeper-$$" 2>/dev/null
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT
check() {
    if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

if [ "$(id -u)" != 0 ]; then
    echo "skipped: bind mounts need root"
    exit 77
fi

# 1. A build killed outright leaves /dev bound into its root filesystem; the next run removes the
#    folder. What is mounted must survive, under a plain name and one with white space, whichever
#    way the folder is named: a bind mount of the same file system is no other file system to rm,
#    and mountinfo knows only canonical paths. Each row: how the folder is named, from $work.
mkdir -p "$work/precious"
echo keep >"$work/precious/file"
ln -s . "$work/link"
if ! refused=$(mount --bind "$work/precious" "$work/precious" 2>&1); then
    echo "skipped: the mount cases, as mount is refused here: $refused"
else
    umount "$work/precious"
    for way in "absolute:$work/tree" "through a symbolic link:$work/link/tree" "relative:tree"; do
        name=${way#*:} way=${way%%:*}
        mkdir -p "$work/tree/rootfs/dev" "$work/tree/rootfs/my dir"
        mount --bind "$work/precious" "$work/tree/rootfs/dev"
        mount --bind "$work/precious" "$work/tree/rootfs/my dir"
        (cd "$work" && remove_tree "$name") 2>/dev/null
        check "$way: the folder is removed" '[ ! -e "$work/tree" ]'
        check "$way: what was mounted in it is untouched" \
            '[ "$(cat "$work/precious/file" 2>/dev/null)" = keep ]'
        check "$way: nothing stays mounted" '[ -z "$(mounts_under "$work")" ]'
        unmount_under "$work" 2>/dev/null
        echo keep >"$work/precious/file"
    done
    # Given a symbolic link to the folder, only the link goes.
    mkdir -p "$work/tree/rootfs/dev"
    mount --bind "$work/precious" "$work/tree/rootfs/dev"
    ln -s tree "$work/tree-link"
    remove_tree "$work/tree-link" 2>/dev/null
    check "a symbolic link to the folder: the link is removed" '[ ! -L "$work/tree-link" ]'
    check "a symbolic link to the folder: the folder and its mount stay" \
        '[ "$(cat "$work/tree/rootfs/dev/file" 2>/dev/null)" = keep ]'
    unmount_under "$work" 2>/dev/null
fi

# 2. TERM or INT (as Ctrl-C sends it) to a command ends every process it started, in groups of
#    their own or not, and the command ends as the signal would end it.
cat >"$work/command.sh" <<EOF
source "$root/scripts/children.sh"
spawn background bash -c 'sleep 300 # lab-scripts-sleeper-$$'
run_child bash -c 'sleep 300 & wait # lab-scripts-sleeper-$$'
echo "went on after its child"
EOF
for signal in TERM INT; do
    setsid env --default-signal=INT bash "$work/command.sh" >"$work/command.out" 2>&1 &
    command=$!
    for _ in $(seq 50); do [ "$(pgrep -fc "lab-scripts-sleeper-$$")" -ge 3 ] && break; sleep 0.1; done
    kill -"$signal" "$command"
    wait "$command"
    rc=$?
    sleep 0.3
    check "$signal: the command ends by the signal (exit $rc)" \
        '[ "$rc" = $((128 + $(kill -l "$signal"))) ]'
    check "$signal: no process it started is left" '! pgrep -f "lab-scripts-sleeper-$$" >/dev/null'
    check "$signal: it did not go on" '! grep -q "went on" "$work/command.out"'
    pkill -f "lab-scripts-sleeper-$$"
done

# 3. A guest left running is ended by the id in its pid file, but only while that id is still the
#    guest of the same job: an id given to another process since is left alone.
job=$work/lab/suite.sh
mkdir -p "$work/lab"
python3 -c 'import time; time.sleep(300)' qemu-system-x86_64 "root=/dev/vda lab.job=$job" \
    "lab-scripts-sleeper-$$" &
guest=$!
echo "$guest" >"$job.qemu.pid"
end_left_guest "$job.qemu.pid" 2>/dev/null
check "the guest of the same job is ended" '! kill -0 "$guest" 2>/dev/null'
check "its pid file is gone" '[ ! -e "$job.qemu.pid" ]'
wait "$guest" 2>/dev/null
python3 -c 'import time; time.sleep(300)' "lab-scripts-sleeper-$$" &
other=$!
echo "$other" >"$job.qemu.pid"
end_left_guest "$job.qemu.pid" 2>/dev/null
check "another process with that id is left alone" 'kill -0 "$other" 2>/dev/null'
python3 -c 'import time; time.sleep(300)' qemu-system-x86_64 "lab.job=$work/lab/other.sh" \
    "lab-scripts-sleeper-$$" &
stranger=$!
echo "$stranger" >"$job.qemu.pid"
end_left_guest "$job.qemu.pid" 2>/dev/null
check "the guest of another job is left alone" 'kill -0 "$stranger" 2>/dev/null'
kill "$other" "$stranger" 2>/dev/null
# A guest slow to end gets KILL after TERM, but only while its id is still that guest. Each row:
# what the stand-in guest does with TERM (a Python handler), and what must become of its id. The
# second turns into another program on TERM (same id, as if the id were given out again).
handlers=("signal.SIG_IGN"
          'lambda *_: os.execvp("python3", ["python3", "-c", "import time; time.sleep(300)", sys.argv[-1]])')
ways=("ignores TERM and is still the guest" "is another program by the time of KILL")
expected=("ended" "left alone")
for i in "${!handlers[@]}"; do
    rm -f "$work/ready"
    python3 -c "import os, signal, sys, time
signal.signal(signal.SIGTERM, ${handlers[i]})
open('$work/ready', 'w').close()
time.sleep(300)" qemu-system-x86_64 "root=/dev/vda lab.job=$job" "lab-scripts-sleeper-$$" &
    slow=$!
    # Its end by KILL is expected: no notice of it from this shell.
    disown "$slow"
    for _ in $(seq 100); do [ -e "$work/ready" ] && break; sleep 0.1; done
    echo "$slow" >"$job.qemu.pid"
    end_left_guest "$job.qemu.pid" 2>/dev/null
    if [ "${expected[i]}" = ended ]; then
        check "a guest that ${ways[i]}: ended" '! kill -0 "$slow" 2>/dev/null'
    else
        check "a guest that ${ways[i]}: left alone" \
            '! grep -qs qemu-system "/proc/$slow/cmdline" && kill -0 "$slow" 2>/dev/null'
        kill "$slow" 2>/dev/null
    fi
done

# 4. The checkout's lock (lock_checkout, descriptor 6) ends with the command that took it: a child
#    that outlives the command, as a daemon does (the demo's Wine server), does not keep the
#    checkout locked. Each row: how the command starts the child, and whether the lock must be free
#    once the command has ended; the plain child shows that the check sees a lock kept so.
#    run-demo.sh runs in a copy of the checkout whose build steps do nothing.
checkout=$work/checkout
mkdir -p "$checkout/scripts" "$checkout/tests/lab" "$checkout/stubs" "$checkout/demo" \
    "$checkout/build/win32/dist" "$checkout/build/win32/demo"
cp "$root/scripts/children.sh" "$root/scripts/run-demo.sh" "$checkout/scripts/"
cp "$root/tests/lab/platforms.sh" "$checkout/tests/lab/"
# The child's name has its row's number (row=), so no other row's child is taken for it.
echo "setsid -f python3 -c 'import time; time.sleep(300)' lab-scripts-sleeper-$$-lock-\${row:?} \
    </dev/null >/dev/null 2>&1" >"$checkout/linger.sh"
cp "$checkout/linger.sh" "$checkout/scripts/play-demo.sh"
printf '#!/bin/sh\n[ "${1:-}" = --say ] || echo native\n' >"$checkout/tests/lab/probe.sh"
printf '#!/bin/sh\n' >"$checkout/stubs/cmake"
printf '#!/bin/sh\necho wine-10.0\n' >"$checkout/stubs/wine"
chmod +x "$checkout/stubs/"*
: >"$checkout/scripts/install-deps.sh"
: >"$checkout/scripts/make-release.sh"
touch "$checkout/build/win32/dist/DINPUT.DLL" "$checkout/build/win32/dist/MorvaneConfig.exe" \
    "$checkout/build/win32/demo/Gallery.exe" "$checkout/demo/Morvane.ini"
locked="source scripts/children.sh; lock_checkout .;"
ways=("spawn" "run_child" "a plain command" "run-demo.sh playing the demo here")
commands=("$locked spawn linger bash linger.sh; reap linger"
          "$locked run_child bash linger.sh"
          "$locked bash linger.sh"
          "PATH=$checkout/stubs:\$PATH LUMTRAX_DEMO_WINE=wine10 bash scripts/run-demo.sh")
lock_free=(yes yes no yes)
for i in "${!commands[@]}"; do
    child=lab-scripts-sleeper-$$-lock-$i
    before=$failures
    (cd "$checkout" && row=$i bash -c "${commands[i]}") >"$work/lock-$i.out" 2>&1
    for _ in $(seq 50); do pgrep -f "$child" >/dev/null && break; sleep 0.1; done
    if [ "${lock_free[i]}" = yes ]; then
        check "lock: a child started by ${ways[i]} outlives the command, the checkout is free" \
            'pgrep -f "$child" >/dev/null && flock -n "$checkout/build/.run.lock" true'
    else
        check "lock: a child started by ${ways[i]} outlives the command, the checkout stays locked" \
            'pgrep -f "$child" >/dev/null && ! flock -n "$checkout/build/.run.lock" true'
    fi
    [ "$failures" = "$before" ] || sed 's/^/    /' "$work/lock-$i.out"
    # Gone before the next row, whose command would wait for the lock it may hold.
    pkill -f "$child"
    for _ in $(seq 50); do pgrep -f "$child" >/dev/null || break; sleep 0.1; done
done

# 5. The guest's packages come from the Debian mirror of the machine's own apt configuration, in
#    either of apt's forms; with none, the build is refused and says why. Fixture roots are made of
#    layers of apt files; "others" holds what must be passed over (another archive with its own
#    keyring, one without the component main, an inline key, a disabled entry, a file that apt
#    does not read), and sorts before the Debian entries.
layer() { # LAYER PATH CONTENT
    mkdir -p "$(dirname "$work/apt/$1/$2")"
    printf '%s\n' "$3" >"$work/apt/$1/$2"
}
layer others etc/apt/sources.list.d/a-node.sources 'Types: deb
URIs: https://node.example/node_20.x
Suites: nodistro
Components: main
Signed-By: /usr/share/keyrings/nodesource.gpg'
layer others etc/apt/sources.list.d/b-tools.list \
    'deb https://tools.example/linux/debian bookworm stable'
layer others etc/apt/sources.list.d/c-inline.sources 'Types: deb
URIs: https://inline.example/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 -----END PGP PUBLIC KEY BLOCK-----'
layer others etc/apt/sources.list.d/d-off.sources 'Enabled: no
Types: deb
URIs: http://off.example/debian
Suites: bookworm
Components: main'
layer others etc/apt/sources.list.d/e-debian.sources.disabled 'Types: deb
URIs: http://disabled.example/debian
Suites: bookworm
Components: main'
# Source packages, a commented line and a security suite come before the archive's line.
layer one-line etc/apt/sources.list '# deb http://commented.example/debian bookworm main
deb-src http://source.example/debian bookworm main
deb http://security.example/debian-security bookworm-security main
deb [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] http://one-line.example/debian bookworm main contrib # the archive
deb http://later.example/debian bookworm main'
layer deb822 etc/apt/sources.list.d/f-debian.sources 'Types: deb
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

# the archive
Types: deb deb-src
URIs: http://deb822.example/debian http://spare.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.pgp'
layer mirror-list etc/apt/sources.list.d/f-debian.sources 'Types: deb
URIs: mirror+file:///etc/apt/mirrors/debian.list
Suites: trixie
Components: main'
layer mirror-list etc/apt/mirrors/debian.list '# nearest first
http://listed.example/debian	priority:1
http://second.example/debian'
mkdir -p "$work/apt/empty"
# Each row: what the case is, its layers, the mirror expected ("" for none).
rows=("one-line form|others one-line|http://one-line.example/debian"
      "deb822 form|others deb822|http://deb822.example/debian"
      "deb822 form, a mirror list|others mirror-list|http://listed.example/debian"
      "no Debian source among others|others|"
      "no apt configuration at all|empty|")
for i in "${!rows[@]}"; do
    IFS='|' read -r what layers want <<<"${rows[i]}"
    fixture=$work/apt-case-$i
    mkdir -p "$fixture"
    for name in $layers; do cp -r "$work/apt/$name/." "$fixture/"; done
    got=$(debian_mirror "$fixture" 2>"$work/apt.err")
    rc=$?
    if [ -n "$want" ]; then
        check "apt sources, $what: $want (got \"$got\")" '[ "$rc" = 0 ] && [ "$got" = "$want" ]'
    else
        check "apt sources, $what: refused, saying why (got \"$got\")" \
            '[ "$rc" != 0 ] && [ -z "$got" ] && grep -q "no Debian package source" "$work/apt.err"'
    fi
done

echo "$failures failed"
[ "$failures" = 0 ]
