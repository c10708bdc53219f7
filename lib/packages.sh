# shellcheck shell=sh
# The Debian packages that the build and the tests need (build_packages,
# test_packages), and ensure_packages, which installs the ones named as
# its arguments when any of them is missing. Sourced by script/build and
# script/test.

ensure_packages() {
    missing=
    native=$(dpkg --print-architecture)
    for package in "$@"; do
        # The machine's own architecture (or "all"): musl for another
        # architecture must not count as this one's.
        status=$(dpkg-query -W -f='${db:Status-Status}' "$package:$native" 2>/dev/null ||
            dpkg-query -W -f='${db:Status-Status}' "$package:all" 2>/dev/null || true)
        [ "$status" = installed ] || missing="$missing $package"
    done
    [ -n "$missing" ] || return 0
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    # A fresh machine may have empty package lists.
    apt_update
    # shellcheck disable=SC2086
    if ! apt_get "$apt_install_seconds" install -y -q --no-install-recommends $missing </dev/null; then
        echo "apt: 'apt-get install' failed or took over $apt_install_seconds s (apt_install_seconds in tables/limits.txt)" >&2
        return 1
    fi
}

# Another apt or dpkg (an unattended upgrade, a parallel build) may hold the
# package locks: wait for it, up to apt_lock_seconds (tables/limits.txt),
# rather than fail at once. apt waits for dpkg's lock itself when asked;
# the lock of the package lists it does not wait for, so a refused update
# is tried again while that lock is what stopped it. Each update and
# install ends at its own bound too, so that a stalled mirror fails the
# build by name.
# shellcheck source=lib/limits.sh
. lib/limits.sh
apt_lock_seconds=$(limit apt_lock_seconds) || exit 1
apt_lock_poll_seconds=$(limit apt_lock_poll_seconds) || exit 1
apt_update_seconds=$(limit apt_update_seconds) || exit 1
apt_install_seconds=$(limit apt_install_seconds) || exit 1
apt_grace_seconds=$(limit kill_grace_seconds) || exit 1

apt_get() { # SECONDS ARGUMENT...
    bound=$1
    shift
    timeout -k "$apt_grace_seconds" "$bound" apt-get -o DPkg::Lock::Timeout="$apt_lock_seconds" "$@"
}

apt_update() {
    waited=0
    while :; do
        status=0
        # Its words tell a lock from other errors: they are read untranslated.
        { errors=$(LC_ALL=C && export LC_ALL && apt_get "$apt_update_seconds" update -q 2>&1 >&3) || status=$?; } 3>&1
        case "$status:$errors" in
        0:*) break ;;
        124:* | 137:*)
            errors="apt: 'apt-get update' took over $apt_update_seconds s (apt_update_seconds in tables/limits.txt)${errors:+
$errors}"
            break
            ;;
        *"Could not get lock"*) [ "$waited" -lt "$apt_lock_seconds" ] || break ;;
        *) break ;;
        esac
        echo "apt: the package lists are locked by another apt; waiting"
        sleep "$apt_lock_poll_seconds"
        waited=$((waited + apt_lock_poll_seconds))
    done
    [ -z "$errors" ] || printf '%s\n' "$errors" >&2
    return "$status"
}

# shellcheck source=lib/architectures.sh
. lib/architectures.sh

# The build root, where the release is built (script/build-root makes it,
# script/in-root runs a command in it): the Debian release it is made
# from, and the packages installed there. Moving root_suite to another
# release changes the release's bytes: it is a change for the changelog.
# Every package of the root is named, with the sha256 of its .deb, in the
# release's build record; what decides the bytes: the compilers and
# binutils, cmake, dpkg (dpkg-deb), rpm (rpmbuild), file (libmagic, which
# rpm asks for each file's class), tar and gzip, and git for the source
# date and commit; what makes the release's repositories
# (cmake/release-repositories.sh): apt-utils' apt-ftparchive, createrepo-c's
# createrepo_c, xz-utils for Packages.xz; python3, which writes the bills
# of materials, the build record and the provenance
# (cmake/release_documents.py); faketime,
# disorderfs and locales for the reproducibility check's second build
# (another time, another directory order, another locale), which runs in
# the root. Each architecture's musl-dev, the machine's own included, is
# fetched by the build itself (cmake/fetch_musl.sh) into the
# build cache, and recorded too.
# shellcheck disable=SC2034 # read by the scripts that source this one
root_suite=bookworm
root_packages="cmake make g++ binutils rpm dpkg file tar gzip git apt-utils createrepo-c xz-utils python3 faketime disorderfs locales"
for arch in $(architectures); do
    gnu=$(architecture "$arch" gnu)
    [ "$gnu" = - ] || root_packages="$root_packages g++-$gnu binutils-$gnu"
done
# What makes and enters the root on the machine itself.
# shellcheck disable=SC2034
root_host_packages="debootstrap util-linux debian-archive-keyring"

# What a build on the machine itself needs (the presets run alone, and the
# host builds of the test lanes): the same toolchain from the machine's
# own release, and its musl-dev for the plain configure.
# shellcheck disable=SC2034
build_packages="$root_packages musl-dev"

# What the tests add: GoogleTest, strace for fault injection, util-linux
# for unshare and flock, qemu for the test machines and the Arm smoke
# checks (qemu-system-misc holds s390x's and riscv64's, device-tree-compiler
# edits the Raspberry Pi's device tree, cpio packs a machine's initramfs,
# dpkg-dev names the multiarch
# directories of strace's libraries), clang and its sanitizer runtimes for
# the fuzzers, the lint tools (shellcheck for the scripts), python3 for the
# differential check of the display rule, the Debian package tools for the
# sample packaging's build (dpkg-buildpackage checks for build-essential)
# and its lintian and autopkgtest checks, rpmlint for the release's rpms,
# gnupg and gpgv (which Debian 13's minimal system lacks) for the signed
# checksums, openssl for the signed attestations (lib/attest.py); man-db
# and groff-base to render the man page; checksec and devscripts'
# hardening-check for the scanners' verdicts that HARDENING.md
# tabulates; debootstrap, piuparts and dnf for the rehearsed update, which
# installs and upgrades from the repositories in fresh Debian roots and in
# dnf's install root; golang-go for the SPDX check of the bills of
# materials (the CycloneDX one fetches its library and the Python that
# reads it). The unversioned clang runtime follows each release's own
# clang (14 on Debian 12, 19 on Debian 13).
# shellcheck disable=SC2034 # read by the scripts that source this one
test_packages="libgtest-dev strace util-linux qemu-user qemu-system-arm qemu-system-x86 \
qemu-system-ppc qemu-system-mips qemu-system-misc device-tree-compiler cpio dpkg-dev \
clang libclang-rt-dev clang-tidy cppcheck clang-format shellcheck python3 \
build-essential debhelper lintian fakeroot rpmlint gnupg gpgv openssl autopkgtest \
checksec devscripts debootstrap piuparts dnf man-db groff-base \
golang-go"
