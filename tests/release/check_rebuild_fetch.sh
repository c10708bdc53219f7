#!/bin/sh
# script/rebuild takes the recorded packages from another archive, a
# directory of .debs, when asked; names every package it cannot get with
# its version and sha256; refuses a .deb whose sha256 is not the record's;
# and refuses a build record that is not the one the page's SHA256SUMS
# lists. The archive is made from the build cache: the musl-dev that this
# build tree linked (its linked-musl-deb.txt), recorded as a release's
# build record records it.
#
#   check_rebuild_fetch.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -eu
usage="usage: check_rebuild_fetch.sh SOURCE_DIR BUILD_DIR WORK_DIR"
source_dir=${1:?$usage}
build_dir=${2:?$usage}
work=${3:?$usage}
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd -P)

deb=$(head -n 1 "$build_dir/linked-musl-deb.txt")
[ -f "$deb" ] || { echo "FAILED: $build_dir links no musl-dev .deb of the build cache ($deb)"; exit 1; }
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
suite=$(basename "$(dirname "$deb")" | sed 's/-[^-]*$//')
sum=$(sha256sum "$deb" | cut -d ' ' -f 1)
name=$(basename "$deb")

page="$work/page"
mkdir -p "$page"
cat >"$page/rmdx-check.buildinfo" <<EOF
Format: 1
Source: rmdx
Version: 0
Source-Commit: 0123456789abcdef0123456789abcdef01234567
Source-Date-Epoch: 1
Build-Root: $suite
Build-Root-Packages: musl-dev
Packages:
 $suite musl-dev $version $arch $sum
EOF
(cd "$page" && sha256sum rmdx-check.buildinfo >SHA256SUMS)

mkdir -p "$work/good" "$work/empty" "$work/wrong/pool"
cp "$deb" "$work/good/"
# A planted .deb under the recorded name: the same package with one
# byte more.
cp "$deb" "$work/wrong/pool/$name"
printf x >>"$work/wrong/pool/$name"

failures=0
# case, archive, expected status, text the output must hold
check() { # CASE ARCHIVE STATUS TEXT
    status=0
    RMDX_REBUILD_WORK="$work/rebuild-$1" "$source_dir/script/rebuild" "$page" --archive "$2" --fetch-only \
        >"$work/$1.log" 2>&1 || status=$?
    if [ "$status" -ne "$3" ] || ! grep -qF -- "$4" "$work/$1.log"; then
        echo "FAILED: $1: status $status (expected $3), output without '$4':"
        cat "$work/$1.log"
        failures=$((failures + 1))
    else
        echo "ok: $1: status $status, '$4'"
    fi
}
check recorded "$work/good" 0 "1 recorded packages fetched, every sha256 as recorded"
check missing "$work/empty" 1 "missing musl-dev $version ($arch, $suite), sha256 $sum"
check planted "$work/wrong" 1 "refused $name: its sha256 is $(sha256sum "$work/wrong/pool/$name" | cut -d ' ' -f 1), the record's $sum"

# A record changed after SHA256SUMS was made is not the page's.
echo " $suite musl-dev $version $arch $sum" >>"$page/rmdx-check.buildinfo"
check tampered_record "$work/good" 1 "rmdx-check.buildinfo is not the build record SHA256SUMS lists"

[ "$failures" -eq 0 ] || exit 1
echo "ok: the rebuild takes the recorded packages from a directory, names the missing one, refuses a wrong one and a changed record"
