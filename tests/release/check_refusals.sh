#!/bin/sh
# The entry points of script/ refuse bad input before they do anything:
# one line on stderr and exit status 2 (--help: the usage line on stdout,
# status 0), and nothing made or deleted. Each case runs a copy of
# script/, lib/ and tables/ in a directory whose name holds a space, with
# the build and test caches pointed into it, and after each the whole
# directory (every name, and every file's sha256) must be as it was: a
# release page given to script/rebuild is read and never touched.
#
#   check_refusals.sh SOURCE_DIR
set -eu
source_dir=${1:?usage: check_refusals.sh SOURCE_DIR}
work=$(mktemp -d "${TMPDIR:-/tmp}/rmdx refusals.XXXXXX")
out=$(mktemp -d)
trap 'chmod -R u+rwX "$work"; rm -rf "$work" "$out"' EXIT
chmod 755 "$work"
work=$(cd "$work" && pwd -P)
tree="$work/tree"
mkdir "$tree"
cp -R "$source_dir/script" "$source_dir/lib" "$source_dir/tables" "$tree/"
chmod -R a+rX "$tree"
RMDX_BUILD_CACHE="$work/build-cache"
RMDX_TEST_CACHE="$work/test-cache"
export RMDX_BUILD_CACHE RMDX_TEST_CACHE
unset RMDX_REBUILD_WORK RMDX_ROOT_ARCHIVE RMDX_SIGNING_KEY RMDX_ATTESTATION_KEY

# A release page, one byte of its binary changed, where the rebuild was
# once given it: inside its own work directory (build/rebuild/src/dist).
page_files() { # DIR
    mkdir -p "$1"
    printf 'Source-Commit: 0123456789abcdef0123456789abcdef01234567\n' >"$1/rmdx-1.0.buildinfo"
    printf '\177ELF\002\001\001\000rmdx\000\001' >"$1/rmdx-1.0-x86_64"
    (cd "$1" && sha256sum rmdx-1.0.buildinfo rmdx-1.0-x86_64 >SHA256SUMS)
    printf '\177ELF\002\001\001\000rmdx\000\002' >"$1/rmdx-1.0-x86_64"
}
inner_page="$tree/build/rebuild/src/dist"
page_files "$inner_page"
ln -s "$tree/build/rebuild/src" "$work/src link"
page="$work/page"
page_files "$page"
mkdir "$work/locked"
chmod 000 "$work/locked"

state() {
    (cd "$work" && LC_ALL=C find . -print | LC_ALL=C sort &&
        LC_ALL=C find . -type f -perm -u=r -exec sha256sum {} + | LC_ALL=C sort -k 2)
}
as_nobody() {
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
}
in_tree() {
    (cd "$tree" && "$@")
}

failures=0
cases=0
check() { # STATUS LINE COMMAND...
    want_status=$1
    want=$2
    shift 2
    cases=$((cases + 1))
    before=$(state)
    status=0
    "$@" >"$out/stdout" 2>"$out/stderr" || status=$?
    if [ "$want_status" -eq 0 ]; then
        said="$out/stdout" silent="$out/stderr"
    else
        said="$out/stderr" silent="$out/stdout"
    fi
    problem=
    if [ "$status" -ne "$want_status" ]; then
        problem="exit status $status, not $want_status"
    elif [ "$(wc -l <"$said")" -ne 1 ] || [ "$(cat "$said")" != "$want" ]; then
        problem="it did not say exactly the one line"
    elif [ -s "$silent" ]; then
        problem="it wrote to its other stream too"
    elif [ "$(state)" != "$before" ]; then
        problem="it made, changed or deleted files"
    fi
    if [ -n "$problem" ]; then
        failures=$((failures + 1))
        echo "FAIL: $*: $problem"
        echo "  wanted: $want"
        sed 's/^/  stdout: /' "$out/stdout"
        sed 's/^/  stderr: /' "$out/stderr"
        [ "$(state)" = "$before" ] || { echo "$before" >"$out/before"; state | diff "$out/before" - | sed 's/^/  /'; }
    else
        echo "ok: $*"
    fi
}

