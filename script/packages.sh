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
        echo "apt: 'apt-get install' failed or took over $apt_install_seconds s (apt_install_seconds in cmake/limits.txt)" >&2
        return 1
    fi
}

# Another apt or dpkg (an unattended upgrade, a parallel build) may hold the
# package locks: wait for it, up to apt_lock_seconds (cmake/limits.txt),
# rather than fail at once. apt waits for dpkg's lock itself when asked;
# the lock of the package lists it does not wait for, so a refused update
# is tried again while that lock is what stopped it. Each update and
# install ends at its own bound too, so that a stalled mirror fails the
# build by name.
# shellcheck source=script/limits.sh
. script/limits.sh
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
        { errors=$(LC_ALL=C apt_get "$apt_update_seconds" update -q 2>&1 >&3) || status=$?; } 3>&1
        case "$status:$errors" in
        0:*) break ;;
        124:* | 137:*)
            errors="apt: 'apt-get update' took over $apt_update_seconds s (apt_update_seconds in cmake/limits.txt)${errors:+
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

# shellcheck source=script/architectures.sh
. script/architectures.sh

# What every build needs: the host toolchain, each architecture's cross
# compiler, and rpm's rpmbuild for the release's .rpm packages (dpkg-deb,
# for the .deb ones, is dpkg's). Each architecture's musl-dev is fetched by
# the build itself (cmake/fetch_musl.sh); the machine's own is for the
# plain configure.
build_packages="cmake make g++ binutils musl-dev rpm"
for arch in $(architectures); do
    gnu=$(architecture "$arch" gnu)
    [ "$gnu" = - ] || build_packages="$build_packages g++-$gnu binutils-$gnu"
done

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
# checksums; faketime, disorderfs and locales for the second build of the
# reproducibility check (another time, another directory order, another
# locale). The unversioned clang runtime follows each
# release's own clang (14 on Debian 12, 19 on Debian 13).
# shellcheck disable=SC2034 # read by the scripts that source this one
test_packages="libgtest-dev strace util-linux qemu-user qemu-system-arm qemu-system-x86 \
qemu-system-ppc qemu-system-mips qemu-system-misc device-tree-compiler cpio dpkg-dev \
clang libclang-rt-dev clang-tidy cppcheck clang-format shellcheck python3 \
build-essential debhelper lintian fakeroot rpmlint gnupg gpgv autopkgtest \
faketime disorderfs locales"
