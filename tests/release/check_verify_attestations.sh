#!/bin/sh
# script/verify-attestations on a copy of the release page, signed by a
# throwaway maintainer key with script/sign-release, and attested by two
# throwaway rebuilders (lib/attest.py rebuilt and sign, as script/rebuild
# --attest makes theirs): what agrees passes, and each way one builder, a
# key, an envelope or the page can be wrong fails with its reason. Each
# case is a row: the status, the texts its output must hold, its
# arguments; a verdict also says one line of each of the page's files.
#
#   check_verify_attestations.sh SOURCE_DIR DIST WORK_DIR
set -eu
LC_ALL=C
export LC_ALL
usage="usage: check_verify_attestations.sh SOURCE_DIR DIST WORK_DIR"
# shellcheck source=tests/check.sh
. "$(dirname "$0")/../check.sh"
source_dir=$(cd "${1:?$usage}" && pwd)
dist=$(cd "${2:?$usage}" && pwd)
fresh_work "${3:?$usage}"
attest() { python3 "$source_dir/lib/attest.py" "$@" >/dev/null; }
verify="$source_dir/script/verify-attestations"

mkdir "$work/page"
cp "$dist/SHA256SUMS" "$dist"/rmdx* "$work/page/"
page="$work/page"
cd "$work"
for who in maintainer a b; do
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$who.pem" 2>/dev/null
    attest public-key --key "$who.pem" --out "$who.pub"
done
RMDX_ATTESTATION_KEY="$work/maintainer.pem" RMDX_SIGNING_KEY='' "$source_dir/script/sign-release" "$page" >sign.out 2>&1 ||
    { cat sign.out; fail "sign-release with the maintainer's attestation key"; finish; }
set -- "$page"/rmdx-*.provenance.json
statement=$1
envelopes=${statement%.provenance.json}.intoto.jsonl
maintainer_id=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["predicate"]["runDetails"]["builder"]["id"])' "$statement")
a_id=https://rmdx.example.org/builders/check-a/v1
b_id=https://rmdx.example.org/builders/check-b/v1
files=$(grep -c -v 'provenance[.]json$' "$page/SHA256SUMS")
deb=$(awk '$2 ~ /_amd64[.]deb$/ { print $2 }' "$page/SHA256SUMS")
deb_sum=$(awk -v deb="$deb" '$2 == deb { print $1 }' "$page/SHA256SUMS")
binary=$(awk '$2 ~ /-x86_64$/ { print $2 }' "$page/SHA256SUMS")
zeros=0000000000000000000000000000000000000000000000000000000000000000

# A builder's statement of the page, with CHANGE made to its subjects
# (a Python expression over s, the list), signed with KEY.
statement() { # OUT ID KEY [CHANGE]
    attest rebuilt --builder-id "$2" --out "$1.json" "$statement"
    if [ -n "${4:-}" ]; then
        python3 - "$1.json" "$4" <<'END'
import json, sys
statement = json.load(open(sys.argv[1]))
s = statement["subject"]
exec(sys.argv[2])
open(sys.argv[1], "w").write(json.dumps(statement))
END
    fi
    attest sign --key "$3" --out "$1.jsonl" "$1.json"
}
statement a "$a_id" a.pem
statement b "$b_id" b.pem
statement forged "$b_id" b.pem "next(x for x in s if x['name'] == '$deb')['digest']['sha256'] = '$zeros'"
statement renamed "$a_id" a.pem "next(x for x in s if x['name'] == '$binary')['name'] = '$binary.old'"
statement a_again https://rmdx.example.org/builders/check-c/v1 a.pem
# An envelope whose payload is not what was signed: a digest changed in
# it after the signature was made.
python3 - a.jsonl tampered.jsonl "$deb_sum" "$zeros" <<'END'
import base64, json, sys
envelope = json.loads(open(sys.argv[1]).readline())
payload = base64.b64decode(envelope["payload"]).replace(sys.argv[3].encode(), sys.argv[4].encode())
envelope["payload"] = base64.b64encode(payload).decode()
open(sys.argv[2], "w").write(json.dumps(envelope) + "\n")
END
sed -n 2p "$envelopes" >spdx.jsonl

# Pages: SHA256SUMS alone, and with one sum changed; one without the maintainer's attestation; one
# file's byte changed; one file gone.
mkdir alone relisted unsigned changed gone
cp "$page/SHA256SUMS" alone/
sed "s/^$deb_sum /$zeros /" "$page/SHA256SUMS" >relisted/SHA256SUMS
cp "$page/SHA256SUMS" "$page"/rmdx* unsigned/
rm unsigned/rmdx-attestation.pub unsigned/rmdx-*.intoto.jsonl
cp -R "$page/." changed/
printf x >>"changed/$binary"
cp -R "$page/." gone/
rm "gone/$deb"

