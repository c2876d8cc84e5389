#!/usr/bin/env bash
# The udev rule that the players' README.txt gives for reading guns under Wine, taken from the
# file as it ships and filled with a virtual gun's ids, tags that gun for the logged-in user
# (uaccess), as udev itself decides (udevadm test); its second form also marks the gun for
# libinput to ignore, so the desktop does not take it for a mouse. The virtual gun has no USB
# device above it, as a Bluetooth gun has none: a rule on the USB device's ids would miss it. The
# same rules with another vendor tag and mark nothing, so the checks can fail.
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

# The rule lines as README.txt gives them for ids 16c0:0f38: the first for reading, the second
# the same that also keeps the gun from the desktop.
rules_given=$(grep -E '^ +SUBSYSTEM=="input".*TAG\+="uaccess"' "$TB_SOURCE/release/README.txt" | sed 's/^ *//')
rule=$(sed -n 1p <<<"$rules_given")
ignore_rule=$(grep -m1 -F 'ENV{LIBINPUT_IGNORE_DEVICE}="1"' <<<"$rules_given")
[ -n "$rule" ] || tb_fail "README.txt gives no udev rule for the guns"
[ -n "$ignore_rule" ] || tb_fail "README.txt gives no rule that keeps the guns from the desktop"
tb_log "README.txt's rules: $rule | $ignore_rule"
for given in "$rule" "$ignore_rule"; do
    [[ $given == *'"16c0"'*'"0f38"'* ]] || tb_fail "README.txt's rule is not written for the ids 16c0:0f38 its text names: $given"
done

gun_start one --vid 1d6b --pid 0104
node=${GUN_EVENT[one]##*/}

# udev_says RULE VENDOR: what udev decides for the gun's event node with RULE, filled with the
# gun's product id and VENDOR.
udev_says() {
    printf '%s\n' "${1//\"16c0\"/\"$2\"}" | sed 's/"0f38"/"0104"/' >"$rules"
    udevadm test "/sys/class/input/$node" 2>&1
}
# tagged RULE VENDOR: the node gets the uaccess tag in this event (udev 252 also lists tags of
# earlier events, in TAGS only).
tagged() {
    local out
    out=$(udev_says "$@")
    grep -E 'CURRENT_TAGS=' <<<"$out" | sed 's/^ */    /' >&2
    grep -qE '^ *CURRENT_TAGS=.*:uaccess:' <<<"$out"
}
# ignored RULE VENDOR: the node carries the property that libinput reads to leave a device alone.
ignored() { grep -qxE ' *LIBINPUT_IGNORE_DEVICE=1' <<<"$(udev_says "$@")"; }
tb_check "README.txt's rule, with this gun's ids, lets the logged-in user read it" tagged "$rule" 1d6b
tb_check "the rule with another vendor's id does not" eval '! tagged "$rule" 1d6c'
tb_check "the rule that keeps the gun from the desktop still lets the user read it" tagged "$ignore_rule" 1d6b
tb_check "that rule marks the gun for libinput to ignore" ignored "$ignore_rule" 1d6b
tb_check "that rule with another vendor's id marks nothing" eval '! ignored "$ignore_rule" 1d6c'
tb_check "the rule for reading alone marks nothing" eval '! ignored "$rule" 1d6b'
tb_finish
