#!/bin/sh
# Runs a test's command under the bound of one row of tables/limits.txt
# (rmdx_add_test registers every test so): when the bound ends it, the log
# says which command and which row, rather than only CTest's kill. --plus
# adds seconds the caller chose to the row's (a fuzzing time).
#
#   bounded.sh [--plus SECONDS] ROW COMMAND [ARGUMENT...]
set -u
usage="usage: bounded.sh [--plus SECONDS] ROW COMMAND [ARGUMENT...]"
plus=0
if [ "${1:-}" = --plus ]; then
    plus=${2:?$usage}
    shift 2
fi
row=${1:?$usage}
shift
[ "$#" -gt 0 ] || { echo "$usage" >&2; exit 2; }
case $plus in '' | *[!0-9]*) echo "$usage" >&2; exit 2 ;; esac
# shellcheck source=lib/limits.sh
. "$(dirname "$0")/limits.sh"
seconds=$(limit "$row") || exit 2
grace=$(limit kill_grace_seconds) || exit 2
seconds=$((seconds + plus))

status=0
timeout -k "$grace" "$seconds" "$@" || status=$?
# 124: the TERM at the bound ended it; 137: the KILL after the grace did.
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    if [ "$plus" -eq 0 ]; then
        echo "bounded: FAILED, '$*' did not end within $seconds s ($row in tables/limits.txt)" >&2
    else
        echo "bounded: FAILED, '$*' did not end within $seconds s ($row in tables/limits.txt and $plus s asked for)" >&2
    fi
fi
exit "$status"