cases=0
# STATUS TEXT... -- ARGUMENT...: a verdict (status 0, or 1 with a line
# for each file) or a reason (status 1, one line on stderr, nothing else).
row() {
    want=$1
    shift
    texts=
    while [ "$1" != -- ]; do
        texts="$texts$1
"
        shift
    done
    shift
    cases=$((cases + 1))
    status=0
    "$verify" "$@" >out 2>err || status=$?
    problem=
    if [ "$status" -ne "$want" ]; then
        problem="status $status, not $want"
    elif [ -s err ]; then
        [ "$want" -eq 1 ] && [ ! -s out ] && [ "$(wc -l <err)" -eq 1 ] ||
            problem="not one line of reason on stderr alone"
    elif [ "$(grep -c -e '^ok ' -e '^FAIL ' out)" -lt "$files" ] ||
        ! tail -n 1 out | grep -q '^verify-attestations: \(verified\|refused\): '; then
        problem="no line for each of the $files files and a verdict last"
    fi
    printf '%s' "$texts" >texts
    while IFS= read -r text; do
        grep -q -F -- "$text" out err || problem="${problem:+$problem; }nothing says '$text'"
    done <texts
    if [ -n "$problem" ]; then
        fail "$*: $problem"
        sed 's/^/  out: /' out | grep -v '^  out: ok ' || true
        sed 's/^/  err: /' err
    else
        echo "ok: status $status: $(cat err; tail -n 1 out)"
    fi
}

row 0 "verified: 3 distinct builders (need 3), the maintainer's $maintainer_id among them" \
    -- "$page" --need 3 a.pub a.jsonl b.pub b.jsonl
ok_lines=$(grep -c -x "ok [^ ]* [0-9a-f]\{64\} $maintainer_id $a_id $b_id" out || true)
[ "$ok_lines" -eq "$files" ] || fail "$ok_lines of the $files files are said ok by the three builders"
grep -q -x -F "ok $deb $deb_sum $maintainer_id $a_id $b_id" out || fail "$deb's line does not give its sum"
row 0 "verified: 2 distinct builders (need 2)" \
    -- alone/SHA256SUMS --need 2 --maintainer "$page/rmdx-attestation.pub" "$envelopes" b.pub b.jsonl
row 1 "FAIL $deb $zeros $maintainer_id, $a_id attest $deb_sum, not the sum relisted/SHA256SUMS lists" \
    -- relisted/SHA256SUMS --need 2 --maintainer "$page/rmdx-attestation.pub" "$envelopes" a.pub a.jsonl
row 1 "refused: 2 distinct builder(s) attest all $files files alike, 3 are needed" \
    -- "$page" --need 3 a.pub a.jsonl
row 1 "the maintainer's attestation is absent: no unsigned/rmdx-attestation.pub" \
    -- unsigned --need 2 a.pub a.jsonl b.pub b.jsonl
row 1 "FAIL $deb $deb_sum builders disagree: $b_id says $zeros; $maintainer_id, $a_id say $deb_sum" \
    "refused: 1 file(s) not attested alike: $deb" \
    -- "$page" --need 2 a.pub a.jsonl b.pub forged.jsonl
row 1 "FAIL $binary " "not attested by $a_id" "FAIL $binary.old $a_id attests it, and $page/SHA256SUMS does not list it" \
    -- "$page" --need 2 a.pub renamed.jsonl
row 1 "builder b.pub + a.jsonl: signed by $(openssl pkey -pubin -in a.pub -outform DER | sha256sum | cut -d ' ' -f 1), not by the key of b.pub" \
    -- "$page" --need 2 b.pub a.jsonl
row 1 "builder a.pub + tampered.jsonl: bad signature" -- "$page" --need 2 a.pub tampered.jsonl
row 1 "predicateType is 'https://spdx.dev/Document', not https://slsa.dev/provenance/v1" \
    -- "$page" --need 2 maintainer.pub spdx.jsonl
row 1 "builder a.pub + missing.jsonl: cannot read missing.jsonl" -- "$page" --need 2 a.pub missing.jsonl
row 1 "FAIL $binary " "the page's file is not the one attested" -- changed --need 2 a.pub a.jsonl
row 1 "FAIL $deb $deb_sum missing file: the page has no $deb" -- gone --need 2 a.pub a.jsonl
# One key under two ids is one builder, however many envelopes it signs.
row 1 "is $a_id again" "refused: 2 distinct builder(s)" \
    -- "$page" --need 3 a.pub a.jsonl a.pub a_again.jsonl

finish "ok: all $cases cases of the attestations' check"
