#!/bin/sh
# Reads every CycloneDX bill of materials of a release with the CycloneDX
# project's own Python library, and shows that it refuses planted faults
# (tests/release/check_cyclonedx.py says which, and what else it checks).
#
#   check_cyclonedx.sh SOURCE_DIR DIST
#
# The library is Debian's python3-cyclonedx-lib, taken from trixie (Debian
# 12 has none). Its validator needs jsonschema 4.18 or later (its
# "referencing"), which Debian 12's 4.10 is not, and jsonschema's needs a
# compiled rpds for trixie's Python alone: so trixie's python3.13 runs it
# too, with trixie's C library through that library's own dynamic loader,
# the same on a Debian 12 and a Debian 13 machine. Every package is
# fetched with 'apt-get download' through a private apt and unpacked
# into the test cache ($RMDX_TEST_CACHE, default /var/cache/rmdx-tests)
# under its lock: a second run needs no network, and the "taken" list
# printed first is what was read.
set -eu

usage="usage: check_cyclonedx.sh SOURCE_DIR DIST"
source_dir=$(cd "${1:?$usage}" && pwd)
dist=${2:?$usage}
limits_table="$source_dir/tables/limits.txt"
# shellcheck disable=SC2034 # read by apt_suite.sh
fail_prefix="cyclonedx check"
# shellcheck source=lib/limits.sh
. "$source_dir/lib/limits.sh"
# shellcheck source=lib/apt_suite.sh
. "$source_dir/lib/apt_suite.sh"

# The library and the validator with the format checkers of the formats
# the schemas use (rfc3987: uri, iri-reference; rfc3339-validator:
# date-time); the Python that reads them with the libraries its
# interpreter and the modules read here load. What the library's model
# and writer import (py-serializable, packageurl, sortedcontainers,
# license-expression) the validator does not.
entry="$cache/python/cyclonedx-trixie"
unpacked_packages "$entry" trixie python3-cyclonedx-lib \
    python3-jsonschema python3-referencing python3-rpds-py python3-attr python3-jsonschema-specifications \
    python3-rfc3987 python3-rfc3339-validator \
    python3.13-minimal libpython3.13-minimal libpython3.13-stdlib libc6 libgcc-s1 zlib1g libexpat1 libffi8
root="$entry/root"
[ -f "$root/usr/lib/python3/dist-packages/cyclonedx/validation/json.py" ] || lane_fail "$entry holds no cyclonedx module"
# The loader's name differs by architecture; it lies in the multiarch
# directory with the libraries it is to load.
loader=
for candidate in "$root"/usr/lib/*-linux-*/ld*.so.*; do
    [ -f "$candidate" ] || continue
    loader=$candidate
    break
done
[ -n "$loader" ] || lane_fail "$entry holds no dynamic loader of trixie's libc6"
echo "cyclonedx check: $(tr '\n' ' ' <"$entry/taken")"

# -I: none of the machine's Python settings or modules, only trixie's
# standard library and dist-packages, which the interpreter finds beside
# itself; -B: no byte code written into the shared cache.
exec env -i LC_ALL=C.UTF-8 "$loader" --library-path "$(dirname "$loader")" "$root/usr/bin/python3.13" -I -B \
    "$source_dir/tests/release/check_cyclonedx.py" "$dist"
