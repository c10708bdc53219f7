#!/bin/sh
# Packs the test machine's initramfs (cpio newc): the files of TREE (a
# directory, or "-" for none) at the root, INIT as /init, and every further
# file in /lane under its own name.
#
#   make_initramfs.sh OUTPUT TREE INIT FILE...
set -eu

usage="usage: make_initramfs.sh OUTPUT TREE INIT FILE..."
output=${1:?$usage}
tree=${2:?$usage}
init=${3:?$usage}
shift 3

stage=$(mktemp -d "${output}.stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/dev" "$stage/proc" "$stage/tmp" "$stage/lane"
if [ "$tree" != - ]; then
    cp -a "$tree/." "$stage/"
fi
cp "$init" "$stage/init"
for file in "$@"; do
    cp "$file" "$stage/lane/"
done
chmod 0755 "$stage" "$stage/init" "$stage/lane"

(cd "$stage" && find . | LC_ALL=C sort | cpio -o -H newc --reproducible --quiet) >"$output.tmp"
mv "$output.tmp" "$output"
