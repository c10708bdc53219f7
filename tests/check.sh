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

# host_reference SOURCE_DIR DIR: builds rmdx into DIR as the x86_64 preset
# does (its toolchain file and build type), with this machine's own
# compiler, and prints the binary's path. The preset's tree is built in
# the build root; a build that a check makes here runs this machine's
# compiler, so this is the build whose bytes it must give. On Debian 12
# both are the same toolchain and the same bytes.
host_reference() {
    if ! cmake -S "$1" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$1/cmake/x86_64-linux-musl.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel >"$2.log" 2>&1 ||
        ! cmake --build "$2" --target rmdx >>"$2.log" 2>&1; then
        cat "$2.log" >&2
        echo "FAILED: the reference build of the x86_64 preset's configuration in $2" >&2
        return 1
    fi
    echo "$2/rmdx"
}
