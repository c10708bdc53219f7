#!/bin/sh
# Fetches the kernel image of the arm64 kernel package that a Debian
# metapackage (linux-image-arm64, say) currently names into a cache
# directory, links CACHE_DIR/METAPACKAGE.vmlinuz to it and prints its path.
#
#   fetch_kernel.sh CACHE_DIR METAPACKAGE
#
# The package name is resolved through the metapackage at each run, so the
# lane follows Debian's kernel updates; an image already extracted for that
# name is reused. Only boot/vmlinuz-* is taken out of the package: the
# serial console needs no module.
set -eu

usage="usage: fetch_kernel.sh CACHE_DIR METAPACKAGE"
cache=${1:?$usage}
meta=${2:?$usage}:arm64

fail() {
    echo "vm lane: $*" >&2
    exit 1
}

# Resolving needs arm64 among dpkg's architectures and its package lists.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "vm lane: adding the arm64 architecture to dpkg" >&2
    dpkg --add-architecture arm64 ||
        fail "cannot add arm64 with 'dpkg --add-architecture arm64' (needs root)"
    timeout 240 apt-get update >&2 || fail "'apt-get update' failed after adding arm64"
fi

resolve() {
    apt-cache depends "$meta" 2>/dev/null |
        sed -n 's/^ *Depends: \(linux-image-[^ ]*\)$/\1/p' | head -n 1
}
package=$(resolve)
if [ -z "$package" ]; then
    echo "vm lane: $meta unknown to apt, running apt-get update" >&2
    timeout 240 apt-get update >&2 || true
    package=$(resolve)
fi
[ -n "$package" ] ||
    fail "cannot resolve the arm64 kernel package: 'apt-cache depends $meta' names no linux-image-* package"
package=${package%:arm64}

image="$cache/$package.vmlinuz"
if [ ! -s "$image" ]; then
    mkdir -p "$cache"
    work=$(mktemp -d "$cache/download.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    # apt-get download hands the file to its unprivileged _apt user.
    chmod 755 "$work"
    (cd "$work" && timeout 240 apt-get download "$package:arm64" >&2) ||
        fail "cannot download the kernel package $package:arm64 with 'apt-get download'"
    deb=$(find "$work" -maxdepth 1 -name '*.deb' | head -n 1)
    [ -n "$deb" ] || fail "'apt-get download $package:arm64' left no .deb file"
    dpkg-deb --fsys-tarfile "$deb" |
        tar -x -O --wildcards './boot/vmlinuz-*' >"$work/vmlinuz" 2>/dev/null || true
    [ -s "$work/vmlinuz" ] || fail "the package $package:arm64 holds no boot/vmlinuz-*"
    mv "$work/vmlinuz" "$image"
fi
ln -sf "$(basename "$image")" "$cache/${meta%:arm64}.vmlinuz"
echo "$image"
