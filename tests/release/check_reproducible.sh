#!/bin/sh
# Builds the release twice, from two copies of the source tree, and requires
# the same files in both dist/ directories, byte for byte: whatever the
# release holds (binaries, tarballs, packages, bills of materials,
# SHA256SUMS), compared file by file whatever their names. The first
# build's dist/ is what the other release checks look at.
#
#   check_reproducible.sh SOURCE_DIR WORK_DIR
#
# Both builds get the same SOURCE_DATE_EPOCH and commit, as two builders of
# one commit would. Everything else the build might leak differs, as
# Debian's reprotest varies it:
#   the source and build paths     WORK/one, and a directory in $TMPDIR
#   the build cache                the machine's, and a copy elsewhere
#   the time                       now, and 373 days later (faketime; the
#                                  files' times as stored, as a machine
#                                  whose clock is that late reads them)
#   the time zone                  GMT+12 and GMT-14
#   the locale                     C.UTF-8 and fr_CH.UTF-8
#   the umask                      0022 and 0002
#   the user                       root and nobody
#   the order of directory entries as stored, and shuffled (disorderfs)
#   the processors                 one, with one job, and all, with a job each
# The second user and the shuffled directories need root.
set -eu

source_dir=$(cd "${1:?usage: check_reproducible.sh SOURCE_DIR WORK_DIR}" && pwd)
copy_sources="$(cd "$(dirname "$0")/.." && pwd)/copy_sources.sh"
work=${2:?usage: check_reproducible.sh SOURCE_DIR WORK_DIR}
arches=$(cd "$source_dir" && . lib/architectures.sh && architectures)
[ -n "$arches" ] || { echo "release check: no architecture in tables/architectures.txt" >&2; exit 1; }
# The Debian and rpm names of an architecture, as the release gives them.
debian_arch() { cmake -DARCH="$1" -P "$source_dir/cmake/release-arch-names.cmake" | cut -d ' ' -f 1; }
rpm_arch() { cmake -DARCH="$1" -P "$source_dir/cmake/release-arch-names.cmake" | cut -d ' ' -f 2; }
# The date and the commit the build itself would take (cmake/source-date.cmake,
# cmake/source-commit.cmake): the environment's, else git's. The copies
# have no git history of their own, so both builders are told them; a
# tree with neither stops here.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if ! SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct); then
        echo "release check: no SOURCE_DATE_EPOCH and no git history in $source_dir" >&2
        exit 1
    fi
fi
if [ -z "${RMDX_SOURCE_COMMIT:-}" ]; then
    if ! RMDX_SOURCE_COMMIT=$(git -C "$source_dir" rev-parse HEAD); then
        echo "release check: no RMDX_SOURCE_COMMIT and no git history in $source_dir" >&2
        exit 1
    fi
fi
export SOURCE_DATE_EPOCH RMDX_SOURCE_COMMIT

[ "$(id -u)" -eq 0 ] || { echo "release check: needs root, to build the second time as another user" >&2; exit 1; }
for tool in faketime disorderfs fusermount localedef setpriv taskset; do
    command -v "$tool" >/dev/null || { echo "release check: $tool is not installed" >&2; exit 1; }
done

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
# The second builder's tree, where its user can reach it (WORK may be
# below a directory only root may enter, as /root is).
second=$(mktemp -d "${TMPDIR:-/tmp}/rmdx-reproducible.XXXXXX")
chmod 755 "$second"
clean_up() {
    ! mountpoint -q "$second/source-tree" || fusermount -u "$second/source-tree"
    rm -rf "$second"
}
trap clean_up EXIT

# The builds of one copy, and its release: copy-dir, then the command that
# runs each step (the variation), then the build's parallel level.
build_release() { # copy-dir jobs command...
    copy=$1
    jobs=$2
    shift 2
    # What the builder saw, for the log and for the check that it varied.
    # shellcheck disable=SC2016 # expanded by the builder's shell
    "$@" sh -c 'echo "$(id -un), $(date +%Y), TZ $TZ, $(locale 2>/dev/null | sed -n "s/^LC_CTYPE=//p"), umask $(umask), $(nproc) processors"' \
        >"$work/$(basename "$copy").builder"
    for arch in $arches; do
        # shellcheck disable=SC2016 # expanded by the inner shell, from its arguments
        if ! "$@" sh -c 'cmake -S "$1" --preset "$2" -DBUILD_TESTING=OFF && cmake --build "$1/build/$2" --parallel "$3"' \
            sh "$copy" "$arch" "$jobs" >"$work/$(basename "$copy").$arch.log" 2>&1; then
            cat "$work/$(basename "$copy").$arch.log"
            # Why a compiler check failed, which the log above does not say.
            [ ! -f "$copy/build/$arch/CMakeFiles/CMakeError.log" ] || head -n 60 "$copy/build/$arch/CMakeFiles/CMakeError.log"
            echo "release check: the $arch build in $copy failed" >&2
            exit 1
        fi
    done
    if ! "$@" cmake -P "$copy/cmake/release.cmake" >"$work/$(basename "$copy").release.log" 2>&1; then
        cat "$work/$(basename "$copy").release.log"
        echo "release check: the release step in $copy failed" >&2
        exit 1
    fi
}

# A build time that leaked into the bytes must differ between the two:
# the second build starts in a later second than the first (and a year
# later, as faketime tells it), and the check says so rather than assume it.
first_start=$(date +%s)
sh "$copy_sources" "$source_dir" "$work/one"
build_release "$work/one" 1 env TZ=GMT+12 LANG=C.UTF-8 LC_ALL=C.UTF-8 taskset -c 0 sh -c 'umask 0022 && exec "$@"' sh

