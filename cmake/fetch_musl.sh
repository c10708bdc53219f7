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
# The package comes from the machine's Debian archive, or, with
# RMDX_MUSL_SOURCES set to an apt sources.list file, from the archives that
# file names: another mirror, or a local archive holding a musl-dev of
# one's own (a fixed one, before Debian has it). Give such a build a
# RMDX_BUILD_CACHE of its own, since an entry once fetched is kept.
#
# The directory holds the .deb itself (for the build record and a later
# rebuild), root/ (the package's files: usr/lib/<triplet>,
# usr/include/<triplet>, usr/share/doc/musl-dev/copyright), "control",
# the package's control fields as dpkg-deb -f prints them, and "taken",
# the line "musl-dev VERSION". The cache is $RMDX_BUILD_CACHE (default
# /var/cache/rmdx-build). An entry, once fetched, is kept: the build needs
# the network only the first time, and its bytes do not move with the
# archive. Remove the entry to take a newer one. An entry made before the
# .deb was kept is fetched again.
set -eu

usage="usage: fetch_musl.sh SUITE ARCH"
suite=${1:?$usage}
arch=${2:?$usage}
[ "$suite" != - ] || suite=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release 2>/dev/null)
[ -n "$suite" ] || { echo "rmdx build: no VERSION_CODENAME in /etc/os-release; name the suite" >&2; exit 2; }
# All three read by apt_suite.sh.
cache=${RMDX_BUILD_CACHE:-/var/cache/rmdx-build}
# shellcheck disable=SC2034
apt_sources_file=${RMDX_MUSL_SOURCES:-}
# shellcheck disable=SC2034
fail_prefix="rmdx build"
# shellcheck source=lib/limits.sh
. "$(dirname "$0")/../lib/limits.sh"
# shellcheck source=lib/apt_suite.sh
. "$(dirname "$0")/../lib/apt_suite.sh"

base="$cache/musl/$suite-$arch"
hold_entry "$base"
deb=$(find "$base" -maxdepth 1 -name 'musl-dev_*.deb' | head -n 1)
if [ -n "$deb" ] && [ -s "$base/taken" ] && [ -s "$base/control" ] && [ -d "$base/root/usr/lib" ]; then
    echo "$base"
    exit 0
fi

work=$(mktemp -d "$base/download.XXXXXX")
trap 'rm -rf "$work"' EXIT
# An entry that holds its .deb (kept by an earlier fetch, or placed there
# by script/rebuild) is unpacked from it, with no look at the archive.
if [ -z "$deb" ]; then
    apt_suite "$suite" "$arch"
    (cd "$work" && download musl-dev) ||
        lane_fail "cannot download musl-dev ($suite $arch) with 'apt-get download'"
    fetched=$(find "$work" -maxdepth 1 -name 'musl-dev_*.deb' | head -n 1)
    [ -n "$fetched" ] || lane_fail "'apt-get download musl-dev' ($suite $arch) left no .deb file"
    deb="$base/$(basename "$fetched")"
    mv "$fetched" "$deb"
    # The entry is kept for good, so the lists it came from are not.
    rm -rf "$apt_dir"
fi
dpkg-deb -x "$deb" "$work/root" || lane_fail "cannot unpack $(basename "$deb")"
[ -s "$work/root/usr/share/doc/musl-dev/copyright" ] ||
    lane_fail "musl-dev ($suite $arch) holds no usr/share/doc/musl-dev/copyright"
version=$(dpkg-deb -f "$deb" Version)
rm -rf "$base/root"
mv "$work/root" "$base/root"
dpkg-deb -f "$deb" >"$base/control"
echo "musl-dev $version" >"$base/taken"
echo "rmdx build: $suite $arch musl-dev $version" >&2
echo "$base"
