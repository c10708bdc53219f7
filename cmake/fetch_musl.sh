#!/bin/sh
# Fetches Debian's musl-dev of one architecture from one suite, by name,
# into the machine-wide build cache, unpacked there instead of installed
# (the machine gets no foreign dpkg architecture, and a suite's musl serves
# every host release: riscv64 has one from trixie on, mips64el none after
# bookworm), and prints the directory that holds it:
#
#   fetch_musl.sh SUITE ARCH
#
# SUITE "-" is the machine's own (VERSION_CODENAME in /etc/os-release).
#
# The directory holds root/ (the package's files: usr/lib/<triplet>,
# usr/include/<triplet>, usr/share/doc/musl-dev/copyright), "control",
# the package's control fields as dpkg-deb -f prints them, and "taken",
# the line "musl-dev VERSION". The cache is $RMDX_BUILD_CACHE (default
# /var/cache/rmdx-build). An entry, once fetched, is kept: the build needs
# the network only the first time, and its bytes do not move with the
# archive. Remove the entry to take a newer one.
set -eu

usage="usage: fetch_musl.sh SUITE ARCH"
suite=${1:?$usage}
arch=${2:?$usage}
[ "$suite" != - ] || suite=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release 2>/dev/null)
[ -n "$suite" ] || { echo "rmdx build: no VERSION_CODENAME in /etc/os-release; name the suite" >&2; exit 2; }
# Both read by apt_suite.sh.
cache=${RMDX_BUILD_CACHE:-/var/cache/rmdx-build}
# shellcheck disable=SC2034
fail_prefix="rmdx build"
# shellcheck source=script/limits.sh
. "$(dirname "$0")/../script/limits.sh"
# shellcheck source=script/apt_suite.sh
. "$(dirname "$0")/../script/apt_suite.sh"

base="$cache/musl/$suite-$arch"
hold_entry "$base"
if [ -s "$base/taken" ] && [ -s "$base/control" ] && [ -d "$base/root/usr/lib" ]; then
    echo "$base"
    exit 0
fi

apt_suite "$suite" "$arch"
work=$(mktemp -d "$base/download.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && download musl-dev) ||
    lane_fail "cannot download musl-dev ($suite $arch) with 'apt-get download'"
deb=$(find "$work" -maxdepth 1 -name 'musl-dev_*.deb' | head -n 1)
[ -n "$deb" ] || lane_fail "'apt-get download musl-dev' ($suite $arch) left no .deb file"
dpkg-deb -x "$deb" "$work/root" || lane_fail "cannot unpack $(basename "$deb")"
[ -s "$work/root/usr/share/doc/musl-dev/copyright" ] ||
    lane_fail "musl-dev ($suite $arch) holds no usr/share/doc/musl-dev/copyright"
version=$(dpkg-deb -f "$deb" Version)
rm -rf "$base/root"
mv "$work/root" "$base/root"
dpkg-deb -f "$deb" >"$base/control"
echo "musl-dev $version" >"$base/taken"
# The entry is kept for good, so the lists it came from are not.
rm -rf "$apt_dir"
echo "rmdx build: $suite $arch musl-dev $version" >&2
echo "$base"
