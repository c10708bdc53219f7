#!/bin/sh
# Makes sure a test machine's emulator is new enough: when the machine's
# own PROGRAM (qemu-system-s390x, say) is older than MAJOR, the PACKAGEs
# of SUITE for this machine's architecture are fetched by name and unpacked
# into the test cache (see lib/apt_suite.sh), and that build of PROGRAM
# is used, with its own modules and firmware. Installing it instead would
# move every qemu-system package of the machine with it.
#
# qemu looks for a module in QEMU_MODULE_DIR, then in its build's module
# directory (the machine's, /usr/lib/MULTIARCH/qemu, which a Debian
# qemu-system-gui fills with modules of the machine's own qemu), and it
# refuses a module of another build with an assertion rather than going on.
# When a directory "qemu-bundle" lies beside the program, qemu takes its
# build's directories (modules, firmware) below it instead, as for a build
# tree; the unpacked root is that bundle, so that the machine's modules are
# out of reach. Each run checks, under strace, that the program asks for
# no module outside the root.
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
# shellcheck source=lib/limits.sh
. "$(dirname "$0")/../../lib/limits.sh"
# shellcheck source=lib/apt_suite.sh
. "$(dirname "$0")/../../lib/apt_suite.sh"

own=$(command -v "$program" 2>/dev/null || true)
if [ -n "$own" ]; then
    version=$(LC_ALL=C "$own" --version | sed -n 's/^QEMU emulator version \([0-9]*\)\..*/\1/p')
    if [ -n "$version" ] && [ "$version" -ge "$major" ]; then
        echo "vm lane: $program $version of this machine is new enough" >&2
        echo - >"$record" || lane_fail "cannot write $record"
        exit 0
    fi
fi

arch=$(dpkg --print-architecture)
probe_seconds=$(limit qemu_probe_seconds) || exit 1
work=
trace=
trap 'rm -rf "$work" "$trace"' EXIT
base="$cache/qemu/$suite-$arch-$program"
hold_entry "$base"
if fresh "$base/taken" && [ -x "$base/root/usr/bin/$program" ]; then
    echo "vm lane: $program: $(cat "$base/taken") (cached)" >&2
else
    apt_suite "$suite" "$arch"
    work=$(mktemp -d "$base/download.XXXXXX")
    # One download for them all, so that its bound does not grow with them.
    (cd "$work" && download "$@") ||
        lane_fail "cannot download $* ($suite $arch) with 'apt-get download'"
    for deb in "$work"/*.deb; do
        dpkg-deb -x "$deb" "$work/root" || lane_fail "cannot unpack $(basename "$deb")"
    done
    [ -x "$work/root/usr/bin/$program" ] || lane_fail "the packages $* ($suite) hold no usr/bin/$program"
    missing=$(LC_ALL=C ldd "$work/root/usr/bin/$program" | sed -n 's/^[[:space:]]*\([^ ]*\) => not found$/\1/p' | tr '\n' ' ')
    [ -z "$missing" ] || lane_fail "$program of $suite needs libraries this machine lacks: $missing"
    rm -rf "$base/root"
    mv "$work/root" "$base/root"
    "$base/root/usr/bin/$program" --version | head -n 1 >"$base/taken"
    echo "vm lane: $program: $(cat "$base/taken") from $suite" >&2
fi
# Entries unpacked before the bundle was made get it here.
bundle="$base/root/usr/bin/qemu-bundle"
[ -L "$bundle" ] || ln -s ../.. "$bundle" || lane_fail "cannot make $bundle"
# "-device help" loads every module that provides a device, and their own
# dependencies (ui-opengl, audio drivers): each path qemu tries is seen,
# found or not, so a search outside the root shows on any machine.
trace=$(mktemp) || lane_fail "cannot make a temporary file"
probe=0
LC_ALL=C timeout -k "$grace_seconds" "$probe_seconds" strace -f -qq -e trace=access,openat -o "$trace" \
    "$base/root/usr/bin/$program" -M none -display none -nodefaults -device help </dev/null >/dev/null 2>&1 ||
    probe=$?
modules=$(sed -n 's/^[0-9]* *[a-z]*([^"]*"\([^"]*\/qemu\/[^"/]*\.so\)".*/\1/p' "$trace" | sort -u)
outside=$(echo "$modules" | awk -v root="$base/root/" 'NF && index($0, root) != 1' | tr '\n' ' ')
[ -z "$outside" ] || lane_fail "$program of $suite looks for modules outside $base/root: $outside"
[ "$probe" -eq 0 ] ||
    lane_fail "$program of $suite cannot list its devices under strace (status $probe; the bound is $probe_seconds s, qemu_probe_seconds)"
echo "$modules" | awk -v root="$base/root/" 'index($0, root) == 1 { found = 1 } END { exit !found }' ||
    lane_fail "$program of $suite was not seen looking for its modules (strace -e trace=access,openat shows none)"
echo "$base/root" >"$record" || lane_fail "cannot write $record"
