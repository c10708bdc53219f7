# Installs the Debian packages named as arguments when any of them is
# missing. Names with ":arm64" bring the arm64 architecture in first.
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

    case "$missing" in
    *:arm64*)
        dpkg --print-foreign-architectures | grep -qx arm64 || dpkg --add-architecture arm64 ;;
    esac
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    # A fresh machine may have empty package lists.
    apt-get update -q
    # shellcheck disable=SC2086
    apt-get install -y -q --no-install-recommends $missing </dev/null
}

# What every build needs: the host toolchain, the static musl C library
# for both architectures, and the aarch64 cross compiler.
build_packages="cmake make g++ binutils musl-dev g++-aarch64-linux-gnu binutils-aarch64-linux-gnu musl-dev:arm64"

# What the tests add: GoogleTest, strace for fault injection, util-linux
# for unshare, qemu for the aarch64 lanes (cpio packs the VM's initramfs),
# clang and its sanitizer runtimes for the fuzzers, the lint tools, and
# python3 for the differential check of the display rule.
test_packages="libgtest-dev strace util-linux qemu-user qemu-system-arm cpio \
clang libclang-rt-14-dev clang-tidy cppcheck clang-format python3"
