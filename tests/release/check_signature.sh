#!/bin/sh
# The signed checksums, as a maintainer makes them and a user checks them:
# a throwaway key in a temporary GNUPGHOME signs the release's SHA256SUMS
# with script/sign-release; a second GNUPGHOME that holds only the public
# key verifies the signature and the files; and a single changed byte in
# any file SHA256SUMS lists (or in SHA256SUMS itself) fails the check.
#
#   check_signature.sh SOURCE_DIR DIST WORK_DIR
set -eu

usage="usage: check_signature.sh SOURCE_DIR DIST WORK_DIR"
source_dir=$(cd "${1:?$usage}" && pwd)
dist=$(cd "${2:?$usage}" && pwd)
work=${3:?$usage}
rm -rf "$work"
mkdir -p "$work/maintainer" "$work/user"
work=$(cd "$work" && pwd)
chmod 700 "$work/maintainer" "$work/user"
# gpg starts an agent for each GNUPGHOME; it ends with the test.
trap 'GNUPGHOME="$work/maintainer" gpgconf --kill gpg-agent; GNUPGHOME="$work/user" gpgconf --kill gpg-agent' EXIT

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# A copy of the release, so that the changes below touch nothing shared.
cp -R "$dist" "$work/dist"

# Without a key the release stays as it is: complete, unsigned.
status=0
env -u RMDX_SIGNING_KEY "$source_dir/script/sign-release" "$work/dist" >"$work/nokey.out" 2>&1 || status=$?
if [ "$status" -eq 0 ] || [ -e "$work/dist/SHA256SUMS.asc" ] || ! grep -q RMDX_SIGNING_KEY "$work/nokey.out"; then
    fail "sign-release without RMDX_SIGNING_KEY (status $status): $(cat "$work/nokey.out")"
fi

export GNUPGHOME="$work/maintainer"
gpg --batch --passphrase '' --quick-generate-key 'rmdx test signer <signer@rmdx.invalid>' ed25519 sign never \
    >"$work/keygen.out" 2>&1 || { cat "$work/keygen.out"; fail "gpg could not make a key"; exit 1; }
fingerprint=$(gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
gpg --batch --armor --export "$fingerprint" >"$work/signer.asc"
if ! RMDX_SIGNING_KEY=$fingerprint "$source_dir/script/sign-release" "$work/dist" >"$work/sign.out" 2>&1; then
    cat "$work/sign.out"
    fail "sign-release with the key failed"
fi
grep -q -- '-----BEGIN PGP SIGNATURE-----' "$work/dist/SHA256SUMS.asc" 2>/dev/null ||
    fail "SHA256SUMS.asc is not an ASCII-armoured signature"

# The user's side: only the public key, then the two commands the README
# gives.
export GNUPGHOME="$work/user"
gpg --batch --import "$work/signer.asc" 2>"$work/import.out" || { cat "$work/import.out"; fail "gpg could not import the public key"; }
if gpg --batch --list-secret-keys 2>/dev/null | grep -q .; then
    fail "the user's keyring holds a secret key"
fi
verify() { # dist
    gpg --batch --status-fd 1 --verify "$1/SHA256SUMS.asc" "$1/SHA256SUMS" 2>/dev/null | grep -q "^\[GNUPG:\] VALIDSIG $fingerprint "
}
if verify "$work/dist" && (cd "$work/dist" && sha256sum --quiet -c SHA256SUMS); then
    echo "ok: with the public key alone, gpg says '$(gpg --batch --verify "$work/dist/SHA256SUMS.asc" "$work/dist/SHA256SUMS" 2>&1 | grep -o 'Good signature.*')', and every listed file matches"
else
    fail "the signed release does not verify"
fi

# One byte changed in each listed file in turn: sha256sum -c names it.
flip_byte() { # file: the middle byte, xor 1
    size=$(stat -c %s "$1")
    offset=$((size / 2))
    byte=$(od -An -tu1 -j "$offset" -N 1 "$1" | tr -d ' ')
    printf '%b' "\\0$(printf '%o' $((byte ^ 1)))" | dd of="$1" bs=1 seek="$offset" conv=notrunc status=none
}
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
    fail "gpg --verify passes with a changed SHA256SUMS"
else
    echo "ok: one byte changed in SHA256SUMS: gpg says '$(gpg --batch --verify "$work/dist/SHA256SUMS.asc" "$work/dist/SHA256SUMS" 2>&1 | grep -o 'BAD signature.*' || true)'"
fi
cp "$work/saved" "$work/dist/SHA256SUMS"

[ "$failures" -eq 0 ]
