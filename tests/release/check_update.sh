#!/bin/sh
# A security update of the linked musl, rehearsed from the maintainer's
# build to the users' machines, for x86_64 (amd64) alone:
#   1. a signed release of a copy of the sources, its repository published;
#   2. a musl-dev of a higher Debian revision (the upstream version kept,
#      as Debian's security fixes are) whose libc.a has one member changed
#      (update/memcmp.c), made from the build cache's and served from a
#      local archive the second build is pointed at (RMDX_MUSL_SOURCES);
#   3. a signed release of the same sources at the next package revision
#      against that musl, published over the first.
# In fresh Debian 12 and 13 roots (debootstrap's minbase, kept in the test
# cache and copied for each run), apt installs the first release from the
# repository as the sample rmdx.sources names it, upgrades to the second
# and purges it; dnf does the same in an install root with the sample
# rmdx.repo, its upgrade a plain "dnf upgrade" an hour after the install
# (no --refresh); each time the installed binary must be the release's own
# bytes, and the second must name the new musl in Built-Using, bundled()
# (which rpm must compare higher than the first's) and both bills of
# materials. piuparts then installs the first release from
# the repository, upgrades to the second's .deb and purges it, in each
# suite.
#
#   check_update.sh SOURCE_DIR WORK_DIR
#
# Needs root (chroot, piuparts) and Debian's archive for the roots and for
# piuparts.
set -eu

usage="usage: check_update.sh SOURCE_DIR WORK_DIR"
source_dir=$(cd "${1:?$usage}" && pwd)
work=${2:?$usage}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck disable=SC2034 # read by apt_suite.sh
fail_prefix="update rehearsal"
# The test cache, its locks and the machine's Debian archive.
# shellcheck source=lib/limits.sh
. "$source_dir/lib/limits.sh"
# shellcheck source=lib/apt_suite.sh
. "$source_dir/lib/apt_suite.sh"
# shellcheck source=tests/check.sh
. "$here/../check.sh"
# shellcheck source=tests/release/gpg_agents.sh
. "$here/gpg_agents.sh"

[ "$(id -u)" -eq 0 ] || lane_fail "needs root, for chroot and piuparts"
for tool in debootstrap piuparts dnf rpm apt-ftparchive gpg gcc ar dpkg-deb chroot sha256sum; do
    command -v "$tool" >/dev/null || lane_fail "$tool is not installed (lib/packages.sh)"
done
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct) ||
        lane_fail "no SOURCE_DATE_EPOCH and no git history in $source_dir"
fi
if [ -z "${RMDX_SOURCE_COMMIT:-}" ]; then
    RMDX_SOURCE_COMMIT=$(git -C "$source_dir" rev-parse HEAD) ||
        lane_fail "no RMDX_SOURCE_COMMIT and no git history in $source_dir"
fi
export SOURCE_DATE_EPOCH RMDX_SOURCE_COMMIT

fresh_work "$work"
# gpg-agent's socket lies in GNUPGHOME, and a socket's path must be short
# (about 100 bytes), so it is not below the build tree.
GNUPGHOME=$(mktemp -d)
chmod 700 "$GNUPGHOME"
export GNUPGHOME
# The repositories as published, where apt's unprivileged _apt user can
# read them, here and inside the roots (WORK may be below a directory only
# root may enter, as /root is).
umask 022
served=$(mktemp -d "${TMPDIR:-/tmp}/rmdx-update.XXXXXX")
chmod 755 "$served"
# The key rings that start a gpg-agent: the signing key's, and dnf's of
# each repository it imported a key for (in its cache, below WORK). Any
# other agent below the test's directories is ended too, on every way out.
dnf_key_rings() { find "$work/dnf-cache" -type d -name pubring 2>/dev/null || true; }
end_agents() {
    end_gpg_homes "$GNUPGHOME"
    dnf_key_rings | while IFS= read -r ring; do end_gpg_homes "$ring"; done
}
trap 'end_agents; end_gpg_agents_below "$GNUPGHOME" "$work" "$served"; rm -rf "$served" "$GNUPGHOME"' EXIT
trap 'exit 1' HUP INT TERM

# A transcript: the command, then what it printed; its status is the
# command's.
run() { # LOG COMMAND...
    log=$1
    shift
    echo "\$ $*" >>"$log"
    "$@" >>"$log" 2>&1
}
sha() { sha256sum "$1" | cut -d ' ' -f 1; }

