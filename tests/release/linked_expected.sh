#!/bin/sh
# What a build tree's binary must declare of the libraries linked into it,
# for the package checks to hold the packages against, from sources that
# the build's own derivation (cmake/linked-libraries.cmake, with
# tables/libraries.txt) does not read:
#   - which libraries: the archives the link map (TREE/rmdx.map) says
#     members were taken from, each of which must have a "package" row of
#     tests/release/golden/linked.txt for ARCH, and each such row an
#     archive in the map;
#   - the package, its version and source package: the control fields of
#     the very .deb that holds the archive the map names (the unpacked
#     musl-dev beside its .deb in the build cache, else the .deb of the
#     golden row's package in DEBS, the build root's kept .debs), whose
#     contents must list that archive; its source package must be the
#     golden row's;
#   - the copyright file: its bytes as that .deb (or the .deb of the
#     package the golden row says ships it, beside it) holds them, copied
#     to WORK/NAME.copyright;
#   - the licence (SPDX and in the copyright format), the holders and the
#     upstream version: the golden rows, written by hand.
# With --host in place of DEBS, for a binary linked with the machine's
# own packages (the sample Debian package), the package fields are what
# dpkg-query says of the installed package, which must hold the archive,
# and the upstream version is its source's; no copyright file is copied.
#
#   linked_expected.sh SOURCE_DIR ARCH TREE WORK DEBS|--host
#
# prints a line for each library, in the map's order, tab-separated:
#   NAME PACKAGE VERSION SOURCE SOURCE_VERSION UPSTREAM COPYRIGHT SPDX
#   DEP5 HOLDERS
# COPYRIGHT the copied file ("-" with --host), HOLDERS apart by "; ".
set -eu
# What dpkg-deb, dpkg-query and tar say is read, so they say it
# untranslated.
LC_ALL=C
export LC_ALL
usage="usage: linked_expected.sh SOURCE_DIR ARCH TREE WORK DEBS|--host"
source_dir=${1:?$usage}
arch=${2:?$usage}
tree=${3:?$usage}
work=${4:?$usage}
debs=${5:?$usage}
golden="$source_dir/tests/release/golden/linked.txt"
fail() {
    echo "FAILED: linked_expected.sh: $arch: $*" >&2
    exit 1
}
[ -f "$tree/rmdx.map" ] || fail "no link map $tree/rmdx.map"
mkdir -p "$work"
# shellcheck disable=SC2016 # dpkg's fields, not the shell's
format='${Package}\t${Version}\t${source:Package}\t${source:Version}\t${source:Upstream-Version}\n'

# The archives of the map's first section ("Archive member included to
# satisfy reference by file (symbol)"), ARCHIVE(MEMBER) in the first
# column, each once, in its order.
archives=$(awk '/^(Discarded input sections|Memory Configuration|Allocating common symbols)/ { exit }
    /^\/.*\.a\([^()]*\)$/ { sub(/\([^()]*\)$/, ""); if (!($0 in seen)) { seen[$0]; print } }' "$tree/rmdx.map")
[ -n "$archives" ] || fail "$tree/rmdx.map names no archive member"

# The one .deb of PACKAGE in DIR.
deb_of() { # dir package
    found=$(ls "$1/$2"_*.deb 2>/dev/null || true)
    [ -n "$found" ] || fail "no .deb of $2 in $1"
    [ "$(echo "$found" | wc -l)" -eq 1 ] || fail "more than one .deb of $2 in $1: $(echo "$found" | tr '\n' ' ')"
    echo "$found"
}

golden_field() { # kind name column
    awk -F '\t' -v kind="$1" -v arch="$arch" -v name="$2" -v column="$3" \
        '$1 == kind && $2 == arch && $3 == name { print $column }' "$golden"
}

while IFS= read -r archive; do
    file=$(basename "$archive")
    name=$(awk -F '\t' -v arch="$arch" -v file="$file" '$1 == "package" && $2 == arch && $4 == file { print $3 }' "$golden")
    [ -n "$name" ] || fail "the link map names $archive, of no package row of $golden"
    source=$(golden_field package "$name" 5)
    copyright_package=$(golden_field package "$name" 6)
    copyright_file=$(golden_field package "$name" 7)
    dep5=$(golden_field package "$name" 8)
    spdx=$(golden_field library "$name" 4)
    # pkg:deb/debian/NAME@VERSION?...; cpe:2.3:a:VENDOR:PRODUCT:VERSION:...
    package=$(golden_field library "$name" 5 | sed -n 's|^pkg:deb/debian/\([^@]*\)@.*|\1|p')
    upstream=$(golden_field library "$name" 6 | cut -d : -f 6)
    holders=$(golden_field library "$name" 7)
    if [ -z "$spdx" ] || [ -z "$package" ] || [ -z "$upstream" ] || [ -z "$holders" ]; then
        fail "$golden has no library row of $name with its licence, package URL, CPE and holders"
    fi
    if [ "$debs" = --host ]; then
        fields=$(dpkg-query -W -f="$format" "$package") || fail "dpkg-query knows no installed $package"
        dpkg-query -L "$package" | grep -qxF "$archive" || fail "the installed $package holds no $archive"
        upstream=$(echo "$fields" | cut -f 5)
        copyright=-
    else
        # An unpacked package of the build cache: DIR/root/usr/..., its
        # .deb in DIR.
        case "$archive" in
        */root/usr/*) dir=${archive%%/root/usr/*} inner=/usr/${archive#*/root/usr/} ;;
        *) dir=$debs inner=$archive ;;
        esac
        deb=$(deb_of "$dir" "$package")
        dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -qxF ".$inner" || fail "$deb holds no $inner"
        fields=$(dpkg-deb --show --showformat="$format" "$deb") || fail "dpkg-deb cannot read $deb"
        [ "$(echo "$fields" | cut -f 1)" = "$package" ] || fail "$deb is no package $package"
        copyright_deb=$deb
        [ "$copyright_package" = "$package" ] || copyright_deb=$(deb_of "$dir" "$copyright_package")
        copyright="$work/$name.copyright"
        dpkg-deb --fsys-tarfile "$copyright_deb" | tar -xOf - "./$copyright_file" >"$copyright" ||
            fail "$copyright_deb holds no $copyright_file"
    fi
    [ "$(echo "$fields" | cut -f 3)" = "$source" ] ||
        fail "$package's source package is $(echo "$fields" | cut -f 3), not the golden row's $source"
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$package" "$(echo "$fields" | cut -f 2)" "$source" \
        "$(echo "$fields" | cut -f 4)" "$upstream" "$copyright" "$spdx" "$dep5" "$holders"
done <<EOF
$archives
EOF

# Every library the golden rows say is linked, the map names.
awk -F '\t' -v arch="$arch" '$1 == "package" && $2 == arch { print $4 }' "$golden" >"$work/golden-archives"
while IFS= read -r file; do
    echo "$archives" | awk -v end="/$file" 'substr($0, length($0) - length(end) + 1) == end { found = 1 } END { exit !found }' ||
        fail "the golden rows say $file is linked, and the link map names no member of it"
done <"$work/golden-archives"
