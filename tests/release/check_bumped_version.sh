#!/bin/sh
# The version is written once, in project() of CMakeLists.txt (and the
# changelogs): a copy of the sources with only that version changed (its
# last part one higher), as a release is cut, must build, and pass the release, install, packaging and ELF layout
# tests of its own x86_64 tree, which find the version where the build
# takes it.
#
#   check_bumped_version.sh SOURCE_DIR WORK_DIR
set -eu
usage="usage: check_bumped_version.sh SOURCE_DIR WORK_DIR"
# shellcheck source=tests/check.sh
. "$(dirname "$0")/../check.sh"
source_dir=$(cd "${1:?$usage}" && pwd)
fresh_work "${2:?$usage}"

version=$(sed -n 's/^project(rmdx VERSION \([0-9]*\.[0-9]*\.[0-9]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || { echo "FAILED: no MAJOR.MINOR.PATCH version in project() of $source_dir/CMakeLists.txt"; exit 1; }
bumped="${version%.*}.$((${version##*.} + 1))"

# A git work tree of its own, its commit of the sources' date, so that
# the source date and commit are taken as from any clone.
epoch=$(git -C "$source_dir" log -1 --format=%ct) ||
    { echo "FAILED: no git history in $source_dir for the copy's date"; exit 1; }
sh "$(dirname "$0")/../copy_sources.sh" "$source_dir" "$work/src"
sed -i "s/^project(rmdx VERSION $version /project(rmdx VERSION $bumped /" "$work/src/CMakeLists.txt"
grep -q "^project(rmdx VERSION $bumped " "$work/src/CMakeLists.txt" || { echo "FAILED: the copy's version is not $bumped"; exit 1; }
# As a release is cut: the sample Debian packaging's changelog names the
# new version too, with the sample's own revision.
sed -i "1s/^rmdx ($version-0+sample1)/rmdx ($bumped-0+sample1)/" "$work/src/packaging/debian/changelog"
grep -q "^rmdx ($bumped-0+sample1)" "$work/src/packaging/debian/changelog" ||
    { echo "FAILED: packaging/debian/changelog does not begin with rmdx ($version-0+sample1)"; exit 1; }
git -C "$work/src" init -q
git -C "$work/src" add -A
GIT_AUTHOR_DATE="@$epoch +0000" GIT_COMMITTER_DATE="@$epoch +0000" \
    git -C "$work/src" -c user.name=rmdx -c user.email=rmdx@invalid commit -q -m "sources at $bumped"

echo "version $version, the copy's $bumped"
if ! (cd "$work/src" && cmake --preset x86_64 && cmake --build --preset x86_64) >"$work/build.log" 2>&1; then
    tail -n 60 "$work/build.log"
    fail "the copy at $bumped does not configure or build"
elif ! (cd "$work/src" && ctest --test-dir build/x86_64 --output-on-failure --no-tests=error \
    -L '^(release|install|packaging|elf)$'); then
    fail "a release, install, packaging or ELF layout test fails at $bumped"
elif [ ! -f "$work/src/build/x86_64/tests/release/work/one/dist/rmdx-$bumped-x86_64" ]; then
    fail "the copy's release holds no rmdx-$bumped-x86_64"
fi
finish "ok: at $bumped the release, install, packaging and ELF layout tests pass"
