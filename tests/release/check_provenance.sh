#!/bin/sh
# The page's signed provenance, read by the tools a pipeline checks it
# with: a copy of the page signed with a throwaway ECDSA P-256 key
# (lib/sign.sh, as script/sign-release runs it), then
#
# - cosign's verify-blob-attestation accepts every file SHA256SUMS lists
#   (but the statement itself) against the provenance envelope, and each
#   bill of materials' envelope against its subjects;
# - tests/release/intoto-check, built against the in-toto project's Go
#   libraries, accepts every envelope, and its SLSA v1 schema check (the
#   in-toto attestation framework's) refuses the faults it plants;
# - each fault of the table below, planted into a copy, is refused by
#   both, each saying why.
#
#   check_provenance.sh SOURCE_DIR DIST WORK_DIR
#
# cosign, the Go toolchain and the libraries are Debian 13's packages,
# fetched with 'apt-get download' through a private apt and unpacked into
# the test cache ($RMDX_TEST_CACHE, default /var/cache/rmdx-tests) under
# its lock: a second run needs no network. The libraries need Go 1.21 or
# later (Debian 12's is 1.19), so trixie's toolchain builds them, on
# every host the same.
set -eu
# What cosign and the reader say is read, so they say it untranslated.
LC_ALL=C
export LC_ALL

usage="usage: check_provenance.sh SOURCE_DIR DIST WORK_DIR"
# shellcheck source=tests/check.sh
. "$(dirname "$0")/../check.sh"
source_dir=$(cd "${1:?$usage}" && pwd)
dist=$(cd "${2:?$usage}" && pwd)
fresh_work "${3:?$usage}" home
limits_table="$source_dir/tables/limits.txt"
# shellcheck disable=SC2034 # read by apt_suite.sh
fail_prefix="provenance check"
# shellcheck source=lib/limits.sh
. "$source_dir/lib/limits.sh"
# shellcheck source=lib/apt_suite.sh
. "$source_dir/lib/apt_suite.sh"

die() {
    echo "FAILED: $*"
    exit 1
}
for tool in openssl python3; do
    command -v "$tool" >/dev/null || die "$tool is not installed (Debian package $tool)"
done

cosign_entry="$cache/cosign-trixie"
unpacked_packages "$cosign_entry" trixie cosign
cosign="$cosign_entry/root/usr/bin/cosign"
[ -x "$cosign" ] || die "$cosign_entry holds no cosign"
# trixie's golang-go is golang-1.24-go; the in-toto library and what its
# packages import (go-securesystemslib for DSSE, go-pathspec, x/crypto and
# x/sys), the attestation framework and the protobuf runtime it needs.
go_entry="$cache/go/in-toto-trixie"
unpacked_packages "$go_entry" trixie golang-1.24-go golang-1.24-src \
    golang-github-in-toto-in-toto-golang-dev golang-github-secure-systems-lab-go-securesystemslib-dev \
    golang-github-shibumi-go-pathspec-dev golang-golang-x-crypto-dev golang-golang-x-sys-dev \
    golang-github-in-toto-attestation-dev golang-google-protobuf-dev
goroot="$go_entry/root/usr/lib/go-1.24"
gopath="$go_entry/root/usr/share/gocode"
[ -x "$goroot/bin/go" ] || die "$go_entry holds no Go toolchain"
echo "provenance check: $(tr '\n' ' ' <"$cosign_entry/taken")$(tr '\n' ' ' <"$go_entry/taken")"

# GOPATH mode, no network, no other toolchain: only the Debian sources
# above and Go's own library.
go_seconds=$(limit go_build_seconds)
(cd "$source_dir/tests/release/intoto-check" &&
    GOROOT="$goroot" GO111MODULE=off GOPATH="$gopath" GOCACHE="$work/go-cache" GOFLAGS="" GOPROXY=off \
        GOTOOLCHAIN=local timeout -k "$grace_seconds" "$go_seconds" "$goroot/bin/go" build -o "$work/intoto-check" .) ||
    die "go build of tests/release/intoto-check failed or took over $go_seconds s (go_build_seconds)"

# The page, signed as a maintainer signs it, with the attestation key
# alone.
version=$(sh "$source_dir/lib/version.sh" "$source_dir" version)
page="$work/page"
cp -R "$dist" "$page"
statement="rmdx-$version.provenance.json"
envelopes="rmdx-$version.intoto.jsonl"
[ -f "$page/$statement" ] || die "$dist holds no $statement"
for name in key other; do
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$work/$name.pem" 2>"$work/keygen.err" ||
        die "openssl could not make a P-256 key: $(cat "$work/keygen.err")"
