#!/bin/sh
# Builds the release a second time, from a copy of the source tree, and
# requires the files of the release page (PAGE/dist, made from the trees
# in PAGE/build by cmake/release-page.sh, as script/build makes it) byte for
# byte: whatever the release holds (binaries, tarballs, packages, bills of
# materials, the build record, SHA256SUMS, the repositories), compared
# file by file whatever their names. Both builds run in the build root
# (script/in-root), so that a machine of any Debian release compares the
# toolchain that ships; the second takes the source commit and date from
# the page's build record, as a rebuilder of the release would.
#
#   check_reproducible.sh SOURCE_DIR PAGE WORK_DIR
#
# WORK_DIR lies in the source tree, which is what the root sees of the
# machine. Everything else the build might leak differs, as Debian's
# reprotest varies it:
#   the source and build paths     PAGE, and a directory in the root's /tmp
#   the build cache                the machine's, and a copy elsewhere
#   the time                       now, and 373 days later (faketime; the
#                                  files' times as stored, as a machine
#                                  whose clock is that late reads them)
#   the time zone                  the machine's, and GMT-14
#   the locale                     the machine's, and fr_CH.UTF-8
#   the umask                      the machine's, and 0002
#   the user                       root and nobody
#   the order of directory entries as stored, and shuffled (disorderfs)
#   the processors                 all, with a job each, and one, with one
#                                  job
# The second builder's tools (faketime, disorderfs, the locales' sources)
# are packages of the root; the second user and the shuffled directories
# need root.
set -eu
usage="usage: check_reproducible.sh SOURCE_DIR PAGE WORK_DIR"
# What a builder saw, for the log and for the check that the two differ.
# shellcheck disable=SC2016 # expanded by the builder's shell
builder='echo "$(id -un), $(date +%Y), TZ ${TZ:-unset}, $(locale 2>/dev/null | sed -n "s/^LC_CTYPE=//p"), umask $(umask), $(nproc) processors"'

# In the root, as root: the second build, its dist/ copied to WORK/second.
if [ "${1:-}" = --second ]; then
    source_dir=$2
    work=$3
    for tool in faketime disorderfs fusermount localedef setpriv taskset; do
        command -v "$tool" >/dev/null || { echo "release check: the build root lacks $tool (lib/packages.sh)" >&2; exit 1; }
    done
    # Where its user can reach it, whatever directory the source tree lies
    # below (/root is for root alone).
    second=$(mktemp -d /tmp/rmdx-reproducible.XXXXXX)
    chmod 755 "$second"
    # shellcheck disable=SC2317 # run by the trap
    clean_up() {
        ! mountpoint -q "$second/source-tree" || fusermount -u "$second/source-tree"
        rm -rf "$second"
    }
    trap clean_up EXIT
    trap 'exit 1' INT TERM
    # Another build cache, holding what the first fetched (the build needs
    # the network only for a cache entry it lacks), a locale of its own,
    # another user, and the source tree seen through a file system that
    # returns directory entries in a shuffled order.
    mkdir -p "$second/cache" "$second/locales" "$second/stored" "$second/source-tree" "$second/home" "$second/tmp"
    cp -a "${RMDX_BUILD_CACHE:-/var/cache/rmdx-build}/musl" "$second/cache/"
    find "$second/cache" -name .lock -delete
    localedef -i fr_CH -f UTF-8 "$second/locales/fr_CH.UTF-8" ||
        { echo "release check: localedef cannot make fr_CH.UTF-8" >&2; exit 1; }
    sh "$source_dir/tests/copy_sources.sh" "$source_dir" "$second/stored"
    chown -R nobody:nogroup "$second/stored" "$second/cache" "$second/home" "$second/tmp"
    disorderfs --shuffle-dirents=yes --multi-user=yes "$second/stored" "$second/source-tree" >/dev/null
    date +%s >"$work/second.start"
    cd "$second"
    # shellcheck disable=SC2016 # expanded by the builder's shell
    set -- env TZ=GMT-14 LANG=fr_CH.UTF-8 LC_ALL=fr_CH.UTF-8 LANGUAGE=fr_CH:fr LOCPATH="$second/locales" \
        HOME="$second/home" TMPDIR="$second/tmp" RMDX_BUILD_CACHE="$second/cache" NO_FAKE_STAT=1 \
        CMAKE_BUILD_PARALLEL_LEVEL=1 taskset -c 0 setpriv --reuid=nobody --regid=nogroup --clear-groups \
        faketime -f +373d sh -c 'umask 0002 && cd "$0" && exec "$@"' "$second/source-tree"
    "$@" sh -c "$builder" >"$work/second.builder"
    if ! "$@" sh cmake/release-page.sh -DBUILD_TESTING=OFF build dist >"$work/second.log" 2>&1; then
        tail -n 80 "$work/second.log"
        echo "release check: the second build failed (its log: $work/second.log)" >&2
        exit 1
    fi
    if ! grep -q "$second/cache/" "$second/stored/build/x86_64/linked-libraries.txt" ||
        [ "$(stat -c %U "$second/stored/dist/SHA256SUMS")" != nobody ]; then
        echo "release check: the second builder did not use its own build cache, or was not nobody" >&2
        exit 1
    fi
    rm -rf "$work/second"
    cp -R "$second/stored/dist" "$work/second"
    exit 0
