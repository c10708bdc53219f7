#!/bin/sh
# Makes sure a test machine's emulator is new enough: when the machine's
# own PROGRAM (qemu-system-s390x, say) is older than MAJOR, the PACKAGEs
# of SUITE for this machine's architecture are fetched by name and unpacked
# into the test cache (see script/apt_suite.sh), and that build of PROGRAM
# is used, with its own modules and firmware. Installing it instead would
# move every qemu-system package of the machine with it.
#
#   fetch_qemu.sh PROGRAM MAJOR SUITE RECORD PACKAGE...
#
# RECORD receives "-" when the machine's own program will do, else the
# directory the packages were unpacked in (usr/bin/PROGRAM within). The
# entry is resolved again once a week, like the kernels.
set -eu

usage="usage: fetch_qemu.sh PROGRAM MAJOR SUITE RECORD PACKAGE..."
[ $# -ge 5 ] || { echo "$usage" >&2; exit 2; }
program=$1
major=$2
suite=$3
record=$4
shift 4
# shellcheck source=script/limits.sh
. "$(dirname "$0")/../../script/limits.sh"
# shellcheck source=script/apt_suite.sh
. "$(dirname "$0")/../../script/apt_suite.sh"

own=$(command -v "$program" 2>/dev/null || true)
if [ -n "$own" ]; then
    version=$("$own" --version | sed -n 's/^QEMU emulator version \([0-9]*\)\..*/\1/p')
    if [ -n "$version" ] && [ "$version" -ge "$major" ]; then
        echo "vm lane: $program $version of this machine is new enough" >&2
        echo - >"$record" || lane_fail "cannot write $record"
        exit 0
    fi
fi

arch=$(dpkg --print-architecture)
base="$cache/qemu/$suite-$arch-$program"
hold_entry "$base"
if fresh "$base/taken" && [ -x "$base/root/usr/bin/$program" ]; then
    echo "vm lane: $program: $(cat "$base/taken") (cached)" >&2
else
    apt_suite "$suite" "$arch"
    work=$(mktemp -d "$base/download.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    # One download for them all, so that its bound does not grow with them.
    (cd "$work" && download "$@") ||
        lane_fail "cannot download $* ($suite $arch) with 'apt-get download'"
    for deb in "$work"/*.deb; do
        dpkg-deb -x "$deb" "$work/root" || lane_fail "cannot unpack $(basename "$deb")"
    done
    [ -x "$work/root/usr/bin/$program" ] || lane_fail "the packages $* ($suite) hold no usr/bin/$program"
    missing=$(ldd "$work/root/usr/bin/$program" | sed -n 's/^[[:space:]]*\([^ ]*\) => not found$/\1/p' | tr '\n' ' ')
    [ -z "$missing" ] || lane_fail "$program of $suite needs libraries this machine lacks: $missing"
    rm -rf "$base/root"
    mv "$work/root" "$base/root"
    "$base/root/usr/bin/$program" --version | head -n 1 >"$base/taken"
    echo "vm lane: $program: $(cat "$base/taken") from $suite" >&2
fi
echo "$base/root" >"$record" || lane_fail "cannot write $record"
