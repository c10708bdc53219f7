#!/bin/sh
# A release made where git cannot give the source date stops with git's
# own words and says how to set SOURCE_DATE_EPOCH; with it set, the date
# is taken from it.
#
#   check_source_date.sh SOURCE_DIR WORK_DIR
set -eu

source_dir=$(cd "${1:?usage: check_source_date.sh SOURCE_DIR WORK_DIR}" && pwd)
work=${2:?usage: check_source_date.sh SOURCE_DIR WORK_DIR}
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

# A tree outside every repository: what `git archive` or a tarball gives.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cp -R "$source_dir/CMakeLists.txt" "$source_dir/cmake" "$tree/"

failures=0
status=0
env -u SOURCE_DATE_EPOCH GIT_CEILING_DIRECTORIES="$tree" \
    cmake -DBUILD_ROOT="$work/none" -DDIST="$work/dist" -P "$tree/cmake/release.cmake" >"$work/out" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
    echo "FAILED: the release went on without a source date"
    failures=$((failures + 1))
elif grep -q 'not a git repository' "$work/out" && grep -q 'Set SOURCE_DATE_EPOCH' "$work/out"; then
    echo "ok: without git, the release stops with git's error and names SOURCE_DATE_EPOCH"
else
    echo "FAILED: the release stopped without git's error or the hint:"
    cat "$work/out"
    failures=$((failures + 1))
fi

# With the date set, the release gets past it to the missing build.
status=0
SOURCE_DATE_EPOCH=1700000000 GIT_CEILING_DIRECTORIES="$tree" \
    cmake -DBUILD_ROOT="$work/none" -DDIST="$work/dist" -P "$tree/cmake/release.cmake" >"$work/out" 2>&1 || status=$?
if [ "$status" -ne 0 ] && grep -q 'no build in' "$work/out" && ! grep -q 'cannot take the source date' "$work/out"; then
    echo "ok: SOURCE_DATE_EPOCH stands in for git"
else
    echo "FAILED: with SOURCE_DATE_EPOCH set (status $status):"
    cat "$work/out"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
