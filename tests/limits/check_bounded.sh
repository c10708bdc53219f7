#!/bin/sh
# bounded.sh, which every test runs under: a command that outlasts its
# row's bound ends there with the row named, and --plus adds to the bound;
# a command that ends in time keeps its own status and says nothing; an
# unknown row or a bad --plus is a usage error, not a run. The rows are
# a table of this check's own, of one-second bounds.
#
#   check_bounded.sh WORK_DIR
set -eu
usage="usage: check_bounded.sh WORK_DIR"
# shellcheck source=tests/check.sh
. "$(dirname "$0")/../check.sh"
fresh_work "${1:?$usage}"
bounded="$(cd "$(dirname "$0")/../../lib" && pwd)/bounded.sh"
printf '%s\n' 'limit tiny_seconds 1' 'limit kill_grace_seconds 1' >"$work/limits.txt"

# One case: its name, the status, what the standard error must hold ("-"
# for nothing), then bounded.sh's arguments. 'tail -f /dev/null' never
# ends by itself; with TERM ignored (and so for tail too) only the KILL
# after the grace ends it.
run_case() { # NAME STATUS MESSAGE ARGUMENT...
    name=$1
    expected=$2
    message=$3
    shift 3
    status=0
    limits_table="$work/limits.txt" sh "$bounded" "$@" 2>"$work/$name.err" >/dev/null </dev/null || status=$?
    if [ "$status" -ne "$expected" ]; then
        fail "$name: status $status, not $expected: $(cat "$work/$name.err")"
    elif [ "$message" = - ] && [ -s "$work/$name.err" ]; then
        fail "$name: said $(cat "$work/$name.err")"
    elif [ "$message" != - ] && ! grep -q -F -e "$message" "$work/$name.err"; then
        fail "$name: does not say '$message': $(cat "$work/$name.err")"
    else
        echo "ok: $name: status $status"
    fi
}

run_case ended_at_its_row 124 "did not end within 1 s (tiny_seconds in tables/limits.txt)" \
    tiny_seconds tail -f /dev/null
run_case killed_after_the_grace 137 "did not end within 1 s (tiny_seconds in tables/limits.txt)" \
    tiny_seconds sh -c 'trap "" TERM; tail -f /dev/null'
run_case plus_adds_to_the_row 124 "did not end within 2 s (tiny_seconds in tables/limits.txt and 1 s asked for)" \
    --plus 1 tiny_seconds tail -f /dev/null
run_case own_status_kept 3 - tiny_seconds sh -c 'exit 3'
run_case unknown_row 2 "no single row for missing_seconds" missing_seconds true
run_case plus_not_a_number 2 "usage:" --plus x tiny_seconds true
run_case no_command 2 "usage:" tiny_seconds
finish "ok: bounded.sh ends, names and passes on as it must"