# The second builder: another build cache, holding what the first fetched
# (the build needs the network only for a cache entry it lacks), a locale
# of its own, another user, and the source tree seen through a file system
# that returns directory entries in a shuffled order.
machine_cache=${RMDX_BUILD_CACHE:-/var/cache/rmdx-build}
mkdir -p "$second/cache"
cp -a "$machine_cache/musl" "$second/cache/"
find "$second/cache" -name .lock -delete
mkdir -p "$second/locales"
localedef -i fr_CH -f UTF-8 "$second/locales/fr_CH.UTF-8" || {
    echo "release check: localedef cannot make fr_CH.UTF-8" >&2
    exit 1
}
mkdir -p "$second/stored" "$second/source-tree" "$second/home" "$second/tmp"
sh "$copy_sources" "$source_dir" "$second/stored"
chown -R nobody:nogroup "$second/stored" "$second/cache" "$second/home" "$second/tmp"
disorderfs --shuffle-dirents=yes --multi-user=yes "$second/stored" "$second/source-tree" >/dev/null
second_start=$(date +%s)
# From a directory its user may enter: the test's own may be below /root.
cd "$second"
build_release "$second/source-tree" "$(nproc)" \
    env TZ=GMT-14 LANG=fr_CH.UTF-8 LC_ALL=fr_CH.UTF-8 LANGUAGE=fr_CH:fr LOCPATH="$second/locales" \
    HOME="$second/home" TMPDIR="$second/tmp" RMDX_BUILD_CACHE="$second/cache" NO_FAKE_STAT=1 \
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
    faketime -f +373d sh -c 'umask 0002 && exec "$@"' sh
cd "$work"
if [ "$second_start" -le "$first_start" ]; then
    echo "release check: both builds started in second $first_start; a leaked build time would not show" >&2
    exit 1
fi
echo "first builder: $(cat "$work/one.builder")"
echo "second builder: $(cat "$work/source-tree.builder")"
if cmp -s "$work/one.builder" "$work/source-tree.builder" ||
    [ "$(cut -d , -f 2 "$work/one.builder")" = "$(cut -d , -f 2 "$work/source-tree.builder")" ] ||
    ! grep -q "$second/cache/" "$second/source-tree/build/x86_64/linked-libraries.txt" ||
    [ "$(stat -c %U "$second/stored/dist/SHA256SUMS")" != nobody ]; then
    echo "release check: the second builder did not differ in user, year, time zone, locale, umask and processors, or did not use its own build cache" >&2
    exit 1
fi

failures=0
# Every file the release must have, for each architecture: the bare binary
# (ARCH/rmdx, or rmdx-VERSION-ARCH on a flat page), its tarball, bills of
# materials and packages.
for arch in $arches; do
    for file in "$arch/rmdx rmdx-*-$arch" "rmdx-*-$arch.tar.gz" "rmdx-*-$arch.spdx.json" "rmdx-*-$arch.cdx.json" \
        "rmdx_*_$(debian_arch "$arch").deb" "rmdx-*-*.$(rpm_arch "$arch").rpm"; do
        found=
        for name in $file; do
            # shellcheck disable=SC2086 # the pattern is meant to expand
            ! ls "$work"/one/dist/$name >/dev/null 2>&1 || found=yes
        done
        if [ -z "$found" ]; then
            echo "FAILED: the release has no $file"
            failures=$((failures + 1))
        fi
    done
done
listing() { (cd "$1" && find . -type f | sort); }
listing "$work/one/dist" >"$work/one.files"
listing "$second/source-tree/dist" >"$work/second.files"
if ! diff "$work/one.files" "$work/second.files"; then
    echo "FAILED: the two builds made different files"
    failures=$((failures + 1))
fi
for file in $(listing "$work/one/dist"); do
    if cmp "$work/one/dist/$file" "$second/source-tree/dist/$file"; then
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
# the link map and dpkg-query say (linked_facts.py).
for arch in $arches; do
    tarball=$(ls "$work"/one/dist/rmdx-*-"$arch".tar.gz)
    linked="$work/linked-$arch.txt"
    if ! python3 "$source_dir/tests/release/linked_facts.py" "$source_dir" "$work/one/build/$arch" "$arch" >"$linked"; then
        echo "FAILED: $arch: linked_facts.py cannot tell what the binary holds"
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
    while IFS="$(printf '\t')" read -r _ package _ _ _ _ _ copyright _; do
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
listed=$(sed 's/^[0-9a-f]\{64\}  //' "$work/one/dist/SHA256SUMS" | sort)
page=$(cd "$work/one/dist" && find . -maxdepth 1 -type f ! -name SHA256SUMS ! -name SHA256SUMS.asc | sed 's|^\./||' | sort)
unlisted=$(printf '%s\n' "$page" | grep -vxF "$listed" || true)
copies_ok=yes
for file in $(cd "$work/one/dist" && find . -mindepth 2 -type f | sed 's|^\./||'); do
    case "$file" in
    repository/*.deb | repository/*.rpm) ;;
    repository/*) continue ;;
    esac
    printf '%s\n' "$listed" | grep -qxF "$file" ||
        grep -q "^$(sha256sum <"$work/one/dist/$file" | cut -d ' ' -f 1)  " "$work/one/dist/SHA256SUMS" ||
        { copies_ok=; echo "FAILED: $file is neither listed in SHA256SUMS nor a copy of a listed file"; }
done
if [ -z "$unlisted" ] && [ -n "$copies_ok" ] && (cd "$work/one/dist" && sha256sum --quiet --strict -c SHA256SUMS); then
    echo "ok: SHA256SUMS covers every file of the release"
else
    echo "FAILED: SHA256SUMS does not match the release's files (unlisted: ${unlisted:-none}):"
    cat "$work/one/dist/SHA256SUMS"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
