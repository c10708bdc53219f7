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

entry="$cache/go/spdx-tools-trixie"
unpacked_packages "$entry" trixie golang-github-spdx-tools-golang-dev golang-github-anchore-go-struct-converter-dev
gopath="$entry/root/usr/share/gocode"
[ -d "$gopath/src/github.com/spdx/tools-golang" ] || lane_fail "$entry holds no tools-golang sources"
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
