#!/usr/bin/env bash
# Inside the lab's guest: runs COMMAND for the target build BUILD. Wine prefixes and the tests'
# work folders live on the guest's own disk (the shared folder is slow for them and cannot make a
# file immutable); what is left there, but for the prefixes, is copied back into BUILD afterwards.
#     guest-run.sh BUILD COMMAND...
set -uo pipefail
build=$1
shift
local=/var/lab
work_dirs=(e2e wineprefix bench-prefix tests/e2e/programs/raw_input_guard/wineprefix)
for d in "${work_dirs[@]}"; do
    mkdir -p "$local/$d" "$build/$d"
    mount --bind "$local/$d" "$build/$d"
done
# Programs run several times slower here than on a machine of their own: time limits stretch.
export LUMTRAX_TIME_SCALE=${LUMTRAX_TIME_SCALE:-4}
echo "guest: Linux $(uname -r), $(nproc) CPU(s), clock $(cat /sys/devices/system/clocksource/clocksource0/current_clocksource 2>/dev/null), $(wine --version)"
# The unit tests share one prefix; a Wine server kept up for it, and a program that keeps its
# services up (started here, so that no test's try, which ends with all it started, takes them
# down), save every test program the cold start of Wine's services: 15 to 30 s a program under
# emulation, against 2 to 4 s warm. The prefix is filled first, so the server reads its registry
# (the tests' own fixture then finds it ready).
# The tests start once the keeper's window exists (at most 5 minutes): until then Wine's services
# are still starting one after another (about 2 minutes under heavy load, measured), and the first
# tests share the one processor with them: a test that had passed was once killed as it ended
# (exit 137, with services still starting).
servers=()
keeper=$build/tests/e2e/programs/wine_keeper.exe
keeper_dir=$local/keeper
for prefix in "$build/wineprefix"; do
    bash "$(dirname "$0")/../../scripts/make-wineprefix.sh" "$prefix" &&
        WINEPREFIX=$prefix WINEARCH=win32 wineserver -p && servers+=("$prefix") || continue
    if [ -f "$keeper" ]; then
        mkdir -p "$keeper_dir"
        rm -f "$keeper_dir/ready"
        (cd "$keeper_dir" && WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all DISPLAY= \
            exec wine "$keeper" ready >/dev/null 2>&1 </dev/null &)
        # Naps by read -t on a fifo: a sleep program would cost the tests' processor a quarter
        # second at each look.
        mkfifo "$keeper_dir/nap" && exec 8<>"$keeper_dir/nap"
        waited=$SECONDS
        until [ -f "$keeper_dir/ready" ] || ((SECONDS - waited >= 300)); do read -r -t 0.5 -u 8 _; done
        echo "guest: Wine's services up for the tests after $((SECONDS - waited)) s" \
             "$([ -f "$keeper_dir/ready" ] || echo '(not up: the tests go on without them)')"
        exec 8<&-
    fi
done
"$@"
rc=$?
for prefix in "${servers[@]}"; do
    WINEPREFIX=$prefix wineserver -k 2>/dev/null
    WINEPREFIX=$prefix wineserver -w 2>/dev/null
done
for d in "${work_dirs[@]}"; do
    umount "$build/$d"
done
tar -C "$local/e2e" --exclude=prefix --exclude=.prefix-template --exclude='.session*' --exclude='*.lock' -cf - . |
    tar -C "$build/e2e" -xf -
exit "$rc"
