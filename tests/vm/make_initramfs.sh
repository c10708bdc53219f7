#!/bin/sh
# Packs the test machine's initramfs (cpio newc): INIT becomes /init, and
# every further file is copied into /lane under its own name.
#
#   make_initramfs.sh OUTPUT INIT FILE...
set -eu

output=${1:?usage: make_initramfs.sh OUTPUT INIT FILE...}
init=${2:?usage: make_initramfs.sh OUTPUT INIT FILE...}
shift 2

stage=$(mktemp -d "${output}.stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/dev" "$stage/proc" "$stage/tmp" "$stage/lane"
cp "$init" "$stage/init"
for file in "$@"; do
    cp "$file" "$stage/lane/"
done
chmod 0755 "$stage" "$stage/init" "$stage/lane"

(cd "$stage" && find . | LC_ALL=C sort | cpio -o -H newc --reproducible --quiet) >"$output.tmp"
mv "$output.tmp" "$output"