done
public="$page/rmdx-attestation.pub"
if ! env -u RMDX_SIGNING_KEY -u RMDX_ATTESTATION_PASSWORD RMDX_ATTESTATION_KEY="$work/key.pem" \
    sh "$source_dir/lib/sign.sh" "$page" >"$work/sign.out" 2>&1 </dev/null; then
    cat "$work/sign.out"
    die "lib/sign.sh with RMDX_ATTESTATION_KEY failed"
fi
{ [ -s "$page/$envelopes" ] && [ -s "$public" ]; } || die "lib/sign.sh made no $envelopes and rmdx-attestation.pub"

# cosign_on ENVELOPE_FILE LINE TYPE FILE: cosign's verdict on FILE against
# line LINE of ENVELOPE_FILE, with the page's public key; what it said is
# in $work/cosign.out, without its warning that no transparency log is
# read (the page's key is its own trust).
cosign_on() {
    sed -n "${2}p" "$1" >"$work/envelope.dsse"
    cosign_status=0
    HOME="$work/home" "$cosign" verify-blob-attestation --key "$public" --signature "$work/envelope.dsse" \
        --type "$3" --insecure-ignore-tlog "$4" >"$work/cosign.all" 2>&1 </dev/null || cosign_status=$?
    grep -v '^WARNING: Skipping tlog verification' "$work/cosign.all" >"$work/cosign.out" || true
    return "$cosign_status"
}

listed=0
while IFS= read -r line; do
    name=${line#*  }
    [ "$name" != "$statement" ] || continue
    listed=$((listed + 1))
    cosign_on "$page/$envelopes" 1 slsaprovenance1 "$page/$name" ||
        fail "cosign refuses $name against the provenance envelope (status $cosign_status): $(cat "$work/cosign.out")"
done <"$page/SHA256SUMS"
[ "$listed" -gt 0 ] || fail "SHA256SUMS lists no file but the statement"
[ "$failures" -ne 0 ] ||
    echo "ok: cosign accepts each of the $listed files SHA256SUMS lists (but $statement) against envelope 1: $(cat "$work/cosign.out")"

# Each bill of materials' envelope, against the subjects it names: the
# in-toto reader below checks that they are the page's files.
python3 -c '
import base64, json, sys
for number, line in enumerate(open(sys.argv[1], encoding="ascii"), 1):
    if number > 1:
        statement = json.loads(base64.b64decode(json.loads(line)["payload"]))
        for subject in statement["subject"]:
            print(number, statement["predicateType"], subject["name"])
' "$page/$envelopes" >"$work/sbom-subjects" </dev/null || die "cannot read the subjects of $envelopes"
sboms=$(cut -d ' ' -f 1 "$work/sbom-subjects" | sort -u | wc -l)
[ "$sboms" -eq "$(find "$page" -maxdepth 1 \( -name '*.spdx.json' -o -name '*.cdx.json' \) | wc -l)" ] ||
    fail "$envelopes holds $sboms envelopes of bills of materials with subjects, not one for each of the page's"
# One line an envelope: its number, cosign's type, and the files it
# accepted, once every subject is read.
accepted=
report_sbom() {
    [ -z "$accepted" ] || echo "ok: cosign --type $type accepts envelope $current's subjects:$accepted"
    accepted=
}
current=
while read -r number predicate_type name; do
    [ "$number" = "$current" ] || report_sbom
    current=$number
    case $predicate_type in
    https://spdx.dev/Document) type=spdxjson ;;
    https://cyclonedx.org/bom) type=cyclonedx ;;
    *) fail "envelope $number: predicateType $predicate_type, no bill of materials"; continue ;;
    esac
    if cosign_on "$page/$envelopes" "$number" "$type" "$page/$name"; then
        accepted="$accepted $name"
    else
        fail "cosign --type $type refuses $name against envelope $number (status $cosign_status): $(cat "$work/cosign.out")"
    fi
done <"$work/sbom-subjects"
report_sbom

# reader_on DIR: the in-toto reader's verdict on the page DIR, with the
# page's public key; what it said is in $work/reader.out.
reader_on() {
    reader_status=0
    "$work/intoto-check" verify "$public" "$1" >"$work/reader.out" 2>&1 </dev/null || reader_status=$?
    return "$reader_status"
}
if reader_on "$page"; then
    cat "$work/reader.out"
else
    cat "$work/reader.out"
    fail "the in-toto reader refuses the signed page (status $reader_status)"
fi
if "$work/intoto-check" schema "$page/$statement" >"$work/schema.out" 2>&1 </dev/null; then
    cat "$work/schema.out"
else
    cat "$work/schema.out"
    fail "the SLSA v1 schema check of $statement"
fi

