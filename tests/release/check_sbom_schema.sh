#!/bin/sh
# Validates every bill of materials of a release against the SPDX 2.3 JSON
# schema that the SPDX project publishes (in its own repository at the
# tag v2.3, schemas/spdx-schema.json), with the JSON Schema validator ajv, and shows
# that the validator refuses documents that break the schema: a package
# without its name, a relationship type SPDX does not define, a creation
# time in another format.
#
#   check_sbom_schema.sh SOURCE_DIR DIST WORK_DIR
#
# The schema is the file tests/release/spdx-2.3-schema.json, checked
# against its published sha256 before use. ajv comes from npm at the
# versions tests/release/spdx-validator/package-lock.json pins, with their
# integrity sums, installed once into the test cache ($RMDX_TEST_CACHE,
# default /var/cache/rmdx-tests) under its lock: a second run needs no
# network.
set -eu

usage="usage: check_sbom_schema.sh SOURCE_DIR DIST WORK_DIR"
source_dir=$(cd "${1:?$usage}" && pwd)
dist=${2:?$usage}
work=${3:?$usage}
schema="$source_dir/tests/release/spdx-2.3-schema.json"
schema_sha256=239208b7ac287b3cf5d9a9af23f9d69863971102a5e1587a27a398b43490b89b
lock="$source_dir/tests/release/spdx-validator/package-lock.json"
limits_table="$source_dir/cmake/limits.txt"
# shellcheck source=script/limits.sh
. "$source_dir/script/limits.sh"

fail() {
    echo "FAILED: $*"
    exit 1
}

[ -f "$schema" ] ||
    fail "no $schema: it is the SPDX 2.3 JSON schema, schemas/spdx-schema.json at the tag v2.3 of the SPDX project's repository (sha256 $schema_sha256)"
[ "$(sha256sum <"$schema" | cut -d ' ' -f 1)" = "$schema_sha256" ] ||
    fail "$schema is not the published SPDX 2.3 schema (sha256 $schema_sha256)"
for tool in node npm python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done

# The validator, one entry per lock file.
cache=${RMDX_TEST_CACHE:-/var/cache/rmdx-tests}
# shellcheck disable=SC2034 # read by apt_suite.sh
fail_prefix="sbom schema check"
# shellcheck source=script/apt_suite.sh
. "$source_dir/script/apt_suite.sh"
entry="$cache/npm/spdx-validator-$(sha256sum <"$lock" | cut -c 1-16)"
hold_entry "$entry"
ajv="$entry/node_modules/ajv-cli/dist/index.js"
if [ ! -f "$ajv" ]; then
    rm -rf "$entry/new"
    mkdir -p "$entry/new"
    cp "$source_dir/tests/release/spdx-validator/package.json" "$lock" "$entry/new/"
    (cd "$entry/new" && timeout -k "$(limit kill_grace_seconds)" "$(limit npm_install_seconds)" npm ci --cache "$entry/npm-cache" \
        --no-audit --no-fund --ignore-scripts --loglevel=error) ||
        fail "npm ci of tests/release/spdx-validator failed or took over $(limit npm_install_seconds) s"
    rm -rf "$entry/node_modules"
    mv "$entry/new/node_modules" "$entry/node_modules"
    rm -rf "$entry/new"
fi

validate() { # document
    node "$ajv" validate --spec=draft7 --strict=false --all-errors --errors=text -c ajv-formats -s "$schema" -d "$1" 2>&1
}

rm -rf "$work"
mkdir -p "$work"
documents=$(find "$dist" -maxdepth 1 -name '*.spdx.json' | sort)
[ -n "$documents" ] || fail "no bill of materials in $dist"
for document in $documents; do
    if output=$(validate "$document"); then
        echo "ok: $output"
    else
        echo "$output"
        fail "$(basename "$document") does not validate against the SPDX 2.3 schema"
    fi
done

# The validator must refuse what breaks the schema, in a copy of the first
# document.
first=$(printf '%s\n' "$documents" | head -n 1)
python3 - "$first" "$work" <<'EOF'
import json
import sys

source, work = sys.argv[1:3]
faults = {
    "package-without-name": lambda doc: doc["packages"][0].pop("name"),
    "unknown-relationship": lambda doc: doc["relationships"][0].update(relationshipType="LINKS_STATICALLY"),
    "created-not-iso-8601": lambda doc: doc["creationInfo"].update(created="2026-12-21 05:00:00"),
}
for name, plant in faults.items():
    with open(source) as file:
        doc = json.load(file)
    plant(doc)
    with open(f"{work}/{name}.spdx.json", "w") as file:
        json.dump(doc, file, indent=2)
EOF
for fault in package-without-name unknown-relationship created-not-iso-8601; do
    if output=$(validate "$work/$fault.spdx.json"); then
        echo "$output"
        fail "the validator took a document with the fault $fault"
    fi
    echo "ok: the fault $fault is refused: $(printf '%s\n' "$output" | grep -v ' invalid$' | head -n 1)"
done
echo "ok: every bill of materials validates against the SPDX 2.3 schema, and the validator refuses the planted faults"
