#!/bin/sh
# Builds the sample Debian packaging as a distribution would: the sources
# copied, packaging/debian moved to debian/, dpkg-buildpackage. The package
# must be named by its Debian revision (never the release's
# rmdx_VERSION_ARCH.deb) with a revision that sorts below the release's,
# hold the static binary and the man page, carry
# Built-Using for the source packages linked in and a copyright file with
# their licences and holders, split the symbols into
# -dbgsym, run beside an ormadex, pass lintian with nothing left but the
# documented override, and pass its autopkgtest: Debian's runner installs
# it on this machine (the null server: the cases need root, strace and
# namespaces, which this machine has) and runs the behaviour set against
# the installed /usr/bin/rmdx. The package is purged again afterwards.
#
#   check_debian_package.sh SOURCE_DIR WORK_DIR
set -eu
# What readelf, dpkg-deb, lintian and autopkgtest say is read, so they
# say it untranslated.
LC_ALL=C
export LC_ALL

usage="usage: check_debian_package.sh SOURCE_DIR WORK_DIR"
# shellcheck source=tests/check.sh
. "$(dirname "$0")/../check.sh"
# shellcheck source=lib/limits.sh
. "$(dirname "$0")/../../lib/limits.sh"
source_dir=$(cd "${1:?$usage}" && pwd)
fresh_work "${2:?$usage}" src

sh "$(dirname "$0")/../copy_sources.sh" "$source_dir" "$work/src"
mv "$work/src/packaging/debian" "$work/src/debian"

version=$(sh "$source_dir/lib/version.sh" "$source_dir" version)
revision=$(cd "$work/src" && dpkg-parsechangelog -SVersion)
case "$revision" in
"$version"-[0-9]*) ;;
*) fail "debian/changelog's version $revision is not $version with a Debian revision" ;;
esac
# The release's own packages of the same version (rmdx_VERSION-REVISION)
# must replace a distribution's build of this packaging, never the other
# way round: dpkg must sort this revision below theirs.
release=$(sh "$source_dir/lib/version.sh" "$source_dir" package)
dpkg --compare-versions "$revision" lt "$release" ||
    fail "debian/changelog's version $revision does not sort below the release's package $release (dpkg --compare-versions)"

