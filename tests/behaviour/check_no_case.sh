#!/bin/sh
# The driver run where no case of a group runs must fail and name the
# group: here the group of native-only cases, asked for in the user-mode
# emulation lane, with env as the "emulator" so that the run is real and
# only the lane leaves every case out.
#
#   check_no_case.sh DRIVER RMDX PROBE GROUP
set -eu
usage="usage: check_no_case.sh DRIVER RMDX PROBE GROUP"
# shellcheck source=tests/check.sh
. "$(dirname "$0")/../check.sh"
driver=${1:?$usage}
rmdx=${2:?$usage}
probe=${3:?$usage}
group=${4:?$usage}

status=0
out=$("$driver" --rmdx "$rmdx" --probe "$probe" --lane qemu-user --emulator env --group "$group" 2>&1) || status=$?
printf '%s\n' "$out"
[ "$status" -eq 1 ] || fail "the driver gave status $status for a group that ran no case, not 1"
printf '%s\n' "$out" | grep -q "^FAIL $group: no case of the group runs in lane qemu-user" ||
    fail "the driver did not name the group $group as running no case"
printf '%s\n' "$out" | grep -q '^ok ' && fail "the driver ran a case of $group in the qemu-user lane"
printf '%s\n' "$out" | grep -q '^0 passed, 1 failed$' || fail "the driver's summary does not count the empty group as failed"
finish "ok: a group that runs no case fails, by name"
