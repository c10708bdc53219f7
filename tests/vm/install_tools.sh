#!/bin/sh
# Installs from Debian's archive whatever the static builds and the aarch64
# lanes need and is not there yet: the cross compiler, musl for both
# architectures, qemu-user, qemu-system-arm and cpio. Needs root when
# something is missing; does nothing otherwise.
set -eu

missing=""
need() { # package, then the file or command that shows it is installed
    case $2 in
    /*) [ -e "$2" ] || missing="$missing $1" ;;
    *) command -v "$2" >/dev/null || missing="$missing $1" ;;
    esac
}
need g++ g++
need g++-aarch64-linux-gnu aarch64-linux-gnu-g++
need musl-dev /usr/lib/x86_64-linux-musl/libc.a
need musl-dev:arm64 /usr/lib/aarch64-linux-musl/libc.a
need qemu-user qemu-aarch64
need qemu-system-arm qemu-system-aarch64
need cpio cpio
[ -n "$missing" ] || exit 0

echo "installing:$missing" >&2
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    dpkg --add-architecture arm64
fi
apt-get update
# shellcheck disable=SC2086 # one word per package
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
