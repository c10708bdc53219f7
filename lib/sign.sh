#!/bin/sh
# Signs a finished release page, and changes none of its files: every
# signature is a file of its own beside what it covers, so the page keeps
# working as built (SHA256SUMS, the bills of materials and the
# repositories' listings stay true) and a rebuild without any key still
# gets every byte SHA256SUMS lists.
#
#   [RMDX_SIGNING_KEY=KEY] [RMDX_ATTESTATION_KEY=KEY.pem] script/sign-release [DIST]
#
# With RMDX_SIGNING_KEY, gpg with the maintainer's OpenPGP key makes
# DIST/SHA256SUMS.asc, a detached ASCII-armoured signature over
# DIST/SHA256SUMS, and DIST/rmdx-release.gpg, that key's public part as a
# keyring gpgv reads. Then the repositories of DIST/repository
# (cmake/release-repositories.sh): apt/InRelease and apt/Release.gpg over
# apt/Release, dnf/repodata/repomd.xml.asc over repomd.xml, and the same
# public key as rmdx-archive-keyring.gpg (apt's Signed-By) and
# rmdx-archive-keyring.asc (dnf's gpgkey). The packages themselves are not
# signed: apt and dnf check each against the sha256 of the signed
# listings (rmdx.repo sets repo_gpgcheck), and a package signature would
# change the bytes that every listing, sum and rebuild covers.
#
# With RMDX_ATTESTATION_KEY, an ECDSA P-256 private key in PEM (lib/attest.py;
# RMDX_ATTESTATION_PASSWORD holds its passphrase, or openssl asks), makes
# DIST/rmdx-VERSION.intoto.jsonl: the DSSE envelope of the page's SLSA
# provenance (rmdx-VERSION.provenance.json, which SHA256SUMS lists), then
# one of each bill of materials; and DIST/rmdx-attestation.pub, the key's
# public half.
#
# DIST is taken from the directory this is run in (the source tree's dist/
# when not given). KEY is anything gpg's --local-user takes (a fingerprint
# is best); the secret keys stay with the maintainer (GNUPGHOME, if set)
# and never in this repository. SHA256SUMS lists every other release
# file, so one signature covers them all; the public keys are not among
# them, as a signature cannot vouch for its own key: users compare their
# fingerprints with ones published elsewhere. A release without these
# files is complete, only unsigned; either key alone signs its part, and
# the other's absence is said in one line. script/build runs this when
# either is set.
set -eu
key=${RMDX_SIGNING_KEY:-}
attestation_key=${RMDX_ATTESTATION_KEY:-}
if [ -z "$key" ] && [ -z "$attestation_key" ]; then
    echo "sign-release: set RMDX_SIGNING_KEY, RMDX_ATTESTATION_KEY or both to the keys to sign with" >&2
    exit 2
fi

dist=${1:-$(dirname "$0")/../dist}
if [ ! -f "$dist/SHA256SUMS" ]; then
    echo "sign-release: no $dist/SHA256SUMS; run script/build first" >&2
    exit 1
fi

# The attestations first: they cover files alone, and a failure here
# leaves the gpg signatures of an earlier run untouched.
if [ -n "$attestation_key" ]; then
    for tool in openssl python3; do
        command -v "$tool" >/dev/null ||
            { echo "sign-release: $tool is not installed (Debian packages openssl and python3)" >&2; exit 1; }
    done
    [ -f "$attestation_key" ] || { echo "sign-release: no attestation key $attestation_key" >&2; exit 1; }
    set -- "$dist"/rmdx-*.provenance.json
    { [ "$#" -eq 1 ] && [ -f "$1" ]; } ||
        { echo "sign-release: $dist holds no one provenance statement (rmdx-VERSION.provenance.json); run script/build first" >&2; exit 1; }
    envelopes=${1%.provenance.json}.intoto.jsonl
    rm -f "$envelopes" "$dist/rmdx-attestation.pub"
    python3 "$(dirname "$0")/attest.py" sign --key "$attestation_key" --out "$envelopes" --sboms "$dist" "$1"
    python3 "$(dirname "$0")/attest.py" public-key --key "$attestation_key" --out "$dist/rmdx-attestation.pub"
else
    echo "sign-release: no RMDX_ATTESTATION_KEY: the page gets no signed provenance (rmdx-VERSION.intoto.jsonl)"
fi
if [ -z "$key" ]; then
    echo "sign-release: no RMDX_SIGNING_KEY: SHA256SUMS and the repositories stay unsigned"
    exit 0
fi

for tool in gpg gpgv; do
    command -v "$tool" >/dev/null ||
        { echo "sign-release: $tool is not installed (Debian packages gnupg and gpgv)" >&2; exit 1; }
done
rm -f "$dist/SHA256SUMS.asc" "$dist/rmdx-release.gpg"
gpg --batch --yes --local-user "$key" --armor --detach-sign \
    --output "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS"
# Only the key, its user id and its own signatures: what gpgv needs to
# check the signature, and nothing of the maintainer's other keys.
gpg --batch --export --export-options export-minimal --output "$dist/rmdx-release.gpg" "$key"
if [ ! -s "$dist/rmdx-release.gpg" ]; then
    echo "sign-release: gpg exported no public key for $key" >&2
    exit 1
fi
# As a user checks it: with nothing but the published keyring.
keyring="$(cd "$dist" && pwd)/rmdx-release.gpg"
gpgv --keyring "$keyring" "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS"
echo "sign-release: $dist/SHA256SUMS.asc, $dist/rmdx-release.gpg"

repository=$dist/repository
[ -d "$repository" ] || exit 0
for file in apt/Release dnf/repodata/repomd.xml; do
    [ -f "$repository/$file" ] ||
        { echo "sign-release: no $repository/$file; run script/build first" >&2; exit 1; }
done
rm -f "$repository/apt/InRelease" "$repository/apt/Release.gpg" "$repository/dnf/repodata/repomd.xml.asc" \
    "$repository/rmdx-archive-keyring.gpg" "$repository/rmdx-archive-keyring.asc"
gpg --batch --yes --local-user "$key" --clearsign --output "$repository/apt/InRelease" "$repository/apt/Release"
gpg --batch --yes --local-user "$key" --armor --detach-sign --output "$repository/apt/Release.gpg" "$repository/apt/Release"
gpg --batch --yes --local-user "$key" --armor --detach-sign --output "$repository/dnf/repodata/repomd.xml.asc" \
    "$repository/dnf/repodata/repomd.xml"
cp "$keyring" "$repository/rmdx-archive-keyring.gpg"
gpg --batch --export --export-options export-minimal --armor --output "$repository/rmdx-archive-keyring.asc" "$key"
gpgv --keyring "$keyring" "$repository/apt/InRelease"
gpgv --keyring "$keyring" "$repository/apt/Release.gpg" "$repository/apt/Release"
gpgv --keyring "$keyring" "$repository/dnf/repodata/repomd.xml.asc" "$repository/dnf/repodata/repomd.xml"
echo "sign-release: $repository (apt/InRelease, apt/Release.gpg, dnf/repodata/repomd.xml.asc, rmdx-archive-keyring.gpg and .asc)"
