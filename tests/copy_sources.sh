#!/bin/sh
# Copies the source tree as a builder receives it: without .git, dist/ and
# every build tree in it. A build tree is any directory that holds a
# CMakeCache.txt, whatever its name and depth (build/<preset>, b/, _build/,
# dh's obj-<triplet>/), so that a copy made from inside a build tree never
# holds that tree, and so itself; and any directory tagged as a cache
# (CACHEDIR.TAG), as script/rebuild's work directory is.
#
#   copy_sources.sh SOURCE_DIR DEST_DIR
set -eu

usage="usage: copy_sources.sh SOURCE_DIR DEST_DIR"
source_dir=${1:?$usage}
dest=${2:?$usage}
mkdir -p "$dest"
tar -C "$source_dir" --exclude-tag-all=CMakeCache.txt --exclude-caches-all --exclude=./dist --exclude=./.git -cf - . | tar -C "$dest" -xf -
