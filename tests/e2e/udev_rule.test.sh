#!/usr/bin/env bash
# The udev rule that the players' README.txt gives for reading guns under Wine, taken from the
# file as it ships and filled with a virtual gun's ids, tags that gun for the logged-in user
# (uaccess), as udev itself decides (udevadm test). The virtual gun has no USB device above it,
# as a Bluetooth gun has none: a rule on the USB device's ids would miss it. The same rule with
# another vendor tags nothing, so the check can fail.
set -uo pipefail
here=$(dirname "$0")
source "$here/lib/testbed.sh"
source "$here/lib/guns.sh"

tb_init "$1" udev_rule
why=$(gun_setup 2>&1) || tb_fail "virtual guns cannot be made here: $why"
command -v udevadm >/dev/null || tb_fail "no udevadm here"
# A name of its own (a machine that already has the players' file keeps it); a file of this name
# is this test's own, left only by a run that was killed.
rules=/etc/udev/rules.d/70-lumtrax-test-guns.rules
udev_rule__remove() { rm -f "$rules"; }
TB_CLEANUP_HOOKS+=(udev_rule__remove)

# The rule line as README.txt gives it for ids 16c0:0f38.
rule=$(grep -m1 -E '^ +SUBSYSTEM=="input".*TAG\+="uaccess"' "$TB_SOURCE/release/README.txt" | sed 's/^ *//')
[ -n "$rule" ] || tb_fail "README.txt gives no udev rule for the guns"
tb_log "README.txt's rule: $rule"
[[ $rule == *'"16c0"'*'"0f38"'* ]] || tb_fail "README.txt's rule is not written for the ids 16c0:0f38 its text names"

gun_start one --vid 1d6b --pid 0104
node=${GUN_EVENT[one]##*/}

# tagged VENDOR: README.txt's rule with the gun's product id and VENDOR gives the gun's event
# node the uaccess tag in this event (udev 252 also lists tags of earlier events, in TAGS only).
tagged() {
    printf '%s\n' "${rule//\"16c0\"/\"$1\"}" | sed 's/"0f38"/"0104"/' >"$rules"
    local out
    out=$(udevadm test "/sys/class/input/$node" 2>&1)
    grep -E 'CURRENT_TAGS=' <<<"$out" | sed 's/^ */    /' >&2
    grep -qE '^ *CURRENT_TAGS=.*:uaccess:' <<<"$out"
}
untagged() { ! tagged "$@"; }
tb_check "README.txt's rule, with this gun's ids, lets the logged-in user read it" tagged 1d6b
tb_check "the rule with another vendor's id does not" untagged 1d6c
tb_finish
