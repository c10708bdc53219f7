#!/bin/sh
# script/rebuild takes the recorded packages from another archive, a
# directory of .debs, when asked; names every package it cannot get with
# its version and sha256, and says in one line of an archive that has none
# of them, or that it cannot reach, that it is the archive's fault; refuses
# a .deb whose sha256 is not the record's; and, before it fetches
# anything, refuses a page whose files are not the ones its SHA256SUMS
# lists, the build record among them. The archive is made from the build
# cache: the musl-dev that this build tree linked (its
# linked-musl-deb.txt), recorded as a release's build record records it,
# and a small package made here.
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

# A second recorded package, so that one missing is not all missing.
mkdir -p "$work/small/DEBIAN"
printf 'Package: rmdx-check\nVersion: 1\nArchitecture: %s\nMaintainer: rmdx <rmdx@rmdx.invalid>\nDescription: a recorded package\n' \
    "$arch" >"$work/small/DEBIAN/control"
small=$work/rmdx-check_1_$arch.deb
dpkg-deb --root-owner-group --build "$work/small" "$small" >/dev/null
small_sum=$(sha256sum "$small" | cut -d ' ' -f 1)

page="$work/page"
mkdir -p "$page"
cat >"$page/rmdx-check.buildinfo" <<END
Format: 1
Source: rmdx
Version: 0
Source-Commit: 0123456789abcdef0123456789abcdef01234567
Source-Date-Epoch: 1
Build-Root: $suite
Build-Root-Packages: musl-dev
Packages:
 $suite musl-dev $version $arch $sum
 $suite rmdx-check 1 $arch $small_sum
END
# A page may lack the files it lists, but for the record.
echo notes >"$page/rmdx-check.txt"
echo binary >"$work/rmdx-check-$arch"
(cd "$page" && sha256sum rmdx-check.buildinfo rmdx-check.txt "$work/rmdx-check-$arch" |
    sed "s| $work/| |" >SHA256SUMS)

mkdir -p "$work/good" "$work/one" "$work/empty" "$work/wrong/pool"
cp "$deb" "$small" "$work/good/"
cp "$small" "$work/one/"
# A planted .deb under the recorded name: the same package with one
# byte more.
cp "$small" "$work/wrong/"
cp "$deb" "$work/wrong/pool/$name"
printf x >>"$work/wrong/pool/$name"
# apt reads a URI's blanks as %20.
url() { printf 'file://%s' "$1" | sed -e 's/%/%25/g' -e 's/ /%20/g'; }

failures=0
# The rebuild of PAGE with --archive, its status, a text its output must
# hold and how many lines of its own ("rebuild: ...") it prints; the
# seconds it took are printed.
check() { # CASE PAGE ARCHIVE STATUS TEXT LINES
    status=0
    started=$(date +%s)
    RMDX_REBUILD_WORK="$work/rebuild-$1" "$source_dir/script/rebuild" "$2" --archive "$3" --fetch-only \
        >"$work/$1.log" 2>&1 || status=$?
    took=$(($(date +%s) - started))
    own=$(grep -c '^rebuild: ' "$work/$1.log" || true)
    if [ "$status" -ne "$4" ] || ! grep -qF -- "$5" "$work/$1.log" || [ "$own" -ne "$6" ]; then
        echo "FAILED: $1: status $status (expected $4), $own lines of its own (expected $6), output without '$5':"
        cat "$work/$1.log"
        failures=$((failures + 1))
    else
        echo "ok: $1: status $status in $took s, '$5'"
    fi
}
check recorded "$page" "$work/good" 0 "2 recorded packages fetched, every sha256 as recorded" 1
check missing "$page" "$work/one" 1 "missing musl-dev $version ($arch, $suite), sha256 $sum" 2
check planted "$page" "$work/wrong" 1 "refused $name: its sha256 is $(sha256sum "$work/wrong/pool/$name" | cut -d ' ' -f 1), the record's $sum" 1
# An archive that has none of them, or cannot be reached: one line of the
# archive, not one of each package.
check none "$page" "$work/empty" 1 "$work/empty has none of the 2 recorded packages: it cannot be reached" 1
for case in "absent $(url "$work/absent")" "no_release $(url "$work/empty")" "refused http://127.0.0.1:9/debian"; do
    archive=${case#* }
    check "unreachable_${case%% *}" "$page" "$archive" 1 "rebuild: $archive: cannot" 1
done

# A page whose file is not the one SHA256SUMS lists is refused before
# anything is fetched, and so is a record changed after SHA256SUMS was
# made.
cp -R "$page" "$work/tampered"
echo changed >>"$work/tampered/rmdx-check.txt"
check tampered_page "$work/tampered" "$work/good" 1 "the page's files are not the ones SHA256SUMS lists: rmdx-check.txt" 1
echo " $suite musl-dev $version $arch $sum" >>"$page/rmdx-check.buildinfo"
check tampered_record "$page" "$work/good" 1 "the page's files are not the ones SHA256SUMS lists: rmdx-check.buildinfo" 1
for case in tampered_page tampered_record; do
    if [ -e "$work/rebuild-$case/debs" ] || [ -e "$work/rebuild-$case/apt-cache" ]; then
        echo "FAILED: $case: the rebuild fetched before it checked the page"
        failures=$((failures + 1))
    fi
done

# With --attest, the attestation an earlier rebuild left is removed
# before the page is checked: a rebuild that stops signs nothing and
# leaves nothing signed behind. Not --fetch-only, so in a work directory
# whose path holds no blank (debootstrap's).
cp -R "$work/tampered" "$work/attesting"
echo '{}' >"$work/attesting/rmdx-check.provenance.json"
(cd "$work/attesting" && sha256sum rmdx-check.provenance.json >>SHA256SUMS)
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$work/builder.pem" 2>/dev/null
echo stale >"$work/earlier.intoto.jsonl"
echo stale >"$work/earlier.pub"
attest_work=$(mktemp -d)
status=0
RMDX_REBUILD_WORK="$attest_work" "$source_dir/script/rebuild" "$work/attesting" --archive "$work/good" \
    --attest "$work/builder.pem" --builder-id https://rmdx.invalid/builders/check \
    --attestation-out "$work/earlier.intoto.jsonl" >"$work/attesting.log" 2>&1 || status=$?
rm -rf "$attest_work"
if [ "$status" -ne 1 ] || [ -e "$work/earlier.intoto.jsonl" ] || [ -e "$work/earlier.pub" ] ||
    ! grep -qF "the page's files are not the ones SHA256SUMS lists: rmdx-check.txt" "$work/attesting.log"; then
    echo "FAILED: attesting: status $status (expected 1), the earlier attestation: $(find "$work" -maxdepth 1 -name "earlier.*" | tr "\n" " ")"
    cat "$work/attesting.log"
    failures=$((failures + 1))
else
    echo "ok: attesting: status 1, the earlier attestation and key removed, '$(cat "$work/attesting.log")'"
fi

[ "$failures" -eq 0 ] || exit 1
echo "ok: the rebuild takes the recorded packages from a directory, names the missing one and an archive with none or out of reach, refuses a wrong one and a changed page or record"
