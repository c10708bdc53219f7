#!/bin/sh
# Validates every CycloneDX bill of materials of a release with the
# CycloneDX project's own library, against the CycloneDX 1.6 JSON schema
# it ships, compares the identifiers of each with the SPDX document beside
# it, and shows that the validator refuses planted faults
# (tests/release/cyclonedx-validator/validate.js says which).
#
#   check_cyclonedx.sh SOURCE_DIR DIST WORK_DIR
#
# The library and the JSON Schema packages its validator loads come from
# npm at the versions tests/release/cyclonedx-validator/package-lock.json
# pins, with their integrity sums, installed once (without the optional
# XML packages, which build native code) into the test cache
# ($RMDX_TEST_CACHE, default /var/cache/rmdx-tests) under its lock: a
# second run needs no network.
set -eu

usage="usage: check_cyclonedx.sh SOURCE_DIR DIST WORK_DIR"
source_dir=$(cd "${1:?$usage}" && pwd)
dist=${2:?$usage}
work=${3:?$usage}
validator="$source_dir/tests/release/cyclonedx-validator"
limits_table="$source_dir/cmake/limits.txt"
# shellcheck disable=SC2034 # read by apt_suite.sh
fail_prefix="cyclonedx check"
# shellcheck source=script/apt_suite.sh
. "$source_dir/script/apt_suite.sh"

for tool in node npm; do
    command -v "$tool" >/dev/null || lane_fail "$tool is not installed (Debian's nodejs and npm)"
done
rm -rf "$work"
mkdir -p "$work"
documents=$(find "$dist" -maxdepth 1 -name '*.cdx.json' | sort)
[ -n "$documents" ] || lane_fail "no CycloneDX bill of materials in $dist"

# One entry per lock file.
entry="$cache/npm/cyclonedx-validator-$(sha256sum <"$validator/package-lock.json" | cut -c 1-16)"
hold_entry "$entry"
if [ ! -f "$entry/node_modules/@cyclonedx/cyclonedx-library/package.json" ]; then
    npm_seconds=$(limit npm_install_seconds)
    rm -rf "$entry/new"
    mkdir -p "$entry/new"
    cp "$validator/package.json" "$validator/package-lock.json" "$entry/new/"
    (cd "$entry/new" && timeout -k "$grace_seconds" "$npm_seconds" npm ci --cache "$entry/npm-cache" \
        --omit=optional --ignore-scripts --no-audit --no-fund --loglevel=error) ||
        lane_fail "npm ci of tests/release/cyclonedx-validator failed or took over $npm_seconds s (npm_install_seconds)"
    rm -rf "$entry/node_modules" "$entry/npm-cache"
    mv "$entry/new/node_modules" "$entry/node_modules"
    rm -rf "$entry/new"
fi

# shellcheck disable=SC2086 # the documents' paths hold no blanks
NODE_PATH="$entry/node_modules" node "$validator/validate.js" $documents
