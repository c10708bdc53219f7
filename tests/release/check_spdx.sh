#!/bin/sh
# Reads every SPDX bill of materials of a release with the SPDX project's
# own Go library, and shows that it refuses planted faults
# (tests/release/spdx-check says which, and how each is read).
#
#   check_spdx.sh SOURCE_DIR DIST WORK_DIR
#
# The library is Debian's golang-github-spdx-tools-golang-dev with the one
# package of its dependencies that its JSON and tag-value readers import,
# taken from trixie (Debian 12 has none), fetched with 'apt-get download'
# through a private apt and unpacked into the test cache ($RMDX_TEST_CACHE,
# default /var/cache/rmdx-tests) under its lock: a second run needs no
# network. The program builds with the machine's Go in GOPATH mode, from
# those sources alone.
set -eu

usage="usage: check_spdx.sh SOURCE_DIR DIST WORK_DIR"
source_dir=$(cd "${1:?$usage}" && pwd)
dist=${2:?$usage}
work=${3:?$usage}
limits_table="$source_dir/tables/limits.txt"
# shellcheck disable=SC2034 # read by apt_suite.sh
fail_prefix="spdx check"
# shellcheck source=lib/limits.sh
. "$source_dir/lib/limits.sh"
# shellcheck source=lib/apt_suite.sh
. "$source_dir/lib/apt_suite.sh"

command -v go >/dev/null || lane_fail "go is not installed (Debian's golang-go)"
rm -rf "$work"
mkdir -p "$work"
documents=$(find "$dist" -maxdepth 1 -name '*.spdx.json' | sort)
[ -n "$documents" ] || lane_fail "no bill of materials in $dist"

suite=trixie
packages="golang-github-spdx-tools-golang-dev golang-github-anchore-go-struct-converter-dev"
entry="$cache/go/spdx-tools-$suite"
hold_entry "$entry"
gopath="$entry/root/usr/share/gocode"
if [ ! -s "$entry/taken" ] || [ ! -d "$gopath/src/github.com/spdx/tools-golang" ]; then
    apt_suite "$suite" "$(dpkg --print-architecture)"
    fetched="$entry/download"
    rm -rf "$fetched"
    mkdir -p "$fetched"
    # shellcheck disable=SC2086 # a list of package names
    (cd "$fetched" && download $packages) ||
        lane_fail "cannot download $packages ($suite) with 'apt-get download'"
    rm -rf "$fetched/root"
    : >"$fetched/taken"
    for deb in "$fetched"/*.deb; do
        dpkg-deb -x "$deb" "$fetched/root" || lane_fail "cannot unpack $(basename "$deb")"
        echo "$(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)" >>"$fetched/taken"
    done
    [ "$(wc -l <"$fetched/taken")" -eq "$(echo "$packages" | wc -w)" ] ||
        lane_fail "'apt-get download $packages' ($suite) left $(wc -l <"$fetched/taken") packages"
    rm -rf "$entry/root"
    mv "$fetched/root" "$entry/root"
    mv "$fetched/taken" "$entry/taken"
    rm -rf "$fetched"
fi
echo "spdx check: $(tr '\n' ' ' <"$entry/taken")"

# GOPATH mode, no network, no newer toolchain: only the Debian sources
# above and Go's own library.
go_seconds=$(limit go_build_seconds)
(cd "$source_dir/tests/release/spdx-check" &&
    GO111MODULE=off GOPATH="$gopath" GOCACHE="$work/go-cache" GOFLAGS="" GOPROXY=off GOTOOLCHAIN=local \
        timeout -k "$grace_seconds" "$go_seconds" go build -o "$work/spdx-check" .) ||
    lane_fail "go build of tests/release/spdx-check failed or took over $go_seconds s (go_build_seconds)"
# One document a line: split at line ends alone, as a path may hold a blank.
set -f
old_ifs=$IFS
IFS='
'
# shellcheck disable=SC2086 # split at line ends on purpose
set -- $documents
IFS=$old_ifs
set +f
"$work/spdx-check" "$@"
