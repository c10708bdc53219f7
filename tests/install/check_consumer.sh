#!/bin/sh
# Builds the product in consumer/ with rmdx taken in each way a CMake
# project can, installs it, and runs the installed rmdx: it must run the
# product's own ormadex beside it, and its bytes must be those of the
# launcher built on its own.
#
#   check_consumer.sh SOURCE_DIR WORK_DIR REFERENCE_RMDX
set -eu

usage="usage: check_consumer.sh SOURCE_DIR WORK_DIR REFERENCE_RMDX"
source_dir=$(cd "${1:?$usage}" && pwd)
work=${2:?$usage}
reference=${3:?$usage}
consumer=$(cd "$(dirname "$0")/consumer" && pwd)
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

failures=0
for way in subdirectory fetchcontent external; do
    build="$work/$way/build"
    prefix="$work/$way/prefix"
    if ! { cmake -S "$consumer" -B "$build" "-DRMDX_SOURCE=$source_dir" "-DRMDX_WAY=$way" &&
        cmake --build "$build" && cmake --install "$build" --prefix "$prefix"; } >"$work/$way.log" 2>&1; then
        cat "$work/$way.log"
        echo "FAILED: $way: the product does not build or install"
        failures=$((failures + 1))
        continue
    fi
    status=0
    output=$("$prefix/bin/rmdx" 'two words' '') || status=$?
    expected="product ormadex $prefix/bin/ormadex
[two words]
[]"
    if [ "$status" -ne 7 ] || [ "$output" != "$expected" ]; then
        echo "FAILED: $way: the installed rmdx gave status $status and:"
        echo "$output"
    elif ! cmp "$prefix/bin/rmdx" "$reference"; then
        echo "FAILED: $way: the installed rmdx differs from $reference"
    elif [ ! -f "$prefix/share/man/man1/rmdx.1" ]; then
        echo "FAILED: $way: no man page in $prefix/share/man/man1"
    else
        echo "ok: $way: the installed rmdx runs the product's ormadex, same bytes as a build of its own"
        continue
    fi
    failures=$((failures + 1))
done
[ "$failures" -eq 0 ]
