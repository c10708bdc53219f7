#!/bin/sh
# The signed checksums, as a maintainer makes them and a user checks them:
# a throwaway key in a temporary GNUPGHOME signs the release's SHA256SUMS
# with script/sign-release, which writes the public key beside it; a user
# who downloaded one file checks it with sha256sum --ignore-missing and
# gpgv with that keyring alone, without a warning; and a single changed
# byte in any file SHA256SUMS lists (or in SHA256SUMS itself), a missing
# file or another key fails the check.
#
#   check_signature.sh SOURCE_DIR DIST WORK_DIR
set -eu
# What sha256sum and gpgv say is read, so they say it untranslated.
LC_ALL=C
export LC_ALL

usage="usage: check_signature.sh SOURCE_DIR DIST WORK_DIR"
# shellcheck source=tests/check.sh
. "$(dirname "$0")/../check.sh"
source_dir=$(cd "${1:?$usage}" && pwd)
dist=$(cd "${2:?$usage}" && pwd)
fresh_work "${3:?$usage}"
# The maintainer's GNUPGHOME holds gpg-agent's socket, whose path must be
# short (a socket address holds about 100 bytes), so it is not below the
# build tree. gpg starts the agent; it ends with the test, on every way
# out.
# shellcheck source=lib/limits.sh
. "$source_dir/lib/limits.sh"
# shellcheck source=tests/release/gpg_agents.sh
. "$(dirname "$0")/gpg_agents.sh"
maintainer=$(mktemp -d)
chmod 700 "$maintainer"
trap 'end_gpg_homes "$maintainer"; end_gpg_agents_below "$maintainer" "$work"; rm -rf "$maintainer"' EXIT
trap 'exit 1' HUP INT TERM

# A copy of the release, so that the changes below touch nothing shared.
cp -R "$dist" "$work/dist"

# Without a key the release stays as it is: complete, unsigned.
status=0
env -u RMDX_SIGNING_KEY -u RMDX_ATTESTATION_KEY "$source_dir/script/sign-release" "$work/dist" >"$work/nokey.out" 2>&1 || status=$?
if [ "$status" -eq 0 ] || [ -e "$work/dist/SHA256SUMS.asc" ] || ! grep -q RMDX_SIGNING_KEY "$work/nokey.out"; then
    fail "sign-release without RMDX_SIGNING_KEY (status $status): $(cat "$work/nokey.out")"
fi

export GNUPGHOME="$maintainer"
for who in 'rmdx test signer <signer@rmdx.invalid>' 'someone else <other@rmdx.invalid>'; do
    gpg --batch --passphrase '' --quick-generate-key "$who" ed25519 sign never \
        >"$work/keygen.out" 2>&1 || { cat "$work/keygen.out"; fail "gpg could not make a key"; exit 1; }
done
fingerprints=$(gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10 }')
fingerprint=$(echo "$fingerprints" | sed -n 1p)
other=$(echo "$fingerprints" | sed -n 2p)
gpg --batch --export "$other" >"$work/other.gpg"
# DIST as the maintainer names it: relative to where sign-release runs.
# The gpg key alone: no envelope, and one line that says so.
if ! (cd "$work" && env -u RMDX_ATTESTATION_KEY RMDX_SIGNING_KEY="$fingerprint" "$source_dir/script/sign-release" dist) \
    >"$work/sign.out" 2>&1; then
    cat "$work/sign.out"
    fail "sign-release with the key and a relative DIST failed"
fi
said=$(grep -c 'no RMDX_ATTESTATION_KEY' "$work/sign.out" || true)
if [ "$said" != 1 ] || [ -n "$(find "$work/dist" -name '*.intoto.jsonl' -o -name 'rmdx-attestation.pub')" ]; then
    fail "sign-release without RMDX_ATTESTATION_KEY: $(cat "$work/sign.out"); $(ls "$work/dist")"
