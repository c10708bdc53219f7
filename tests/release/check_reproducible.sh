#!/bin/sh
# Builds the release twice, from two copies of the source tree under
# different paths, and requires byte-identical tarballs and SHA256SUMS.
#
#   check_reproducible.sh SOURCE_DIR WORK_DIR
#
# Both builds get the same SOURCE_DATE_EPOCH, as two builders of one
# commit would; everything else (the source path, the build path, the
# time of the build) differs.
set -eu

source_dir=$(cd "${1:?usage: check_reproducible.sh SOURCE_DIR WORK_DIR}" && pwd)
work=${2:?usage: check_reproducible.sh SOURCE_DIR WORK_DIR}
arches="aarch64 armhf i386 x86_64"
SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 1700000000)
export SOURCE_DATE_EPOCH

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

build_release() { # copy-dir
    mkdir -p "$1"
    tar -C "$source_dir" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$1" -xf -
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

build_release "$work/one"
sleep 1 # a build time that leaked into the bytes would differ
build_release "$work/second-source-tree"

failures=0
for file in SHA256SUMS $(for arch in $arches; do echo "rmdx-*-$arch.tar.gz"; done); do
    first=$(find "$work/one/dist" -maxdepth 1 -name "$file" | head -n 1)
    name=$(basename "${first:-$file}")
    if [ -z "$first" ]; then
        echo "FAILED: the release has no $file"
        failures=$((failures + 1))
    elif cmp "$first" "$work/second-source-tree/dist/$name"; then
        echo "ok: $name identical"
    else
        echo "FAILED: $name differs between the two builds"
        failures=$((failures + 1))
    fi
done

# The tarballs hold what an install holds, under one top directory.
for arch in $arches; do
    members=$(tar -tzf "$work"/one/dist/rmdx-*-"$arch".tar.gz | grep -v '/$' | sed 's|^[^/]*/||')
    expected="bin/rmdx
share/man/man1/rmdx.1"
    if [ "$members" = "$expected" ]; then
        echo "ok: $arch tarball holds bin/rmdx and share/man/man1/rmdx.1"
    else
        echo "FAILED: $arch tarball holds:"
        echo "$members"
        failures=$((failures + 1))
    fi
done
if [ "$(cut -d ' ' -f 3 "$work/one/dist/SHA256SUMS" | sort)" = "$(cd "$work/one/dist" && printf '%s\n' rmdx-*.tar.gz | sort)" ] &&
    (cd "$work/one/dist" && sha256sum --quiet -c SHA256SUMS); then
    echo "ok: SHA256SUMS covers the tarballs"
else
    echo "FAILED: SHA256SUMS does not match the tarballs"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
