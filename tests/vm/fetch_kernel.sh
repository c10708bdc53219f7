#!/bin/sh
# Fetches the kernel image of the kernel package that a Debian metapackage
# (linux-image-arm64, say) names in a suite, for one architecture, into the
# machine-wide test cache, and prints the image's path:
#
#   fetch_kernel.sh SUITE ARCH METAPACKAGE [DEVICE_TREE [RECORD]]
#
# The image lands in $RMDX_TEST_CACHE/kernels (see lib/apt_suite.sh),
# with SUITE-ARCH-METAPACKAGE.vmlinuz linked to it. The metapackage is
# resolved again once a week, so the lanes follow Debian's kernel updates;
# until then, and whenever the archive cannot be reached, the image taken
# last is used and nothing is downloaded.
#
# The suite's security archive comes first; when its candidate cannot be
# downloaded (the security archive drops the binaries of older builds),
# the point release's is taken. Either way the version taken is printed.
# Only boot/vmlinuz-* (or boot/vmlinux-*, as ppc64el's and riscv64's
# packages ship it) is taken out of the package: the serial console needs
# no module. A DEVICE_TREE other than "-" (a board's .dtb, by file name)
# is taken too, into the same name with .dtb after it. With RECORD, the
# image's path is also written there, for the test machine to boot what
# was fetched without asking again.
set -eu

usage="usage: fetch_kernel.sh SUITE ARCH METAPACKAGE [DEVICE_TREE [RECORD]]"
suite=${1:?$usage}
arch=${2:?$usage}
meta=${3:?$usage}
device_tree=${4:--}
record=${5:-}
# shellcheck source=lib/limits.sh
. "$(dirname "$0")/../../lib/limits.sh"
# shellcheck source=lib/apt_suite.sh
. "$(dirname "$0")/../../lib/apt_suite.sh"

kernels="$cache/kernels"
link="$kernels/$suite-$arch-$meta.vmlinuz"
hold_entry "$kernels" ".$suite-$arch-$meta.lock"

# Prints the image's path, and records it when asked.
taken_image() {
    [ -z "$record" ] || echo "$link" >"$record" || lane_fail "cannot write $record"
    echo "$link"
    exit 0
}

if fresh "$link.taken" && [ -s "$link" ] && { [ "$device_tree" = - ] || [ -s "$link.dtb" ]; }; then
    echo "vm lane: $suite $arch kernel: $(cat "$link.taken") (cached)" >&2
    taken_image
fi

apt_suite "$suite" "$arch"

work=$(mktemp -d "$kernels/download.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Tries the candidate of the whole suite, then that of the point release.
taken=
for release in "" "/$suite"; do
    package=$(first_dependency "$meta$release")
    if [ -z "$package" ]; then
        echo "vm lane: $meta$release: no kernel package named in the $suite $arch lists" >&2
        continue
    fi
    if (cd "$work" && download "$package$release"); then
        taken=$package
        break
    fi
    echo "vm lane: cannot download $package$release ($suite $arch); trying the point release" >&2
done
if [ -z "$taken" ]; then
    if [ -s "$link" ]; then
        echo "vm lane: cannot download a $suite $arch kernel for $meta; using $(cat "$link.taken" 2>/dev/null || echo the cached one)" >&2
        taken_image
    fi
    lane_fail "cannot download the kernel package of $meta ($suite $arch) with 'apt-get download'"
fi

deb=$(find "$work" -maxdepth 1 -name '*.deb' | head -n 1)
[ -n "$deb" ] || lane_fail "'apt-get download $taken' ($suite $arch) left no .deb file"
version=$(dpkg-deb -f "$deb" Version)
image="$kernels/${taken}_${version}_$arch.vmlinuz"
if [ ! -s "$image" ]; then
    dpkg-deb --fsys-tarfile "$deb" |
        tar -x -O --wildcards './boot/vmlinu[zx]-*' >"$work/vmlinuz" 2>/dev/null || true
    [ -s "$work/vmlinuz" ] || lane_fail "the package $taken $version ($suite $arch) holds no boot/vmlinuz-* nor boot/vmlinux-*"
    mv "$work/vmlinuz" "$image"
fi
if [ "$device_tree" != - ] && [ ! -s "$image.dtb" ]; then
    dpkg-deb --fsys-tarfile "$deb" |
        tar -x -O --wildcards "./usr/lib/linux-image-*/$device_tree" >"$work/dtb" 2>/dev/null || true
    [ -s "$work/dtb" ] || lane_fail "the package $taken $version ($suite $arch) holds no usr/lib/linux-image-*/$device_tree"
    mv "$work/dtb" "$image.dtb"
fi
# A boot that opens a link meanwhile finds the old file or the new one.
ln -s "$(basename "$image")" "$work/link"
mv -T "$work/link" "$link"
if [ "$device_tree" != - ]; then
    ln -s "$(basename "$image").dtb" "$work/link.dtb"
    mv -T "$work/link.dtb" "$link.dtb"
fi
echo "$taken $version" >"$link.taken"
echo "vm lane: $suite $arch kernel: $taken $version" >&2
taken_image