fi

source_dir=$(cd "${1:?$usage}" && pwd -P)
page=$(cd "${2:?$usage}" && pwd -P)
work=${3:?$usage}
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd -P)
case "$work" in
"$source_dir"/*) ;;
*) echo "release check: $work lies outside the source tree, where the build root cannot see it" >&2; exit 1 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "release check: needs root, to enter the build root" >&2; exit 1; }
arches=$(cd "$source_dir" && . lib/architectures.sh && architectures)
[ -n "$arches" ] || { echo "release check: no architecture in tables/architectures.txt" >&2; exit 1; }
# The Debian and rpm names of an architecture, as the release gives them.
debian_arch() { cmake -DARCH="$1" -P "$source_dir/cmake/release-arch-names.cmake" | cut -d ' ' -f 1; }
rpm_arch() { cmake -DARCH="$1" -P "$source_dir/cmake/release-arch-names.cmake" | cut -d ' ' -f 2; }
version=$(sh "$source_dir/lib/version.sh" "$source_dir" version)
dist="$page/dist"

failures=0
# The build record: made in the root alone, so a page without one was
# built elsewhere. It names this version, the commit the sources are, the
# root's suite and asked packages as lib/packages.sh has them, every
# package installed in the root with the sha256 of the .deb the root
# holds, and each architecture's musl-dev.
record="$dist/rmdx-$version.buildinfo"
[ -f "$record" ] || { echo "FAILED: the page $dist has no build record rmdx-$version.buildinfo: it was not made in the build root" >&2; exit 1; }
field() { sed -n "s/^$1: //p" "$record"; }
SOURCE_DATE_EPOCH=$(field Source-Date-Epoch)
RMDX_SOURCE_COMMIT=$(field Source-Commit)
export SOURCE_DATE_EPOCH RMDX_SOURCE_COMMIT
root=$("$source_dir/script/build-root")
# shellcheck disable=SC2016 # expanded by the inner shell
asked=$(cd "$source_dir" && sh -c '. lib/packages.sh && echo "$root_suite" $root_packages')
record_ok=yes
# A tree git cannot read takes its commit from git archive's file.
head=$(git -C "$source_dir" rev-parse HEAD 2>/dev/null) || head=$(cat "$source_dir/cmake/source-commit.txt")
case "$RMDX_SOURCE_COMMIT" in "$head" | "$head with uncommitted changes") ;; *) record_ok= ;; esac
[ "$(field Version)" = "$version" ] && [ "$(field Build-Root) $(field Build-Root-Packages)" = "$asked" ] &&
    [ -n "$SOURCE_DATE_EPOCH" ] || record_ok=
installed=$(LC_ALL=C dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Package} ${Version} ${Architecture}\n' | sort)
recorded=$(sed -n '/^Packages:$/,$p' "$record" | awk -v suite="$(field Build-Root)" '$1 == suite && $2 != "musl-dev" { print $2, $3, $4 }' | sort)
[ "$installed" = "$recorded" ] || { record_ok=; echo "the root holds:"; echo "$installed"; echo "the record lists:"; echo "$recorded"; }
while read -r _ package package_version architecture sum; do
    deb="$root/var/cache/apt/archives/${package}_$(echo "$package_version" | sed 's/:/%3a/')_$architecture.deb"
    [ "$package" = musl-dev ] || [ "$(sha256sum <"$deb" | cut -d ' ' -f 1)" = "$sum" ] ||
        { record_ok=; echo "the record's sha256 of $package $package_version is not that of $deb"; }
done <<EOF
$(sed -n '/^Packages:$/,$p' "$record" | sed 1d)
EOF
for arch in $arches; do
    grep -q "^ [a-z]* musl-dev [^ ]* $(debian_arch "$arch") [0-9a-f]\{64\}$" "$record" ||
        { record_ok=; echo "the record names no musl-dev of $arch"; }
done
if [ -n "$record_ok" ]; then
    echo "ok: the build record names $version, commit $RMDX_SOURCE_COMMIT, the root's $(echo "$installed" | wc -l) packages with their sums and each architecture's musl-dev"
else
    echo "FAILED: the build record $record does not say what the page was built from"
    failures=$((failures + 1))
fi

# The second build, in the root; what the page's builder saw is what the
# root's shell sees here, the environment being passed on as it is.
cd "$source_dir"
# shellcheck disable=SC2016 # expanded by the inner shell
script/in-root sh -c "$builder" >"$work/page.builder"
script/in-root sh "$source_dir/tests/release/check_reproducible.sh" --second "$source_dir" "$work"
echo "page builder: $(cat "$work/page.builder")"
echo "second builder: $(cat "$work/second.builder")"
# A build time that leaked into the bytes must differ between the two:
# the second build starts in a later second than the page was made (and
# a year later, as faketime tells it).
if [ "$(cat "$work/second.start")" -le "$(stat -c %Y "$dist/SHA256SUMS")" ]; then
    echo "release check: the second build started in the second the page was made; a leaked build time would not show" >&2
    exit 1
fi
for column in 1 2 3 4 5 6; do
    [ "$column" -ne 6 ] || [ "$(nproc)" -gt 1 ] || continue
    if [ "$(cut -d , -f "$column" "$work/page.builder")" = "$(cut -d , -f "$column" "$work/second.builder")" ]; then
        echo "release check: the two builders did not differ in field $column (user, year, time zone, locale, umask, processors)" >&2
        exit 1
    fi
done

# Every file the release must have, for each architecture: the bare binary
# (ARCH/rmdx, or rmdx-VERSION-ARCH on a flat page), its tarball, bills of
# materials and packages.
for arch in $arches; do
    for file in "$arch/rmdx rmdx-*-$arch" "rmdx-*-$arch.tar.gz" "rmdx-*-$arch.spdx.json" "rmdx-*-$arch.cdx.json" \
        "rmdx_*_$(debian_arch "$arch").deb" "rmdx-*-*.$(rpm_arch "$arch").rpm"; do
        found=
        for name in $file; do
            # shellcheck disable=SC2086 # the pattern is meant to expand
            ! ls "$dist"/$name >/dev/null 2>&1 || found=yes
        done
        if [ -z "$found" ]; then
            echo "FAILED: the release has no $file"
            failures=$((failures + 1))
        fi
    done
done
listing() { (cd "$1" && find . -type f | sort); }
listing "$dist" >"$work/one.files"
listing "$work/second" >"$work/second.files"
if ! diff "$work/one.files" "$work/second.files"; then
    echo "FAILED: the two builds made different files"
    failures=$((failures + 1))
fi
for file in $(listing "$dist"); do
    if cmp "$dist/$file" "$work/second/$file"; then
        echo "ok: ${file#./} identical"
    else
        echo "FAILED: ${file#./} differs between the two builds"
        failures=$((failures + 1))
    fi
done

# The tarballs hold what an install holds and the licences, under one top
# directory: rmdx's own and the copyright file of the package of each
# library whose code the link put into the binary (musl always; libgcc
# where it was linked, with the GPL-3 its copyright file points to), as
# the link map, the golden rows and the .debs linked say, each copyright
# file the bytes its .deb holds (linked_expected.sh).
for arch in $arches; do
    tarball=$(ls "$dist"/rmdx-*-"$arch".tar.gz)
    linked="$work/linked-$arch.txt"
    if ! sh "$source_dir/tests/release/linked_expected.sh" "$source_dir" "$arch" "$page/build/$arch" \
        "$work/expected-$arch" "$root/var/cache/apt/archives" >"$linked"; then
        echo "FAILED: $arch: linked_expected.sh cannot tell what the binary must declare"
        failures=$((failures + 1))
        continue
    fi
    members=$(tar -tzf "$tarball" | grep -v '/$' | sed 's|^[^/]*/||' | sort)
    expected=$({
        printf '%s\n' bin/rmdx share/man/man1/rmdx.1 share/rmdx/cmake/rmdxConfig.cmake \
            share/rmdx/cmake/rmdxConfigVersion.cmake share/doc/rmdx/LICENSE
        awk -F '\t' '{ print "share/doc/rmdx/third-party/" $2 ".copyright" } $1 == "libgcc" { print "share/doc/rmdx/third-party/GPL-3" }' "$linked"
    } | sort)
    if [ "$members" != "$expected" ]; then
        echo "FAILED: $arch tarball holds:"
        echo "$members"
        echo "not, as $linked says:"
        echo "$expected"
        failures=$((failures + 1))
        continue
    fi
    texts_ok=yes
    tar -xzOf "$tarball" --wildcards '*/share/doc/rmdx/LICENSE' | cmp -s - "$source_dir/LICENSE" || texts_ok=
    while IFS="$(printf '\t')" read -r _ package _ _ _ _ copyright _; do
        tar -xzOf "$tarball" --wildcards "*/third-party/$package.copyright" | cmp -s - "$copyright" || texts_ok=
    done <"$linked"
    if printf '%s\n' "$members" | grep -qx 'share/doc/rmdx/third-party/GPL-3'; then
        tar -xzOf "$tarball" --wildcards '*/third-party/GPL-3' | cmp -s - /usr/share/common-licenses/GPL-3 || texts_ok=
        tar -xzOf "$tarball" --wildcards '*/third-party/libgcc-*.copyright' | grep -q 'GCC RUNTIME LIBRARY EXCEPTION' || texts_ok=
    fi
    if [ -n "$texts_ok" ]; then
        echo "ok: $arch tarball holds bin/rmdx, the man page and the licence texts of rmdx and of $(cut -f 2 "$linked" | paste -sd ' ')"
    else
        echo "FAILED: $arch tarball's licences differ from LICENSE and the copyright files (and GPL-3) of the linked packages"
        failures=$((failures + 1))
    fi