# The planted faults. Each goes into a copy of the signed page; cosign
# checks the file the fault is about (or one it leaves alone) against the
# copy's first envelope, and the reader the whole copy. Each must refuse,
# saying what the table expects: a refusal for another reason is a fault
# of the check. A statement "re-signed" is an edited copy of the page's,
# signed with the right key by lib/attest.py as lib/sign.sh signs.
one=$(awk '$2 ~ /^rmdx_.*_amd64[.]deb$/ { print $2 }' "$page/SHA256SUMS")
[ -n "$one" ] || die "SHA256SUMS lists no amd64 .deb"
# resign COPY KEY PYTHON: the copy's envelopes remade, the statement
# first, edited by PYTHON (statement s, the subject of $one as subject).
resign() {
    python3 -c '
import json, sys
s = json.load(open(sys.argv[1], encoding="utf-8"))
subject = next(x for x in s["subject"] if x["name"] == sys.argv[2])
exec(sys.argv[3])
open(sys.argv[4], "w", encoding="utf-8").write(json.dumps(s, indent=2) + "\n")
' "$page/$statement" "$one" "$3" "$work/edited.json" </dev/null || return 1
    python3 "$source_dir/lib/attest.py" sign --key "$2" --out "$1/$envelopes" --sboms "$1" "$work/edited.json" \
        >/dev/null </dev/null
}
# plant FAULT COPY: the fault made in COPY.
plant() {
    case $1 in
    "a changed byte in a subject file")
        printf 'X' | dd of="$2/$one" bs=1 seek=100 conv=notrunc 2>/dev/null ;;
    "an envelope signed by another key")
        python3 "$source_dir/lib/attest.py" sign --key "$work/other.pem" --out "$2/$envelopes" --sboms "$2" \
            "$2/$statement" >/dev/null </dev/null ;;
    "a statement whose digest for one file differs, re-signed")
        resign "$2" "$work/key.pem" 'subject["digest"]["sha256"] = ("0" if subject["digest"]["sha256"][0] != "0" else "1") + subject["digest"]["sha256"][1:]' ;;
    "a truncated envelope")
        # As a download cut short: the file ends halfway through its
        # first line.
        python3 -c '
import sys
content = open(sys.argv[1], encoding="ascii").read()
open(sys.argv[1], "w", encoding="ascii").write(content[: content.index("\n") // 2])
' "$2/$envelopes" </dev/null ;;
    "a wrong predicateType, re-signed")
        resign "$2" "$work/key.pem" 's["predicateType"] = "https://slsa.dev/provenance/v0.2"' ;;
    "a subject missing from the statement, re-signed")
        resign "$2" "$work/key.pem" 's["subject"].remove(subject)' ;;
    *)
        return 1 ;;
    esac
}
# The table: FAULT | what cosign says | what the reader says.
cat >"$work/faults" <<EOF
a changed byte in a subject file|no matching subject digest found|envelope 1: subject $one: sha256
an envelope signed by another key|accepted signatures do not match threshold|envelope 1: dsse verifier: accepted signatures do not match threshold
a statement whose digest for one file differs, re-signed|no matching subject digest found|envelope 1: subject $one: sha256
a truncated envelope|unexpected end of JSON input|envelope 1: no DSSE envelope
a wrong predicateType, re-signed|invalid predicate type|envelope 1: predicateType "https://slsa.dev/provenance/v0.2"
a subject missing from the statement, re-signed|no matching subject digest found|envelope 1: no subject for $one
EOF
while IFS='|' read -r fault cosign_says reader_says <&3; do
    copy="$work/fault"
    rm -rf "$copy"
    cp -R "$page" "$copy"
    if ! plant "$fault" "$copy"; then
        fail "could not plant $fault"
        continue
    fi
    cosign_verdict=accepted
    cosign_on "$copy/$envelopes" 1 slsaprovenance1 "$copy/$one" || cosign_verdict="refused (status $cosign_status)"
    reader_verdict=accepted
    reader_on "$copy" || reader_verdict="refused (status $reader_status)"
    cosign_line=$(grep -m 1 '^Error: ' "$work/cosign.out" || head -n 1 "$work/cosign.out")
    reader_lines=$(grep '^refused: envelope' "$work/reader.out" | head -n 3 | tr '\n' ';')
    if [ "$cosign_status" -eq 1 ] && grep -q -F -- "$cosign_says" "$work/cosign.out" &&
        [ "$reader_status" -eq 1 ] && grep -q -F -- "$reader_says" "$work/reader.out"; then
        echo "ok: $fault: refused by cosign ($cosign_line) and by the in-toto reader ($reader_lines)"
    else
        echo "cosign, $cosign_verdict, expected '$cosign_says':"
        cat "$work/cosign.out"
        echo "the in-toto reader, $reader_verdict, expected '$reader_says':"
        cat "$work/reader.out"
        fail "$fault: not refused by both, for its reason"
    fi
done 3<"$work/faults"
finish "ok: $envelopes read by cosign and the in-toto libraries; every planted fault refused by both"