fi
echo "ok: without the attestation key: '$(grep 'no RMDX_ATTESTATION_KEY' "$work/sign.out")'"
# Then the attestation key too, as a release is signed: every signing
# file a pipeline looks for is on the page, and no file SHA256SUMS lists
# changed.
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$maintainer/attestation.pem" 2>"$work/genpkey.out" ||
    fail "openssl could not make a key: $(cat "$work/genpkey.out")"
if ! RMDX_SIGNING_KEY=$fingerprint RMDX_ATTESTATION_KEY=$maintainer/attestation.pem \
    "$source_dir/script/sign-release" "$work/dist" >"$work/sign-both.out" 2>&1; then
    cat "$work/sign-both.out"
    fail "sign-release with both keys failed"
fi
(cd "$work/dist" && sha256sum --quiet -c SHA256SUMS) || fail "signing changed files that SHA256SUMS lists"
version=$(sh "$source_dir/lib/version.sh" "$source_dir" version)
for file in SHA256SUMS.asc rmdx-release.gpg "rmdx-$version.intoto.jsonl" rmdx-attestation.pub \
    repository/apt/InRelease repository/dnf/repodata/repomd.xml.asc; do
    [ -s "$work/dist/$file" ] || fail "the signed page lacks $file"
done
echo "ok: the signed page carries SHA256SUMS.asc, rmdx-release.gpg, rmdx-$version.intoto.jsonl ($(wc -l <"$work/dist/rmdx-$version.intoto.jsonl") envelopes), rmdx-attestation.pub and the repositories' signatures"
grep -q -- '-----BEGIN PGP SIGNATURE-----' "$work/dist/SHA256SUMS.asc" 2>/dev/null ||
    fail "SHA256SUMS.asc is not an ASCII-armoured signature"
keys=$(gpg --batch --with-colons --show-keys "$work/dist/rmdx-release.gpg" 2>/dev/null | awk -F: '$1 == "fpr" { print $10 }')
[ "$keys" = "$fingerprint" ] || fail "rmdx-release.gpg holds the keys '$keys', not the signer's $fingerprint alone"
if gpg --batch --list-packets "$work/dist/rmdx-release.gpg" 2>/dev/null | grep -q 'secret key packet'; then
    fail "rmdx-release.gpg holds a secret key"
fi
if grep -q 'rmdx-release.gpg\|SHA256SUMS' "$work/dist/SHA256SUMS"; then
    fail "SHA256SUMS lists the keyring or itself"
fi

# The user's side, on a flat release page: one file downloaded with
# SHA256SUMS, its signature and the keyring, then the two commands the
# README gives, in a directory of their own and with no keyring of gpg's.
unset GNUPGHOME
one=$(awk '$2 ~ /^rmdx_.*_amd64[.]deb$/ { print $2 }' "$work/dist/SHA256SUMS")
[ -n "$one" ] || fail "SHA256SUMS lists no amd64 .deb"
download="$work/download"
mkdir -p "$download/home"
chmod 700 "$download/home"
cp "$work/dist/$one" "$work/dist/SHA256SUMS" "$work/dist/SHA256SUMS.asc" "$work/dist/rmdx-release.gpg" "$download/"
check_one() { # sums and signature of the download; prints what the two commands say
    (cd "$download" && sha256sum -c --ignore-missing SHA256SUMS &&
        GNUPGHOME="$download/home" gpgv --keyring ./rmdx-release.gpg SHA256SUMS.asc SHA256SUMS) 2>&1
}
if output=$(check_one); then
    if ! printf '%s\n' "$output" | grep -q -x -F "$one: OK" ||
        ! printf '%s\n' "$output" | grep -q "Good signature from \"rmdx test signer" ||
        printf '%s\n' "$output" | grep -q -i 'not certified\|WARNING'; then
        fail "the one-file check says: $output"
    else
        echo "ok: one downloaded file checks, the commands say: $(printf '%s\n' "$output" | grep -e ': OK$' -e 'Good signature' | tr '\n' ' ')"
    fi
