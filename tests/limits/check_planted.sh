#!/bin/sh
# written_once.sh, given tests/limits/planted, must fail and name each of
# the planted findings there (expected.txt), and none of the comments that
# only speak of a bound.
#
#   check_planted.sh WORK_DIR
set -eu
usage="usage: check_planted.sh WORK_DIR"
# shellcheck source=tests/check.sh
. "$(dirname "$0")/../check.sh"
fresh_work "${1:?$usage}"
here=$(cd "$(dirname "$0")" && pwd)

status=0
sh "$here/written_once.sh" "$here/planted" >"$work/found" 2>&1 || status=$?
cat "$work/found"
[ "$status" -eq 1 ] || fail "written_once.sh gave status $status over the planted tree, not 1"
grep -v '^written_once: ' "$work/found" | LC_ALL=C sort >"$work/found.sorted"
LC_ALL=C sort "$here/planted/expected.txt" >"$work/expected.sorted"
diff "$work/expected.sorted" "$work/found.sorted" ||
    fail "written_once.sh did not find exactly the planted findings (lines with < missed, > wrongly found)"
finish "ok: every planted finding named, no comment taken for one"