if ! (cd "$work/src" && dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    echo "FAILED: dpkg-buildpackage"
    exit 1
fi

arch=$(dpkg --print-architecture)
deb="$work/rmdx_${revision}_$arch.deb"
dbgsym=$(ls "$work"/rmdx-dbgsym_*_"$arch".deb 2>/dev/null || true)
if [ ! -f "$deb" ]; then
    fail "no $(basename "$deb"): $(ls "$work")"
    exit 1
fi

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$' | sort | tr '\n' ' ')
expected="./usr/bin/rmdx ./usr/share/doc/rmdx/changelog.Debian.gz ./usr/share/doc/rmdx/changelog.gz ./usr/share/doc/rmdx/copyright ./usr/share/lintian/overrides/rmdx ./usr/share/man/man1/rmdx.1.gz ./usr/share/rmdx/cmake/rmdxConfig.cmake ./usr/share/rmdx/cmake/rmdxConfigVersion.cmake "
[ "$contents" = "$expected" ] || fail "the package holds $contents"

# What the binary holds of other packages, not from the build's lists: the
# libraries its link map names, their source packages at the versions
# dpkg-query gives of this machine's packages (its musl-dev is Debian 12's
# or 13's, as the machine is), and their licences and holders as the
# golden rows of the machine's architecture say (linked_expected.sh
# --host). Built-Using names those source packages, and the copyright
# file gives usr/bin/rmdx rmdx's licence and each of theirs, and each
# holder.
name=$(cd "$source_dir" && . lib/architectures.sh && architecture_with debian "$arch")
linked="$work/linked.txt"
if ! sh "$source_dir/tests/release/linked_expected.sh" "$source_dir" "$name" "$(echo "$work"/src/obj-*)" \
    "$work/expected" --host >"$linked"; then
    fail "linked_expected.sh cannot tell what the packaged binary must declare"
fi
expected=$(awk -F '\t' '{ printf "%s%s (= %s)", (NR > 1 ? ", " : ""), $4, $5 }' "$linked")
built_using=$(dpkg-deb -f "$deb" Built-Using)
if [ -z "$expected" ] || [ "$built_using" != "$expected" ]; then
    fail "Built-Using is '$built_using', not '$expected'"
fi

if [ -z "$dbgsym" ] || ! dpkg-deb -c "$dbgsym" | grep -q '/usr/lib/debug/.build-id/.*\.debug$'; then
    fail "no -dbgsym package with the binary's symbols"
fi

# The packaged binary: stripped, static, with its version note, and it
# runs the ormadex beside it.
root="$work/root"
dpkg-deb -x "$deb" "$root"
if readelf -SW "$root/usr/bin/rmdx" | grep -q ' \.symtab ' || readelf -lW "$root/usr/bin/rmdx" | grep -q INTERP; then
    fail "usr/bin/rmdx is not a stripped static binary"
fi
strings "$root/usr/bin/rmdx" | grep -q "^rmdx $version " || fail "usr/bin/rmdx has no version string 'rmdx $version'"
copyright="$root/usr/share/doc/rmdx/copyright"
stanza=$(awk '/^Files: usr\/bin\/rmdx$/ { on = 1 } on && /^$/ { exit } on' "$copyright")
licences=$(awk -F '\t' '{ n = split($9, terms, " and "); for (i = 1; i <= n; i++) if (!(terms[i] in seen)) { seen[terms[i]]; printf " and %s", terms[i] } }' "$linked")
[ "$(echo "$stanza" | sed -n 's/^License: //p')" = "Expat$licences" ] ||
    fail "the copyright file gives usr/bin/rmdx the licence '$(echo "$stanza" | sed -n 's/^License: //p')', not 'Expat$licences'"
awk -F '\t' '{ n = split($10, holders, "; "); for (i = 1; i <= n; i++) print holders[i] }' "$linked" |
    while IFS= read -r holder; do
        echo "$stanza" | grep -q -x -F -e "Copyright: $holder" -e " $holder" || echo "$holder"
    done >"$work/missing-holders"
[ ! -s "$work/missing-holders" ] || fail "the copyright file does not name, for usr/bin/rmdx: $(tr '\n' ';' <"$work/missing-holders")"
printf '#!/bin/sh\necho "ormadex got $#: $*"\n' >"$root/usr/bin/ormadex"
chmod +x "$root/usr/bin/ormadex"
output=$("$root/usr/bin/rmdx" one two) || fail "the packaged rmdx failed"
[ "$output" = "ormadex got 2: one two" ] || fail "the packaged rmdx gave: $output"

# lintian on both packages, info tags included. initial-upload-closes-no-bugs
# asks a first upload to Debian's archive to close its ITP bug; a sample
# for packagers has no such bug to close.
lintian_check "the sample package" "$work/lintian" --suppress-tags initial-upload-closes-no-bugs "$work"/*.changes

# The texts written once: the changelog's maintainer is the control file's.
maintainer=$(sed -n 's/^Maintainer: //p' "$work/src/debian/control")
[ "$(cd "$work/src" && dpkg-parsechangelog -SMaintainer)" = "$maintainer" ] ||
    fail "debian/changelog's maintainer is not debian/control's '$maintainer'"

# The autopkgtest, as Debian's CI runs it: the package built above
# installed, the tests of debian/tests run from the source tree. One run
# at a time on a machine, as each installs the package system-wide: the
# machine's test cache holds the lock, as it does for the other tests
# that share the machine, and what is installed is looked at only under
# it.
cache=${RMDX_TEST_CACHE:-/var/cache/rmdx-tests}
mkdir -p "$cache"
lock="$cache/autopkgtest.lock"
lock_seconds=$(limit autopkgtest_lock_seconds)
installed() { [ "$(dpkg-query -W -f='${db:Status-Status}' rmdx 2>/dev/null || true)" = installed ]; }
refused="$work/autopkgtest.refused"
status=0
(
    if ! flock -w "$lock_seconds" 9; then
        echo "another autopkgtest held $lock for over $lock_seconds s (autopkgtest_lock_seconds in tables/limits.txt)" >"$refused"
        exit 1
    fi
    if installed; then
        echo "a package rmdx is installed on this machine already; the autopkgtest would replace it" >"$refused"
        exit 1
    fi
    run=0
    (
        trap 'dpkg --purge rmdx autopkgtest-satdep >/dev/null 2>&1 || true' EXIT
        autopkgtest --output-dir "$work/autopkgtest" "$deb" "$work/src" -- null
    ) || run=$?
    ! installed || echo "the autopkgtest's package is still installed" >"$refused"
    exit "$run"
) 9>"$lock" >"$work/autopkgtest.log" 2>&1 || status=$?
summary=$(cat "$work/autopkgtest/summary" 2>/dev/null || true)
if [ -s "$refused" ]; then
    fail "$(cat "$refused")"
elif [ "$status" -ne 0 ] || ! echo "$summary" | grep -q '^behaviour *PASS'; then
    tail -n 60 "$work/autopkgtest.log"
    grep -v '^ok ' "$work/autopkgtest/behaviour-stdout" 2>/dev/null || true
    fail "the autopkgtest did not pass (status $status): $summary"
else
    echo "ok: autopkgtest: $summary; the driver said: $(grep -E '^[0-9]+ passed, [0-9]+ failed' "$work/autopkgtest/behaviour-stdout" | tail -n 1)"
fi

finish "ok: the Debian package builds, installs rmdx and its man page, and passes lintian and its autopkgtest"