else
    fail "the one-file check fails: $output"
fi

# The whole release, by the signer's fingerprint (gpgv's status lines).
verify() { # dist
    gpgv --status-fd 1 --keyring "$1/rmdx-release.gpg" "$1/SHA256SUMS.asc" "$1/SHA256SUMS" 2>/dev/null |
        grep -q "^\[GNUPG:\] VALIDSIG $fingerprint "
}
if verify "$work/dist" && (cd "$work/dist" && sha256sum --quiet -c SHA256SUMS); then
    echo "ok: the signature is the signer's, and every listed file matches"
else
    fail "the signed release does not verify"
fi

cp "$download/$one" "$work/saved"
flip_byte() { # file: the middle byte, xor 1
    size=$(stat -c %s "$1")
    offset=$((size / 2))
    byte=$(od -An -tu1 -j "$offset" -N 1 "$1" | tr -d ' ')
    printf '%b' "\\0$(printf '%o' $((byte ^ 1)))" | dd of="$1" bs=1 seek="$offset" conv=notrunc status=none
}
flip_byte "$download/$one"
if output=$(check_one); then
    fail "the one-file check passes with a changed byte in $one"
else
    echo "ok: one byte changed in the downloaded $one: '$(printf '%s\n' "$output" | grep FAILED | head -n 1)'"
fi
rm "$download/$one"
if output=$(check_one); then
    fail "sha256sum --ignore-missing passes with no listed file downloaded: $output"
fi
cp "$work/saved" "$download/$one"
if output=$(cd "$download" && gpgv --keyring "$work/other.gpg" SHA256SUMS.asc SHA256SUMS 2>&1); then
    fail "gpgv passes with a keyring that lacks the signer's key: $output"
fi

# One byte changed in each listed file in turn: sha256sum -c names it.
files=$(cut -d ' ' -f 3 "$work/dist/SHA256SUMS")
for file in $files; do
    cp "$work/dist/$file" "$work/saved"
    flip_byte "$work/dist/$file"
    if cmp -s "$work/dist/$file" "$work/saved"; then
        fail "$file did not change"
    fi
    if output=$(cd "$work/dist" && sha256sum -c SHA256SUMS 2>&1); then
        fail "sha256sum -c passes with a changed byte in $file"
    elif ! printf '%s\n' "$output" | grep -q -x -F "$file: FAILED"; then
        fail "sha256sum -c does not name $file: $output"
    else
        echo "ok: one byte changed in $file: sha256sum -c says '$(printf '%s\n' "$output" | grep -v ': OK$' | head -n 1)'"
    fi
    cp "$work/saved" "$work/dist/$file"
done
(cd "$work/dist" && sha256sum --quiet -c SHA256SUMS) || fail "the restored release no longer matches"

# A changed SHA256SUMS (a sum swapped for that of a changed file) fails
# the signature.
cp "$work/dist/SHA256SUMS" "$work/saved"
flip_byte "$work/dist/SHA256SUMS"
if verify "$work/dist"; then
    fail "gpgv passes with a changed SHA256SUMS"
else
    echo "ok: one byte changed in SHA256SUMS: gpgv says '$(gpgv --keyring "$work/dist/rmdx-release.gpg" "$work/dist/SHA256SUMS.asc" "$work/dist/SHA256SUMS" 2>&1 | grep -o 'BAD signature.*' || true)'"
fi
cp "$work/saved" "$work/dist/SHA256SUMS"

# gpgv starts no agent, and the maintainer's ends with its key ring.
end_gpg_homes "$maintainer"
end_gpg_agents_below "$maintainer" "$work"
left=$(gpg_agents_below "$maintainer" "$work")
[ -z "$left" ] || fail "gpg-agents still run after the key ring was ended (pid, home): $(echo "$left" | tr '\n' ';')"

finish "ok: every signature case passed"
