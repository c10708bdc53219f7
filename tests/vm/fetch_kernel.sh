#!/bin/sh
# Fetches the kernel image of the kernel package that a Debian metapackage
# (linux-image-arm64, say) names in a suite, for one architecture, into the
# machine-wide test cache, and prints the image's path:
#
#   fetch_kernel.sh SUITE ARCH METAPACKAGE
#
# The image lands in $RMDX_TEST_CACHE/kernels (see apt_suite.sh), with
# SUITE-ARCH-METAPACKAGE.vmlinuz linked to it. The metapackage is resolved
# again once a week, so the lanes follow Debian's kernel updates; until
# then, and whenever the archive cannot be reached, the image taken last
# is used and nothing is downloaded.
#
# The suite's security archive comes first; when its candidate cannot be
# downloaded (the security archive drops the binaries of older builds),
# the point release's is taken. Either way the version taken is printed.
# Only boot/vmlinuz-* is taken out of the package: the serial console
# needs no module.
set -eu

usage="usage: fetch_kernel.sh SUITE ARCH METAPACKAGE"
suite=${1:?$usage}
arch=${2:?$usage}
meta=${3:?$usage}
# shellcheck source=apt_suite.sh
. "$(dirname "$0")/apt_suite.sh"

kernels="$cache/kernels"
link="$kernels/$suite-$arch-$meta.vmlinuz"
mkdir -p "$kernels" || lane_fail "cannot make the cache directory $kernels (set RMDX_TEST_CACHE)"
exec 9>"$kernels/.$suite-$arch-$meta.lock"
flock 9

if fresh "$link.taken" && [ -s "$link" ]; then
    echo "vm lane: $suite $arch kernel: $(cat "$link.taken") (cached)" >&2
    echo "$link"
    exit 0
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
        echo "$link"
        exit 0
    fi
    lane_fail "cannot download the kernel package of $meta ($suite $arch) with 'apt-get download'"
fi

deb=$(find "$work" -maxdepth 1 -name '*.deb' | head -n 1)
[ -n "$deb" ] || lane_fail "'apt-get download $taken' ($suite $arch) left no .deb file"
version=$(dpkg-deb -f "$deb" Version)
image="$kernels/${taken}_${version}_$arch.vmlinuz"
if [ ! -s "$image" ]; then
    dpkg-deb --fsys-tarfile "$deb" |
        tar -x -O --wildcards './boot/vmlinuz-*' >"$work/vmlinuz" 2>/dev/null || true
    [ -s "$work/vmlinuz" ] || lane_fail "the package $taken $version ($suite $arch) holds no boot/vmlinuz-*"
    mv "$work/vmlinuz" "$image"
fi
ln -sf "$(basename "$image")" "$link"
echo "$taken $version" >"$link.taken"
echo "vm lane: $suite $arch kernel: $taken $version" >&2
echo "$link"
