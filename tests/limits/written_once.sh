#!/bin/sh
# No test registered but by rmdx_add_test (cmake/add-test.cmake), which
# bounds it by a row of tables/limits.txt, and no timeout, wait or retry
# count written as a number of its own outside that table. Comments are
# not looked at: they may say what a bound is for.
#
#   written_once.sh SOURCE_DIR
#
# One line FILE:LINE: TEXT for each finding; the status is 1 when there is
# any.
set -eu
cd "${1:?usage: written_once.sh SOURCE_DIR}"

# The tracked files of a git work tree's top, else every file but the
# build trees (an archive of the sources, or a fixture).
if [ "$(git rev-parse --show-toplevel 2>/dev/null || true)" = "$(pwd -P)" ]; then
    files=$(git ls-files)
else
    files=$(find . -path ./build -prune -o -path ./dist -prune -o -path ./.git -prune -o -type f -print | sed 's|^\./||')
fi
files=$(printf '%s\n' "$files" | grep -E '(\.sh|\.cmake|CMakeLists\.txt|\.cpp|\.h|\.py|^script/[^/.]+|^\.ci/[^/.]+)$' |
    grep -v -x -E 'tests/limits/written_once\.sh|tests/limits/planted/.*' || true)
[ -n "$files" ] || { echo "written_once: no script, CMake file or source in $(pwd)" >&2; exit 2; }

# Each file's lines with their comments taken out, as FILE:LINE: TEXT.
code() {
    printf '%s\n' "$files" | while IFS= read -r file; do
        [ -f "$file" ] || continue
        case $file in
        *.cpp | *.h) comment='(^|[[:space:]])//.*$' ;;
        *) comment='(^|[[:space:]])#.*$' ;;
        esac
        LC_ALL=C awk -v file="$file" -v comment="$comment" \
            '{ sub(comment, ""); if ($0 ~ /[^[:space:]]/) print file ":" FNR ": " $0 }' "$file"
    done
}

registered='(^|[^a-z_])(add_test|gtest_discover_tests|gtest_add_tests)[[:space:]]*\(|(^|[[:space:](])TIMEOUT([[:space:]"]|$)'
written='timeout +(-k +)?[0-9]|-(timeout|max_total_time)=[0-9]|::Timeout=[0-9]|flock .*-w +[0-9]|(^|[ ;&|(])sleep +[0-9]'
written="$written|[a-z_]*(seconds|timeout|attempts|retries)[a-z_]* *= *[1-9]|set\\([a-z_]*(seconds|timeout|attempts|retries)[a-z_]* +[0-9]"
written="$written|attempt[a-z_]*\"? +-(ge|gt|le|lt|eq) +[0-9]|math\\(EXPR [a-z_]*(seconds|timeout|limit|attempts)[a-z_]* [^)]*[0-9][0-9]"
lines=$(mktemp)
trap 'rm -f "$lines"' EXIT
code >"$lines"

findings=$(
    grep -E '^[^:]*(CMakeLists\.txt|\.cmake):[0-9]+: ' "$lines" | grep -v '^cmake/add-test\.cmake:' |
        grep -E "$registered" | sed 's/$/   (a test registered or bounded but by rmdx_add_test)/' || true
    grep -E "^[^:]*:[0-9]+:.*($written)" "$lines" | sed 's/$/   (a bound written outside tables\/limits.txt)/' || true
    grep -E '^[^:]*:[0-9]+:.*[ ;&|(]flock ' "$lines" | grep -v -E 'flock .*-w ' |
        sed 's/$/   (a lock waited for with no deadline: flock -w)/' || true
)
if [ -n "$findings" ]; then
    printf '%s\n' "$findings"
    echo "written_once: FAILED, $(printf '%s\n' "$findings" | wc -l) findings in $(printf '%s\n' "$files" | wc -l) files"
    exit 1
fi
echo "written_once: ok, $(printf '%s\n' "$files" | wc -l) files: every test registered by rmdx_add_test, no bound written outside tables/limits.txt"
