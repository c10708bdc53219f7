#!/bin/sh
# Runs a command under the bound of one row of cmake/limits.txt, for a
# test whose command has no bound of its own: when the bound ends it, the
# log says which command and which row, rather than only CTest's kill.
#
#   bounded.sh ROW COMMAND [ARGUMENT...]
set -u
usage="usage: bounded.sh ROW COMMAND [ARGUMENT...]"
row=${1:?$usage}
shift
[ "$#" -gt 0 ] || { echo "$usage" >&2; exit 2; }
# shellcheck source=script/limits.sh
. "$(dirname "$0")/../../script/limits.sh"
seconds=$(limit "$row") || exit 2
grace=$(limit kill_grace_seconds) || exit 2

status=0
timeout -k "$grace" "$seconds" "$@" || status=$?
# 124: the TERM at the bound ended it; 137: the KILL after the grace did.
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "bounded: FAILED, '$*' did not end within $seconds s ($row in cmake/limits.txt)" >&2
fi
exit "$status"
