# shellcheck shell=sh
# What the check scripts of the tests share. A script that takes its
# arguments as ${N:?$usage} sources it, from its directory below tests/:
#
#   . "$(dirname "$0")/../check.sh"
#
#   fresh_work DIR [SUBDIR...]  empties DIR (making it and its SUBDIRs) and
#                               sets work to its absolute path
#   fail MESSAGE...             prints "FAILED: MESSAGE" and counts it
#   finish [MESSAGE]            exits 1 naming how many failed, if any;
#                               else prints MESSAGE
#   lintian_check WHAT LOG ARGUMENT...
#                               runs lintian on ARGUMENTs, info tags and
#                               overrides shown, into LOG.out and LOG.err;
#                               fails WHAT unless the one documented
#                               override (the static binary) is its only tag

failures=0

fresh_work() { # DIR [SUBDIR...]
    rm -rf "$1"
    mkdir -p "$1"
    work=$(cd "$1" && pwd)
    shift
    for sub in "$@"; do
        mkdir -p "$work/$sub"
    done
}

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

finish() { # [MESSAGE]
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    [ "$#" -eq 0 ] || echo "$*"
}

# Overridden tags show as O: lines, an override's comment as N: lines.
# lintian's status is no verdict (an override still counts for it), so its
# untranslated output is read instead.
lintian_check() { # WHAT LOG ARGUMENT...
    what=$1
    log=$2
    shift 2
    LC_ALL=C lintian --display-info --show-overrides "$@" >"$log.out" 2>"$log.err" || true
    override="O: rmdx: statically-linked-binary [usr/bin/rmdx]"
    others=$(grep -v '^N:' "$log.out" | grep -v -x -F "$override" || true)
    if [ -n "$others" ]; then
        fail "lintian on $what, beyond the documented override:"
        echo "$others"
    elif ! grep -q -x -F "$override" "$log.out"; then
        cat "$log.err"
        fail "lintian did not run on $what, or no longer tags the static binary (is the override stale?)"
    fi
}
