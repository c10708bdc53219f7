#!/bin/sh
# Makes the release page the way it ships: each architecture's preset
# configured and built into BUILD_ROOT/<arch>, then cmake/release.cmake
# over those trees into DIST (the flat files, the build record, SHA256SUMS
# and the repositories). Runs inside the build root (script/in-root), from
# the top of the source tree to release; outside the root it refuses, as a
# page made there would ship the machine's toolchain and no build record.
#
#   cmake/release-page.sh [-DNAME=VALUE...] BUILD_ROOT DIST [ARCH...]
#
# Every architecture of tables/architectures.txt, or those ARCHs alone (a
# partial page, for a check of one architecture's files). The -D settings
# go to each configure, after the preset's. Relative paths are taken from
# the source tree. The build runs CMAKE_BUILD_PARALLEL_LEVEL jobs, by
# default one a processor.
set -eu
usage="usage: cmake/release-page.sh [-DNAME=VALUE...] BUILD_ROOT DIST [ARCH...]"
settings=
while [ "$#" -gt 0 ]; do
    case $1 in
    -D?*=*) settings="$settings$1
" ;;
    *) break ;;
    esac
    shift
done
[ "$#" -ge 2 ] || { echo "$usage" >&2; exit 2; }
build_root=$1
dist=$2
shift 2
if [ ! -f CMakePresets.json ] || [ ! -f cmake/release.cmake ]; then
    echo "release page: $(pwd) is not the top of a source tree" >&2
    exit 1
fi
[ -f /.rmdx-root ] || { echo "release page: not in the build root (script/in-root)" >&2; exit 1; }
if [ "$#" -eq 0 ]; then
    # shellcheck source=lib/architectures.sh
    . lib/architectures.sh
    # shellcheck disable=SC2046 # names, split on purpose
    set -- $(architectures)
    partial=
else
    partial=$(printf '%s;' "$@")
    partial=-DARCHITECTURES=${partial%;}
fi
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL
for arch in "$@"; do
    # One setting a line, split there alone.
    (
        set -f
        IFS='
'
        # shellcheck disable=SC2086 # the settings, one a line
        exec cmake --preset "$arch" -B "$build_root/$arch" $settings
    )
    cmake --build "$build_root/$arch"
done
# The page is made beside DIST and takes its place only once whole: a
# failed step leaves the last page as it was, never half of a new one.
rm -rf "$dist.new"
trap 'rm -rf "$dist.new"' EXIT
cmake -DBUILD_ROOT="$build_root" -DDIST="$dist.new" ${partial:+"$partial"} -P cmake/release.cmake
rm -rf "$dist.old"
[ ! -e "$dist" ] || mv "$dist" "$dist.old"
mv "$dist.new" "$dist"
rm -rf "$dist.old"
