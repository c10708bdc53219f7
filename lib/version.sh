#!/bin/sh
# Prints what CMakeLists.txt says of the release, the one place it is
# written: the version of project(), the package revision of
# set(RMDX_PACKAGE_REVISION N), or both as the packages' VERSION-REVISION.
# Every script, CMake's and Python's included, asks this reader.
#
#   lib/version.sh SOURCE_DIR version|revision|package
set -eu
usage="usage: lib/version.sh SOURCE_DIR version|revision|package"
[ "$#" -eq 2 ] || { echo "$usage" >&2; exit 2; }
file=$1/CMakeLists.txt
[ -r "$file" ] || { echo "version: cannot read $file" >&2; exit 1; }
version=$(sed -n 's/^project(rmdx VERSION \([0-9][0-9]*\.[0-9][0-9]*\.[0-9][0-9]*\) .*/\1/p' "$file")
revision=$(sed -n 's/^set(RMDX_PACKAGE_REVISION \([1-9][0-9]*\))$/\1/p' "$file")
if [ -z "$version" ] || [ "$(printf '%s\n' "$version" | wc -l)" -ne 1 ]; then
    echo "version: $file has no single 'project(rmdx VERSION X.Y.Z ...)' line" >&2
    exit 1
fi
if [ -z "$revision" ] || [ "$(printf '%s\n' "$revision" | wc -l)" -ne 1 ]; then
    echo "version: $file has no single 'set(RMDX_PACKAGE_REVISION N)' line" >&2
    exit 1
fi
case $2 in
version) echo "$version" ;;
revision) echo "$revision" ;;
package) echo "$version-$revision" ;;
*) echo "$usage" >&2; exit 2 ;;
esac
