#!/bin/sh
# Puts Debian's strace for one architecture, with the shared libraries it
# loads and their loader, into a tree in the machine-wide test cache (see
# apt_suite.sh), ready to be laid over a test machine's root, and prints
# the tree's path:
#
#   fetch_strace.sh ARCH [SUITE [RECORD]]
#
# SUITE defaults to the machine's own (VERSION_CODENAME in /etc/os-release,
# also when given as "-"). With RECORD, the tree's path is also written
# there, for the test machine to take what was fetched without asking
# again.
#
# The tree holds bin/strace and each library under the path that the
# loader searches, and nothing else: the packages are unpacked beside it,
# and only the files that strace's ELF headers name are taken. It is
# replaced under the lock $RMDX_TEST_CACHE/strace/SUITE-ARCH/.lock, which a
# reader of the tree holds shared while it copies.
set -eu

usage="usage: fetch_strace.sh ARCH [SUITE [RECORD]]"
arch=${1:?$usage}
suite=${2:--}
[ "$suite" != - ] || suite=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release 2>/dev/null)
record=${3:-}
[ -n "$suite" ] || { echo "vm lane: no VERSION_CODENAME in /etc/os-release; name the suite" >&2; exit 2; }
# shellcheck source=lib/limits.sh
. "$(dirname "$0")/../../lib/limits.sh"
# shellcheck source=lib/apt_suite.sh
. "$(dirname "$0")/../../lib/apt_suite.sh"

base="$cache/strace/$suite-$arch"
tree="$base/tree"
hold_entry "$base"

if fresh "$base/taken" && [ -x "$tree/bin/strace" ]; then
    echo "vm lane: $suite $arch strace: $(cat "$base/taken") (cached)" >&2
    [ -z "$record" ] || echo "$tree" >"$record" || lane_fail "cannot write $record"
    echo "$tree"
    exit 0
fi

apt_suite "$suite" "$arch"

work=$(mktemp -d "$base/download.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/debs" "$work/root" "$work/tree" "$work/tree/bin"

# strace and what it depends on, as package names.
packages=$(LC_ALL=C suite_apt apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances strace 2>/dev/null | grep '^[a-z0-9]' | sort -u)
[ -n "$packages" ] || lane_fail "strace is unknown to the $suite $arch package lists"
real=
for package in $packages; do
    # A virtual name (one that no package is called) has nothing to fetch.
    suite_apt apt-cache show "$package" >/dev/null 2>&1 || continue
    real="$real $package"
done
# One download for them all: the fetch then has one bound, whatever strace
# comes to depend on.
# shellcheck disable=SC2086 # the names are words on purpose
(cd "$work/debs" && download $real) ||
    lane_fail "cannot download strace's packages ($suite $arch:$real) with 'apt-get download' within $download_seconds s"
for deb in "$work"/debs/*.deb; do
    dpkg-deb -x "$deb" "$work/root" || lane_fail "cannot unpack $(basename "$deb")"
done
[ -x "$work/root/usr/bin/strace" ] || lane_fail "the strace package ($suite $arch) holds no usr/bin/strace"
cp "$work/root/usr/bin/strace" "$work/tree/bin/strace"

# The file at PATH inside the unpacked root, its symbolic links followed
# inside the root, never on this machine.
inside() { # PATH
    path=$1
    hops=0
    while [ -L "$work/root$path" ] && [ "$hops" -lt 20 ]; do
        target=$(readlink "$work/root$path")
        case "$target" in
        /*) path=$target ;;
        *) path=$(dirname "$path")/$target ;;
        esac
        hops=$((hops + 1))
    done
    [ -f "$work/root$path" ] && echo "$work/root$path"
}

# The loader goes where strace's header asks for it. Its package may hold
# it under /usr instead (Debian 13's libc6 ships /usr/lib64/ld-linux-x86-64.so.2),
# where a merged-/usr machine's /lib64 link leads; the initramfs has no
# such link.
headers=$(LC_ALL=C readelf -lW "$work/tree/bin/strace") || lane_fail "readelf cannot read strace ($suite $arch)"
interpreter=$(printf '%s\n' "$headers" | sed -n 's/.*Requesting program interpreter: \(.*\)\]$/\1/p')
[ -n "$interpreter" ] || lane_fail "strace ($suite $arch) names no program interpreter"
# Packages of a merged /usr (trixie on) hold the loader under /usr only.
loader=$(inside "$interpreter" || inside "/usr$interpreter") ||
    lane_fail "the loader $interpreter is in none of strace's packages"
mkdir -p "$work/tree$(dirname "$interpreter")"
cp "$loader" "$work/tree$interpreter"

# The loader's own search path for a Debian system: the multiarch
# directories first. Libraries go to the first one, /lib/<triplet>.
triplet=$(dpkg-architecture -a "$arch" -q DEB_HOST_MULTIARCH 2>/dev/null) ||
    lane_fail "dpkg-architecture does not know $arch"
libdir="/lib/$triplet"
mkdir -p "$work/tree$libdir"
pending="$work/tree/bin/strace"
while [ -n "$pending" ]; do
    next=
    for file in $pending; do
        dynamic=$(LC_ALL=C readelf -dW "$file") || lane_fail "readelf cannot read $(basename "$file") ($suite $arch)"
        for name in $(printf '%s\n' "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
            [ ! -e "$work/tree$libdir/$name" ] || continue
            found=
            for dir in "/lib/$triplet" "/usr/lib/$triplet" /lib /usr/lib; do
                found=$(inside "$dir/$name") && break
            done
            [ -n "$found" ] || lane_fail "strace ($suite $arch) needs $name, which none of its packages holds"
            cp "$found" "$work/tree$libdir/$name"
            next="$next $work/tree$libdir/$name"
        done
    done
    pending=$next
done

version=$(dpkg-deb -f "$work"/debs/strace_*.deb Version)
rm -rf "$tree"
mv "$work/tree" "$tree"
echo "strace $version" >"$base/taken"
echo "vm lane: $suite $arch strace: strace $version" >&2
[ -z "$record" ] || echo "$tree" >"$record" || lane_fail "cannot write $record"
echo "$tree"
