#!/bin/sh
# The copy of the sources that the release and packaging checks build from
# holds no build tree, wherever one lies and whatever it is called, and
# keeps every other file, including directories whose names merely look
# like a build tree's.
#
#   check_copy_sources.sh WORK_DIR
set -eu

work=${1:?usage: check_copy_sources.sh WORK_DIR}
rm -rf "$work"
mkdir -p "$work/tree"
work=$(cd "$work" && pwd)
tree="$work/tree"

for file in CMakeLists.txt src/a.cpp build-notes/read.me obj/kept.txt \
    b/CMakeCache.txt b/rmdx _build/CMakeCache.txt sub/obj-x86_64-linux-gnu/CMakeCache.txt \
    build/x86_64/CMakeCache.txt build/x86_64/rmdx dist/rmdx.tar.gz .git/HEAD \
    build/rebuild/root/usr/bin/cc notes/CACHEDIR.TAG; do
    mkdir -p "$(dirname "$tree/$file")"
    echo "$file" >"$tree/$file"
done
# A cache directory, as script/rebuild tags its work: left out; a file of
# that name without the tag's signature (notes/ above) is kept.
echo "Signature: 8a477f597d28d172789f06886806bc55" >"$tree/build/rebuild/CACHEDIR.TAG"
# A copy made from inside one of the build trees, as the checks do.
sh "$(dirname "$0")/../copy_sources.sh" "$tree" "$tree/b/work/copy"

copied=$(cd "$tree/b/work/copy" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
expected="./CMakeLists.txt ./build-notes/read.me ./notes/CACHEDIR.TAG ./obj/kept.txt ./src/a.cpp "
if [ "$copied" = "$expected" ]; then
    echo "ok: the copy holds the sources and no build tree, rebuild work, dist/ or .git"
else
    echo "FAILED: the copy holds: $copied"
    echo "        expected:       $expected"
    exit 1
fi
