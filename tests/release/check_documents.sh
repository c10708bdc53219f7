#!/bin/sh
# The package URLs of the release's documents against the purl
# project's own Python library, and the documents' writer
# (cmake/release_documents.py) on text no JSON writer by hand gets right
# (tests/release/check_documents.py says which cases).
#
#   check_documents.sh SOURCE_DIR DIST WORK_DIR
#
# The library is Debian's python3-packageurl, taken from trixie (Debian 12
# has none), a package of pure Python fetched with 'apt-get download'
# through a private apt and unpacked into the test cache ($RMDX_TEST_CACHE,
# default /var/cache/rmdx-tests) under its lock: a second run needs no
# network. The machine's python3 reads it, on Debian 12 and 13 alike.
set -eu

usage="usage: check_documents.sh SOURCE_DIR DIST WORK_DIR"
source_dir=$(cd "${1:?$usage}" && pwd)
dist=${2:?$usage}
work=${3:?$usage}
limits_table="$source_dir/tables/limits.txt"
# shellcheck disable=SC2034 # read by apt_suite.sh
fail_prefix="documents check"
# shellcheck source=lib/limits.sh
. "$source_dir/lib/limits.sh"
# shellcheck source=lib/apt_suite.sh
. "$source_dir/lib/apt_suite.sh"

rm -rf "$work"
mkdir -p "$work"
entry="$cache/python/packageurl-trixie"
unpacked_packages "$entry" trixie python3-packageurl
library="$entry/root/usr/lib/python3/dist-packages"
[ -f "$library/packageurl/__init__.py" ] || lane_fail "$entry holds no packageurl module"
echo "documents check: $(cat "$entry/taken")"
python3 -I "$source_dir/tests/release/check_documents.py" "$source_dir" "$dist" "$work" "$library"
