# Installs the Debian packages named as arguments when any of them is
# missing. Names with ":arm64", ":armhf" or ":i386" bring that
# architecture in first.
# Sourced by script/build and script/test.

ensure_packages() {
    missing=
    native=$(dpkg --print-architecture)
    for package in "$@"; do
        # A bare name means the machine's own architecture (or "all"): musl
        # for another architecture must not count as this one's.
        case "$package" in
        *:*) status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true) ;;
        *) status=$(dpkg-query -W -f='${db:Status-Status}' "$package:$native" 2>/dev/null ||
            dpkg-query -W -f='${db:Status-Status}' "$package:all" 2>/dev/null || true) ;;
        esac
        [ "$status" = installed ] || missing="$missing $package"
    done
    [ -n "$missing" ] || return 0

    for arch in arm64 armhf i386; do
        case "$missing" in
        *:$arch*)
            dpkg --print-foreign-architectures | grep -qx $arch || dpkg --add-architecture $arch ;;
        esac
    done
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    # A fresh machine may have empty package lists.
    apt-get update -q
    # shellcheck disable=SC2086
    apt-get install -y -q --no-install-recommends $missing </dev/null
}

# What every build needs: the host toolchain, the static musl C library
# for each architecture, and the cross compilers.
build_packages="cmake make g++ binutils musl-dev \
g++-aarch64-linux-gnu binutils-aarch64-linux-gnu musl-dev:arm64 \
g++-arm-linux-gnueabihf binutils-arm-linux-gnueabihf musl-dev:armhf \
g++-i686-linux-gnu binutils-i686-linux-gnu musl-dev:i386"

# What the tests add: GoogleTest, strace for fault injection, util-linux
# for unshare and flock, qemu for the test machines and the Arm smoke
# checks (cpio packs a machine's initramfs, dpkg-dev names the multiarch
# directories of strace's libraries), clang and its sanitizer runtimes for
# the fuzzers, the lint tools, and python3 for the differential check of
# the display rule.
test_packages="libgtest-dev strace util-linux qemu-user qemu-system-arm qemu-system-x86 cpio dpkg-dev \
clang libclang-rt-14-dev clang-tidy cppcheck clang-format python3"