rebuild_usage="usage: script/rebuild RELEASE_DIR [--archive URL-or-DIRECTORY] [--fetch-only] [--attest KEY.pem --builder-id ID [--attestation-out FILE]]"
verify_usage="usage: script/verify-attestations PAGE [--need N] [--maintainer KEY ENVELOPES] [KEY ENVELOPES]..."
sign_usage="usage: [RMDX_SIGNING_KEY=KEY] [RMDX_ATTESTATION_KEY=KEY.pem] script/sign-release [DIST]"
in_root_usage="usage: script/in-root COMMAND [ARGUMENT...]"
inner_refusal="rebuild: the page $inner_page lies inside the work directory $tree/build/rebuild, which the rebuild replaces; copy the page elsewhere first"

check 2 "build: unknown argument 'bogus' (usage: script/build)" "$tree/script/build" bogus
check 0 "usage: script/build" "$tree/script/build" --help
check 2 "build: unknown argument '--help' (usage: script/build)" "$tree/script/build" --help extra
check 2 "build: must be run as root: the release is built in a Debian chroot (script/build-root), which only root can make and enter" \
    as_nobody "$tree/script/build"

check 2 "build-root: unknown argument '--force' (usage: script/build-root)" "$tree/script/build-root" --force
check 0 "usage: script/build-root" "$tree/script/build-root" --help
check 2 "build-root: must be run as root: debootstrap, mount and chroot make the build root" as_nobody "$tree/script/build-root"
check 2 "build-root: debootstrap cannot read an archive whose path holds a blank: $page" \
    env RMDX_ROOT_ARCHIVE="$page" "$tree/script/build-root"

check 2 "in-root: no command ($in_root_usage)" "$tree/script/in-root"
check 0 "$in_root_usage" "$tree/script/in-root" --help
check 2 "in-root: must be run as root: the build root is entered with mount and chroot" as_nobody "$tree/script/in-root" true

check 2 "rebuild: no RELEASE_DIR ($rebuild_usage)" "$tree/script/rebuild"
check 0 "$rebuild_usage" "$tree/script/rebuild" --help
check 2 "rebuild: unknown argument '--bogus' ($rebuild_usage)" "$tree/script/rebuild" "$page" --bogus
check 2 "rebuild: a second RELEASE_DIR '$page' ($rebuild_usage)" "$tree/script/rebuild" "$page" "$page"
check 2 "rebuild: --archive names no archive ($rebuild_usage)" "$tree/script/rebuild" "$page" --archive
check 2 "rebuild: no directory $work/missing" "$tree/script/rebuild" "$work/missing"
check 2 "rebuild: no directory $work/missing" "$tree/script/rebuild" "$page" --archive "$work/missing"
check 2 "rebuild: must be run as root: the rebuild makes and enters a build root of its own (debootstrap, mount, chroot)" \
    as_nobody "$tree/script/rebuild" "$page"
check 2 "$inner_refusal" in_tree script/rebuild build/rebuild/src/dist
check 2 "$inner_refusal" in_tree script/rebuild --fetch-only build/rebuild/src/dist
check 2 "$inner_refusal" "$tree/script/rebuild" "$work/src link/dist"
check 2 "rebuild: the page $page lies inside the work directory $page, which the rebuild replaces; copy the page elsewhere first" \
    env RMDX_REBUILD_WORK="$page" "$tree/script/rebuild" "$page"
check 2 "rebuild: the work directory $page/rebuild lies inside the page $page; set RMDX_REBUILD_WORK to a directory outside it" \
    env RMDX_REBUILD_WORK="$page/rebuild" "$tree/script/rebuild" "$page"
check 2 "rebuild: the work directory $page/rebuild lies inside the page $page; set RMDX_REBUILD_WORK to a directory outside it" \
    env RMDX_REBUILD_WORK="$work/src link/../../../../page/rebuild" "$tree/script/rebuild" "$page"
check 2 "rebuild: debootstrap cannot read an archive under $tree/build/rebuild, whose path holds a blank; set RMDX_REBUILD_WORK to a path without one" \
    "$tree/script/rebuild" "$page"
