#!/bin/sh
# Signs a release: DIST/SHA256SUMS.asc, a detached ASCII-armoured OpenPGP
# signature over DIST/SHA256SUMS, made by gpg with the maintainer's key,
# and DIST/rmdx-release.gpg, that key's public part as a keyring gpgv
# reads, to publish with the release. Then the repositories of
# DIST/repository (cmake/release-repositories.sh): apt/InRelease and
# apt/Release.gpg over apt/Release, dnf/repodata/repomd.xml.asc over
# repomd.xml, and the same public key as rmdx-archive-keyring.gpg (apt's
# Signed-By) and rmdx-archive-keyring.asc (dnf's gpgkey).
#
#   RMDX_SIGNING_KEY=KEY script/sign-release [DIST]
#   RMDX_SIGNING_KEY=KEY script/sign-release --rpm FILE...
#
# The second form signs .rpm files in place (rpmsign --addsign), which
# changes their bytes: cmake/release.cmake runs it on each one as it is
# built, before SHA256SUMS and the bills of materials are made of them.
#
# DIST is taken from the directory this is run in (the source tree's dist/
# when not given). KEY is anything gpg's --local-user takes (a fingerprint
# is best); the secret key stays in the maintainer's own keyring
# (GNUPGHOME, if set) and never in this repository. SHA256SUMS lists
# every other release file, so this one signature covers them all; the
# keyring is not among them, as a signature cannot vouch for its own key:
# users compare its fingerprint with one published elsewhere. A release
# without the two files is complete, only unsigned. script/build runs this
# when RMDX_SIGNING_KEY is set.
set -eu
key=${RMDX_SIGNING_KEY:-}
if [ -z "$key" ]; then
    echo "sign-release: set RMDX_SIGNING_KEY to the key to sign with" >&2
    exit 2
fi

if [ "${1:-}" = --rpm ]; then
    shift
    for tool in gpg rpmsign; do
        command -v "$tool" >/dev/null ||
            { echo "sign-release: $tool is not installed (Debian packages gnupg and rpm)" >&2; exit 1; }
    done
    # Debian's rpm looks for gpg2 unless told where gpg is.
    rpmsign --define "_gpg_name $key" --define "__gpg $(command -v gpg)" --addsign "$@" >/dev/null ||
        { echo "sign-release: rpmsign could not sign $*" >&2; exit 1; }
    exit 0
fi

dist=${1:-$(dirname "$0")/../dist}
if [ ! -f "$dist/SHA256SUMS" ]; then
    echo "sign-release: no $dist/SHA256SUMS; run script/build first" >&2
    exit 1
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
