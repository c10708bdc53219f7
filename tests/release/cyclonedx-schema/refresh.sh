#!/bin/sh
# Copies the CycloneDX 1.6 JSON schemas, and the licence they come under,
# out of the CycloneDX library that package-lock.json pins, byte for byte,
# and writes their sums into SHA256SUMS, which release.sbom_cyclonedx
# checks before it reads them. For the maintainer, not the test suite: it
# needs npm and its registry. A newer pin is
#
#   npm install --package-lock-only @cyclonedx/cyclonedx-library@VERSION
#   sh refresh.sh
#
# run in this directory (then README.md's version and the changelog).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
package=@cyclonedx/cyclonedx-library
# The schemas the 1.6 JSON validation reads: the document's, and the two
# it refers to.
schemas="bom-1.6.SNAPSHOT.schema.json spdx.SNAPSHOT.schema.json jsf-0.82.SNAPSHOT.schema.json"

pin=$(python3 -c 'import json, sys
entry = json.load(open(sys.argv[1]))["packages"]["node_modules/" + sys.argv[2]]
print(entry["version"], entry["integrity"])' "$here/package-lock.json" "$package")
version=${pin% *}
integrity=${pin#* }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && npm pack --silent "$package@$version" >/dev/null)
tarball=$(find "$scratch" -maxdepth 1 -name '*.tgz')
got="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w 0)"
[ "$got" = "$integrity" ] || {
    echo "refresh.sh: $package $version from npm is not the one package-lock.json pins ($got, not $integrity)" >&2
    exit 1
}
tar -xzf "$tarball" -C "$scratch"
for file in $schemas; do
    cp "$scratch/package/res/schema/$file" "$here/$file"
done
cp "$scratch/package/LICENSE" "$scratch/package/NOTICE" "$here/"
# shellcheck disable=SC2086 # the names hold no blanks
(cd "$here" && sha256sum $schemas LICENSE NOTICE >SHA256SUMS)
echo "refresh.sh: $package $version: $schemas, LICENSE and NOTICE copied; SHA256SUMS written"