version=$(sh "$source_dir/lib/version.sh" "$source_dir" version)
revision=$(sh "$source_dir/lib/version.sh" "$source_dir" revision)
if [ -z "$version" ] || [ -z "$revision" ]; then
    lane_fail "no project version or package revision in CMakeLists.txt"
fi
next=$((revision + 1))

gpg --batch --passphrase '' --quick-generate-key 'rmdx update rehearsal <rehearsal@rmdx.invalid>' rsa3072 sign never \
    >"$work/keygen.log" 2>&1 || { cat "$work/keygen.log"; lane_fail "gpg could not make a key"; }
fingerprint=$(gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
# Where the repository is published: the same path on this machine (for
# dnf's install root) and inside each Debian root.
published=$served/published
export RMDX_REPOSITORY_URL="file://$published"

# A signed x86_64 release of a copy of the sources at a package revision,
# in WORK/NAME/src/dist, built with the environment given and with no key,
# then signed as a maintainer signs a finished page.
release() { # NAME REVISION [VARIABLE=VALUE...]
    name=$1
    copy=$work/$1/src
    sed_revision="s/^set(RMDX_PACKAGE_REVISION [0-9]*)\$/set(RMDX_PACKAGE_REVISION $2)/"
    shift 2
    sh "$source_dir/tests/copy_sources.sh" "$source_dir" "$copy"
    sed -i "$sed_revision" "$copy/CMakeLists.txt"
    # shellcheck disable=SC2016 # expanded by the inner shell, from its arguments
    if ! env "$@" sh -c 'cmake -S "$1" --preset x86_64 -DBUILD_TESTING=OFF && cmake --build "$1/build/x86_64" &&
        cmake -DARCHITECTURES=x86_64 -P "$1/cmake/release.cmake"' \
        sh "$copy" >"$work/$name.log" 2>&1; then
        cat "$work/$name.log"
        lane_fail "the $name release failed"
    fi
    (cd "$copy/dist" && find . -type f ! -name '*.asc' ! -name '*.gpg' -exec sha256sum {} + | sort -k 2) >"$work/$name.unsigned"
    RMDX_SIGNING_KEY=$fingerprint sh "$copy/lib/sign.sh" "$copy/dist" >>"$work/$name.log" 2>&1 ||
        { cat "$work/$name.log"; lane_fail "the $name release could not be signed"; }
    # Signing adds its files and changes none of the page's, the
    # repositories' listings included.
    (cd "$copy/dist" && find . -type f ! -name '*.asc' ! -name '*.gpg' ! -name InRelease -exec sha256sum {} + |
        sort -k 2) | diff "$work/$name.unsigned" - >"$work/$name.signing-changed" ||
        fail "signing the $name release changed files of its page: $(cat "$work/$name.signing-changed")"
}
release before "$revision"
before=$work/before/src/dist
old_rpm=$before/rmdx-$version-$revision.x86_64.rpm
(cd "$before" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the signed release's files"
cp -R "$before/repository" "$served/before-repository"

# The fixed musl: the build cache's musl-dev of the first build, with
# memcmp.lo of libc.a rebuilt and a higher Debian revision alone, as a
# stable release's security update has it (1.2.3-1 to 1.2.3-1+deb12u1):
# every field must tell the fixed build from the first though the
# upstream version is the same.
# (linked-libraries.txt: musl's copyright file, column 8, lies in the
# entry's unpacked root.)
entry=$(awk -F '\t' '$1 == "musl" { print $8 }' "$work/before/src/build/x86_64/linked-libraries.txt" | sed 's|/root/usr/share/doc/.*||')
old_musl=$(sed -n 's/^Version: //p' "$entry/control")
if [ -z "$old_musl" ] || [ ! -d "$entry/root/usr/lib/x86_64-linux-musl" ]; then
    lane_fail "the first build's musl-dev is not in a build cache entry ($entry)"
fi
new_musl="$old_musl+deb12u1"
package=$work/musl/package
mkdir -p "$package/DEBIAN" "$work/musl/archive" "$work/musl/member"
cp -R "$entry/root/." "$package/"
sed -e "s/^Version: .*/Version: $new_musl/" -e 's/^Source: .*/Source: musl/' "$entry/control" >"$package/DEBIAN/control"
libc=$package/usr/lib/x86_64-linux-musl/libc.a
gcc -Os -fPIC -ffreestanding -fno-builtin -fno-stack-protector -fno-tree-loop-distribute-patterns \
    -fno-asynchronous-unwind-tables -c "$here/update/memcmp.c" -o "$work/musl/member/memcmp.lo"
members=$(ar t "$libc" | wc -l)
(cd "$work/musl/member" && ar r "$libc" memcmp.lo)
[ "$(ar t "$libc" | wc -l)" = "$members" ] || lane_fail "libc.a gained a member instead of a changed memcmp.lo"
ar p "$libc" memcmp.lo | cmp -s - "$work/musl/member/memcmp.lo" || lane_fail "libc.a's memcmp.lo was not replaced"
dpkg-deb --root-owner-group --build "$package" "$work/musl/archive/musl-dev_${new_musl}_amd64.deb" >/dev/null
(cd "$work/musl/archive" && apt-ftparchive packages . >Packages && apt-ftparchive release . >Release)
# apt reads a URI's blanks as %20.
echo "deb [trusted=yes] file:$(printf '%s' "$work/musl/archive" | sed -e 's/%/%25/g' -e 's/ /%20/g') ./" \
    >"$work/musl/sources.list"

release after "$next" RMDX_BUILD_CACHE="$work/musl/cache" RMDX_MUSL_SOURCES="$work/musl/sources.list"
after=$work/after/src/dist

old_binary=$before/rmdx-$version-x86_64
new_binary=$after/rmdx-$version-x86_64
new_deb=$after/rmdx_$version-${next}_amd64.deb
new_rpm=$after/rmdx-$version-$next.x86_64.rpm
echo "before: rmdx $version-$revision, musl-dev $old_musl, sha256 $(sha "$old_binary")"
echo "after:  rmdx $version-$next, musl-dev $new_musl, sha256 $(sha "$new_binary")"
! cmp -s "$old_binary" "$new_binary" || fail "the changed musl did not change the binary"
grep -q "^musl	musl-dev	$new_musl	" "$work/after/src/build/x86_64/linked-libraries.txt" ||
    fail "the second build did not link musl-dev $new_musl"
[ "$(dpkg-deb -f "$new_deb" Built-Using)" = "musl (= $new_musl)" ] ||
    fail "the new .deb's Built-Using is '$(dpkg-deb -f "$new_deb" Built-Using)'"
rpm -qp --provides "$new_rpm" 2>/dev/null | grep -qx "bundled(musl) = $new_musl" ||
    fail "the new .rpm provides $(rpm -qp --provides "$new_rpm" 2>/dev/null | tr '\n' ' ')"
# rpm's own reading of the two provides: the fix must compare higher, or
# rpm-side scanners would take the fixed build for the vulnerable one.
bundled_musl() { rpm -qp --provides "$1" 2>/dev/null | sed -n 's/^bundled(musl) = //p'; }
old_bundled=$(bundled_musl "$old_rpm")
new_bundled=$(bundled_musl "$new_rpm")
order=$(rpm --eval "%{lua: print(rpm.ver('$new_bundled') > rpm.ver('$old_bundled'))}" 2>&1)
[ "$order" = true ] ||
    fail "rpm does not take bundled(musl) = $new_bundled as newer than bundled(musl) = $old_bundled ($order)"
for sbom in "$after/rmdx-$version-x86_64.spdx.json" "$after/rmdx-$version-x86_64.cdx.json"; do
    if ! grep -qF "\"$new_musl\"" "$sbom" || grep -qF -e "\"$old_musl\"" -e "musl-dev@$old_musl?" "$sbom"; then
        fail "$(basename "$sbom") does not name musl-dev $new_musl alone"
    fi
done
shown=$(gpg --batch --with-colons --show-keys "$before/repository/rmdx-archive-keyring.gpg" | awk -F: '$1 == "fpr" { print $10 }')
[ "$shown" = "$fingerprint" ] || fail "rmdx-archive-keyring.gpg holds '$shown', not the signing key $fingerprint"

publish() { # DIST [ROOT]
    rm -rf "${2:-}$published"
    mkdir -p "$(dirname "${2:-}$published")"
    cp -R "$1/repository" "${2:-}$published"
}

# Debian 12 and 13, as a user's machine: only the rmdx repository in its
# sources, which is all rmdx needs.
sites=$(archive_sites)
mirror=$(echo "$sites" | awk '$2 !~ /-/ { print $1; exit }')
[ -n "$mirror" ] || lane_fail "the machine's apt names no Debian archive"
for suite in bookworm trixie; do
    hold_entry "$cache/roots/$suite"
    base=$cache/roots/$suite/minbase.tar.gz
    if [ ! -s "$base" ]; then
        made=$(mktemp -d "$cache/roots/$suite/make.XXXXXX")
        if ! timeout -k "$grace_seconds" "$(limit debootstrap_seconds)" debootstrap --variant=minbase "$suite" "$made/root" "$mirror" >"$work/debootstrap-$suite.log" 2>&1; then
            tail -n 20 "$work/debootstrap-$suite.log"
            rm -rf "$made"
            lane_fail "debootstrap could not make a $suite root from $mirror"
        fi
        rm -rf "$made/root/var/cache/apt/archives/"*.deb "$made/root/var/lib/apt/lists/"*_Packages
        tar -C "$made/root" -czf "$made/minbase.tar.gz" .
        mv "$made/minbase.tar.gz" "$base"
        rm -rf "$made"
    fi

    root=$work/root-$suite
    log=$work/apt-$suite.log
    mkdir -p "$root"
    tar -C "$root" -xzf "$base"
    rm -f "$root/etc/apt/sources.list" "$root/etc/apt/sources.list.d/"*
    cp "$before/repository/rmdx-archive-keyring.gpg" "$root/usr/share/keyrings/"
    cp "$before/repository/rmdx.sources" "$root/etc/apt/sources.list.d/"
    in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C DEBIAN_FRONTEND=noninteractive "$@"; }
    publish "$before" "$root"
    # Signed by another key than Signed-By names, the repository is refused.
    sed 's|^Signed-By: .*|Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg|' \
        "$before/repository/rmdx.sources" >"$root/etc/apt/sources.list.d/rmdx.sources"
    if run "$log" in_root apt-get update; then
        fail "$suite: apt took the repository with another key in Signed-By"
    fi
    cp "$before/repository/rmdx.sources" "$root/etc/apt/sources.list.d/"
    if run "$log" in_root apt-get update && run "$log" in_root apt-get install -y rmdx; then
        [ "$(sha "$root/usr/bin/rmdx")" = "$(sha "$old_binary")" ] ||
            fail "$suite: apt installed a /usr/bin/rmdx that is not the first release's"
    else
        fail "$suite: apt could not install rmdx $version-$revision"
    fi
    publish "$after" "$root"
    if run "$log" in_root apt-get update && run "$log" in_root apt-get upgrade -y; then
        # shellcheck disable=SC2016 # dpkg-query's fields, not the shell's
        installed=$(in_root dpkg-query -W -f '${Version} ${Built-Using}' rmdx)
        [ "$installed" = "$version-$next musl (= $new_musl)" ] ||
            fail "$suite: after the upgrade dpkg has rmdx $installed"
        [ "$(sha "$root/usr/bin/rmdx")" = "$(sha "$new_binary")" ] ||
            fail "$suite: the upgrade left a /usr/bin/rmdx that is not the second release's"
    else
        fail "$suite: apt could not upgrade rmdx to $version-$next"
    fi
    if run "$log" in_root apt-get purge -y rmdx; then
        # shellcheck disable=SC2016 # dpkg-query's field, not the shell's
        status=$(in_root dpkg-query -W -f '${db:Status-Status}' rmdx 2>/dev/null || true)
        if [ -e "$root/usr/bin/rmdx" ] || [ "${status:-not-installed}" != not-installed ]; then
            fail "$suite: rmdx is still there after apt-get purge"
        fi
    else
        fail "$suite: apt could not purge rmdx"
    fi
    echo "--- apt in a fresh $suite root"
    cat "$log"

    # piuparts: the second release's .deb installed and purged, then the
    # first installed from its repository, upgraded to the second and
    # purged. Debian 13's debconf leaves its tmp.ci directory behind in
    # the root, which Debian 12's piuparts does not yet know to ignore.
    mkdir -p "$work/piuparts-$suite"
    if timeout -k "$grace_seconds" "$(limit piuparts_seconds)" piuparts --basetgz="$base" --distribution="$suite" \
        --mirror="$mirror main" --tmpdir="$work/piuparts-$suite" --bindmount="$served/before-repository" \
        --extra-repo="deb [signed-by=$served/before-repository/rmdx-archive-keyring.gpg] file:$served/before-repository/apt ./" \
        --ignore=/var/cache/debconf/tmp.ci/ "$new_deb" >"$work/piuparts-$suite.log" 2>&1; then
        grep 'INFO: PASS:' "$work/piuparts-$suite.log" | sed "s/^/$suite piuparts: /"
        grep -q 'PASS: Installation, upgrade and purging tests\.' "$work/piuparts-$suite.log" ||
            fail "$suite: piuparts passed without its upgrade test (its log: $work/piuparts-$suite.log)"
    else
        tail -n 40 "$work/piuparts-$suite.log"
        fail "$suite: piuparts failed (its log: $work/piuparts-$suite.log)"
    fi
done

# dnf, in an install root of its own, with the sample rmdx.repo.
dnf_root=$work/dnf-root
log=$work/dnf.log
# dnf splits reposdir at blanks: the directory is one of the served one,
# whose path holds none.
mkdir -p "$dnf_root" "$served/dnf-repos"
cp "$before/repository/rmdx.repo" "$served/dnf-repos/"
# What dnf says is read, so it says it untranslated: Python's gettext
# takes LANGUAGE before LC_ALL, even in the C locale.
in_dnf() {
    LANGUAGE='' LC_ALL=C dnf -y --installroot="$dnf_root" --releasever=1 --setopt=reposdir="$served/dnf-repos" \
        --setopt=cachedir="$work/dnf-cache" --setopt=install_weak_deps=False "$@"
}
# The .rpm carries no signature of its own: dnf takes it on the signed
# metadata's word, and refuses one changed after the metadata was made.
publish "$before"
printf x >>"$published/dnf/$(basename "$old_rpm")"
if run "$log" in_dnf install rmdx; then
    fail "dnf installed an .rpm changed after its signed metadata was made"
fi
said=$(grep -m 1 'incorrect checksum' "$log") || fail "dnf refused the changed .rpm for another reason: $(tail -n 3 "$log")"
echo "ok: dnf refuses an .rpm changed after the signed metadata: $said"
rpm --root="$dnf_root" -q rmdx >/dev/null 2>&1 && fail "rmdx is installed from a changed .rpm"
publish "$before"
if run "$log" in_dnf install rmdx; then
    [ "$(sha "$dnf_root/usr/bin/rmdx")" = "$(sha "$old_binary")" ] ||
        fail "dnf installed a /usr/bin/rmdx that is not the first release's"
else
    fail "dnf could not install rmdx $version-$revision"
fi
publish "$after"
# A plain "dnf upgrade", as a user runs it an hour and a minute after the
# install: dnf's cache and rmdx.repo as old as they would be then (dnf
# also reads its metadata anew when the .repo file is newer than it). dnf
# takes the new revision only if rmdx.repo lets its metadata expire
# within the hour.
an_hour_ago=$(($(date +%s) - 61 * 60))
find "$work/dnf-cache" -exec touch -h -d "@$an_hour_ago" {} +
touch -d "@$((an_hour_ago - 60))" "$served/dnf-repos/rmdx.repo"
if run "$log" in_dnf upgrade; then
    [ "$(rpm --root="$dnf_root" -q --qf '%{VERSION}-%{RELEASE}' rmdx)" = "$version-$next" ] ||
        fail "after the upgrade rpm has rmdx $(rpm --root="$dnf_root" -q --qf '%{VERSION}-%{RELEASE}' rmdx)"
    rpm --root="$dnf_root" -q --provides rmdx | grep -qx "bundled(musl) = $new_musl" ||
        fail "the upgraded rmdx does not provide bundled(musl) = $new_musl"
    [ "$(sha "$dnf_root/usr/bin/rmdx")" = "$(sha "$new_binary")" ] ||
        fail "the dnf upgrade left a /usr/bin/rmdx that is not the second release's"
else
    fail "dnf could not upgrade rmdx to $version-$next"
fi
if run "$log" in_dnf remove rmdx; then
    if [ -e "$dnf_root/usr/bin/rmdx" ] || rpm --root="$dnf_root" -q rmdx >/dev/null 2>&1; then
        fail "rmdx is still there after dnf remove"
    fi
else
    fail "dnf could not remove rmdx"
fi
echo "--- dnf in an install root"
cat "$log"

# Nothing the rehearsal started keeps running: every agent lies in a key
# ring ended above, and gpgconf waits for it to end.
[ -n "$(dnf_key_rings)" ] || fail "dnf made no key ring below $work/dnf-cache (did it check the repository's signature?)"
end_agents
end_gpg_agents_below "$GNUPGHOME" "$work" "$served"
left=$(gpg_agents_below "$GNUPGHOME" "$work" "$served")
[ -z "$left" ] || fail "gpg-agents still run after their key rings were ended (pid, home): $(echo "$left" | tr '\n' ';')"

finish "ok: the update rehearsal passed"
