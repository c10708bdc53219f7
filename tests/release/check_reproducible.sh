#!/bin/sh
# Builds the release twice, from two copies of the source tree under
# different paths, and requires the same files in both dist/ directories,
# byte for byte: binaries, tarballs, packages, bills of materials and
# SHA256SUMS. The first build's dist/ is what the other release checks
# look at.
#
#   check_reproducible.sh SOURCE_DIR WORK_DIR
#
# Both builds get the same SOURCE_DATE_EPOCH, as two builders of one
# commit would; everything else (the source path, the build path, the
# time of the build) differs.
set -eu

source_dir=$(cd "${1:?usage: check_reproducible.sh SOURCE_DIR WORK_DIR}" && pwd)
work=${2:?usage: check_reproducible.sh SOURCE_DIR WORK_DIR}
arches=$(awk '$1 == "arch" { print $2 }' "$source_dir/cmake/architectures.txt")
[ -n "$arches" ] || { echo "release check: no architecture in cmake/architectures.txt" >&2; exit 1; }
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

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

build_release() { # copy-dir
    mkdir -p "$1"
    sh "$(dirname "$0")/../copy_sources.sh" "$source_dir" "$1"
    for arch in $arches; do
        if ! { cmake -S "$1" --preset "$arch" -DBUILD_TESTING=OFF &&
            cmake --build "$1/build/$arch"; } >"$1.$arch.log" 2>&1; then
            cat "$1.$arch.log"
            echo "release check: the $arch build in $1 failed" >&2
            exit 1
        fi
    done
    if ! cmake -P "$1/cmake/release.cmake" >"$1.release.log" 2>&1; then
        cat "$1.release.log"
        echo "release check: the release step in $1 failed" >&2
        exit 1
    fi
}

# A build time that leaked into the bytes must differ between the two:
# the second build starts in a later second than the first (four builds
# take longer than that), and the check says so rather than assume it.
first_start=$(date +%s)
build_release "$work/one"
second_start=$(date +%s)
build_release "$work/second-source-tree"
if [ "$second_start" -le "$first_start" ]; then
    echo "release check: both builds started in second $first_start; a leaked build time would not show" >&2
    exit 1
fi

failures=0
# Every file the release must have, for each architecture.
for arch in $arches; do
    for file in "$arch/rmdx" "rmdx-*-$arch.tar.gz" "rmdx-*-$arch.spdx.json" \
        "rmdx_*_$(debian_arch "$arch").deb" "rmdx-*-1.$(rpm_arch "$arch").rpm"; do
        # shellcheck disable=SC2086 # the pattern is meant to expand
        if ! ls "$work"/one/dist/$file >/dev/null 2>&1; then
            echo "FAILED: the release has no $file"
            failures=$((failures + 1))
        fi
    done
done
listing() { (cd "$1" && find . -type f | sort); }
listing "$work/one/dist" >"$work/one.files"
listing "$work/second-source-tree/dist" >"$work/second.files"
if ! diff "$work/one.files" "$work/second.files"; then
    echo "FAILED: the two builds made different files"
    failures=$((failures + 1))
fi
for file in $(listing "$work/one/dist"); do
    if cmp "$work/one/dist/$file" "$work/second-source-tree/dist/$file"; then
        echo "ok: ${file#./} identical"
    else
        echo "FAILED: ${file#./} differs between the two builds"
        failures=$((failures + 1))
    fi
done

# The tarballs hold what an install holds and the licences, under one top
# directory: rmdx's own and, for musl and libgcc, the copyright file of the
# package that holds the library that was linked.
for arch in $arches; do
    tarball=$(ls "$work"/one/dist/rmdx-*-"$arch".tar.gz)
    members=$(tar -tzf "$tarball" | grep -v '/$' | sed 's|^[^/]*/||')
    if printf '%s\n' "$members" | grep -Eqvx 'bin/rmdx|share/man/man1/rmdx\.1|share/doc/rmdx/LICENSE|share/doc/rmdx/third-party/GPL-3|share/doc/rmdx/third-party/(musl-dev|libgcc-[0-9]+-dev(-[a-z0-9]+-cross)?)\.copyright' ||
        [ "$(printf '%s\n' "$members" | wc -l)" -ne 6 ]; then
        echo "FAILED: $arch tarball holds:"
        echo "$members"
        failures=$((failures + 1))
    elif ! tar -xzOf "$tarball" --wildcards '*/share/doc/rmdx/LICENSE' | cmp - "$source_dir/LICENSE" ||
        ! tar -xzOf "$tarball" --wildcards '*/third-party/musl-dev.copyright' |
        cmp - "$(awk -F '\t' '$1 == "musl-dev" { print $3 }' "$work/one/build/$arch/linked-libraries.txt")" ||
        ! tar -xzOf "$tarball" --wildcards '*/third-party/GPL-3' | cmp - /usr/share/common-licenses/GPL-3 ||
        ! tar -xzOf "$tarball" --wildcards '*/third-party/libgcc-*.copyright' | grep -q 'GCC RUNTIME LIBRARY EXCEPTION'; then
        echo "FAILED: $arch tarball's licences differ from LICENSE, the linked musl-dev's copyright file and GPL-3, or lack the GCC Runtime Library Exception"
        failures=$((failures + 1))
    else
        echo "ok: $arch tarball holds bin/rmdx, the man page and the licence texts of rmdx, musl and libgcc"
    fi
done
expected_sums=$(listing "$work/one/dist" | sed 's|^\./||' | grep -vx SHA256SUMS)
if [ "$(cut -d ' ' -f 3 "$work/one/dist/SHA256SUMS" | sort)" = "$expected_sums" ] &&
    (cd "$work/one/dist" && sha256sum --quiet -c SHA256SUMS); then
    echo "ok: SHA256SUMS covers every other file of the release"
else
    echo "FAILED: SHA256SUMS does not match the tarballs and binaries:"
    cat "$work/one/dist/SHA256SUMS"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