done

# SHA256SUMS lists every file on the release page (the top of dist/) but
# itself and its signature, and each line holds; a file in a directory
# below is either listed or the very bytes of one that is, but for the
# repositories' own metadata (their indexes, signatures, sample source
# files and key), whose packages are such copies too.
listed=$(sed 's/^[0-9a-f]\{64\}  //' "$dist/SHA256SUMS" | sort)
top_files=$(cd "$dist" && find . -maxdepth 1 -type f ! -name SHA256SUMS ! -name SHA256SUMS.asc | sed 's|^\./||' | sort)
unlisted=$(printf '%s\n' "$top_files" | grep -vxF "$listed" || true)
copies_ok=yes
for file in $(cd "$dist" && find . -mindepth 2 -type f | sed 's|^\./||'); do
    case "$file" in
    repository/*.deb | repository/*.rpm) ;;
    repository/*) continue ;;
    esac
    printf '%s\n' "$listed" | grep -qxF "$file" ||
        grep -q "^$(sha256sum <"$dist/$file" | cut -d ' ' -f 1)  " "$dist/SHA256SUMS" ||
        { copies_ok=; echo "FAILED: $file is neither listed in SHA256SUMS nor a copy of a listed file"; }
done
if [ -z "$unlisted" ] && [ -n "$copies_ok" ] && (cd "$dist" && sha256sum --quiet --strict -c SHA256SUMS); then
    echo "ok: SHA256SUMS covers every file of the release"
else
    echo "FAILED: SHA256SUMS does not match the release's files (unlisted: ${unlisted:-none}):"
    cat "$dist/SHA256SUMS"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