key="$page/rmdx-1.0.buildinfo"
check 2 "rebuild: --attest names no key ($rebuild_usage)" "$tree/script/rebuild" "$page" --attest
check 2 "rebuild: --builder-id names no builder ($rebuild_usage)" "$tree/script/rebuild" "$page" --attest "$key" --builder-id
check 2 "rebuild: --builder-id names no builder ($rebuild_usage)" "$tree/script/rebuild" "$page" --attest "$key" --builder-id ""
check 2 "rebuild: --attestation-out names no file ($rebuild_usage)" "$tree/script/rebuild" "$page" --attestation-out
check 2 "rebuild: --attest needs --builder-id, the id the attestation names its builder by ($rebuild_usage)" \
    "$tree/script/rebuild" "$page" --attest "$key"
check 2 "rebuild: --builder-id and --attestation-out need --attest, the key to sign with ($rebuild_usage)" \
    "$tree/script/rebuild" "$page" --builder-id https://rmdx.invalid/builder
check 2 "rebuild: --builder-id and --attestation-out need --attest, the key to sign with ($rebuild_usage)" \
    "$tree/script/rebuild" "$page" --attestation-out "$work/out.intoto.jsonl"
check 2 "rebuild: --fetch-only builds nothing for --attest to sign ($rebuild_usage)" \
    "$tree/script/rebuild" "$page" --fetch-only --attest "$key" --builder-id https://rmdx.invalid/builder
check 2 "rebuild: no attestation key $work/missing.pem" \
    "$tree/script/rebuild" "$page" --attest "$work/missing.pem" --builder-id https://rmdx.invalid/builder
check 2 "rebuild: the attestation $page/out.intoto.jsonl would lie inside the page or the rebuilt sources; name a file outside them" \
    env RMDX_REBUILD_WORK="$work/rebuild" "$tree/script/rebuild" "$page" --attest "$key" --builder-id https://rmdx.invalid/builder \
    --attestation-out "$page/out.intoto.jsonl"

check 0 "$verify_usage" "$tree/script/verify-attestations" --help
check 2 "verify-attestations: no PAGE ($verify_usage)" "$tree/script/verify-attestations"
check 2 "verify-attestations: unknown argument '--bogus' ($verify_usage)" "$tree/script/verify-attestations" "$page" --bogus
check 2 "verify-attestations: no page $work/missing (its directory, or its SHA256SUMS)" \
    "$tree/script/verify-attestations" "$work/missing"
check 2 "verify-attestations: cannot read the directory $work/locked" as_nobody "$tree/script/verify-attestations" "$work/locked"
check 2 "verify-attestations: --need names no number of builders ($verify_usage)" "$tree/script/verify-attestations" "$page" --need
for need in 0 two -1 02; do
    check 2 "verify-attestations: --need takes a number of builders from 1, not '$need' ($verify_usage)" \
        "$tree/script/verify-attestations" "$page" --need "$need"
done
check 2 "verify-attestations: --maintainer names no KEY and ENVELOPES ($verify_usage)" \
    "$tree/script/verify-attestations" "$page" --maintainer "$key"
check 2 "verify-attestations: a second --maintainer ($verify_usage)" \
    "$tree/script/verify-attestations" "$page" --maintainer "$key" "$key" --maintainer "$key" "$key"
check 2 "verify-attestations: the key '$key' has no ENVELOPES ($verify_usage)" \
    "$tree/script/verify-attestations" "$page" "$key"

check 2 "sign-release: unknown argument '--bogus' ($sign_usage)" "$tree/script/sign-release" --bogus
check 0 "$sign_usage" "$tree/script/sign-release" --help
check 2 "sign-release: unknown argument '--rpm' ($sign_usage)" "$tree/script/sign-release" --rpm
check 2 "sign-release: unknown argument 'extra' ($sign_usage)" "$tree/script/sign-release" "$page" extra
check 2 "sign-release: no directory $work/missing" "$tree/script/sign-release" "$work/missing"
check 2 "sign-release: cannot read the directory $work/locked" \
    as_nobody env RMDX_SIGNING_KEY=someone "$tree/script/sign-release" "$work/locked"
check 2 "sign-release: set RMDX_SIGNING_KEY, RMDX_ATTESTATION_KEY or both to the keys to sign with" \
    "$tree/script/sign-release" "$page"

if [ "$failures" -gt 0 ]; then
    echo "FAILED: $failures of $cases refusals"
    exit 1
fi
echo "all $cases refusals: one line, the status, nothing made or deleted"
