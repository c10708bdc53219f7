# Installs the Debian packages named as arguments when any of them is
# missing. Names with ":arm64" bring the arm64 architecture in first.
# Sourced by script/build and script/test.

ensure_packages() {
    missing=
    for package in "$@"; do
        status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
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
