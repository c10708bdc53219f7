#!/bin/sh
# The release's .deb and .rpm of every architecture, from outside:
#   - each installs into a scratch root (dpkg --root, rpm --root --nodeps),
#     and the installed /usr/bin/rmdx is the file SHA256SUMS lists for the
#     architecture, byte for byte, and runs the ormadex put beside it
#     (natively where this kernel can, else under qemu-user);
#   - each holds exactly the binary, the man page and the licence texts,
#     and its fields name the version, the architecture and the licences;
#   - lintian finds nothing on the .deb but the documented override, and
#     rpmlint nothing on the .rpm that the spec file does not explain.
#
#   check_packages.sh SOURCE_DIR DIST WORK_DIR BUILD_ROOT
#
# BUILD_ROOT holds the build trees the release was made from, whose
# linked-libraries.txt names the copyright file of the musl each linked.
set -eu

usage="usage: check_packages.sh SOURCE_DIR DIST WORK_DIR BUILD_ROOT"
source_dir=$(cd "${1:?$usage}" && pwd)
dist=$(cd "${2:?$usage}" && pwd)
work=${3:?$usage}
build_root=$(cd "${4:?$usage}" && pwd)
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

version=$(sed -n 's/^project(rmdx VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
arches=$(cd "$dist" && find . -mindepth 1 -maxdepth 1 -type d | sed 's|^\./||' | sort)
[ -n "$arches" ] || fail "no architecture in $dist"

# The installed binary runs the ormadex beside it with the arguments.
run_installed() { # arch root
    printf '#!/bin/sh\necho "ormadex got $#: $*"\n' >"$2/usr/bin/ormadex"
    chmod 755 "$2/usr/bin/ormadex"
    # qemu-user as the table names it, "-" where the machine runs it.
    emulator=$(awk -v arch="$1" '$1 == "arch" && $2 == arch { print $8 }' "$source_dir/cmake/architectures.txt")
    [ "$emulator" != - ] || emulator=
    $emulator "$2/usr/bin/rmdx" one 'two words'
}

check_installed() { # what arch root
    sum=$(sha256sum "$3/usr/bin/rmdx" | cut -d ' ' -f 1)
    listed=$(awk -v file="$2/rmdx" '$2 == file { print $1 }' "$dist/SHA256SUMS")
    if [ -z "$listed" ] || [ "$sum" != "$listed" ]; then
        fail "$1: the installed /usr/bin/rmdx ($sum) is not $2/rmdx of SHA256SUMS ('$listed')"
    fi
    output=$(run_installed "$2" "$3" 2>&1) || fail "$1: the installed rmdx failed: $output"
    [ "$output" = "ormadex got 2: one two words" ] || fail "$1: the installed rmdx gave: $output"
}

# The licence texts a package must carry in DIR (for the architecture in
# $arch): rmdx's, the linked musl's copyright file and, where libgcc is
# linked ($libgcc), libgcc's with the GCC Runtime Library Exception and
# (except in a .deb, whose systems all have /usr/share/common-licenses)
# the GPL-3.
check_licences() { # what dir with-gpl
    musl_copyright=$(awk -F '\t' '$1 == "musl-dev" { print $3 }' "$build_root/$arch/linked-libraries.txt")
    cmp -s "$2/third-party/musl-dev.copyright" "$musl_copyright" ||
        fail "$1: musl-dev's copyright file is missing or not the linked one ($musl_copyright)"
    if [ -n "$libgcc" ]; then
        grep -qs 'GCC RUNTIME LIBRARY EXCEPTION' "$2"/third-party/libgcc-*.copyright ||
            fail "$1: no libgcc copyright file with the GCC Runtime Library Exception"
    fi
    if [ "$3" = yes ]; then
        [ -z "$libgcc" ] || cmp -s "$2/third-party/GPL-3" /usr/share/common-licenses/GPL-3 || fail "$1: no third-party/GPL-3"
        cmp -s "$2/LICENSE" "$source_dir/LICENSE" || fail "$1: no LICENSE"
    fi
}

for arch in $arches; do
    names=$(cmake -DARCH="$arch" -P "$source_dir/cmake/release-arch-names.cmake")
    deb_arch=${names% *}
    rpm_arch=${names#* }
    deb="$dist/rmdx_${version}_$deb_arch.deb"
    rpm="$dist/rmdx-$version-1.$rpm_arch.rpm"
    # The libgcc package whose code the link put into the binary, if any.
    libgcc=$(awk -F '\t' '$1 ~ /^libgcc-/ { print $1 }' "$build_root/$arch/linked-libraries.txt")

    # The .deb: its fields and files, installed by dpkg into a root of
    # its own.
    if [ ! -f "$deb" ]; then
        fail "no $deb"
    else
        name=$(basename "$deb")
        fields=$(dpkg-deb -f "$deb" Package Version Architecture)
        [ "$fields" = "$(printf 'Package: rmdx\nVersion: %s\nArchitecture: %s' "$version" "$deb_arch")" ] ||
            fail "$name has the fields: $fields"
        files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $2, $6 }' | sort | tr '\n' ' ')
        expected="root/root ./usr/bin/rmdx root/root ./usr/share/doc/rmdx/changelog.gz root/root ./usr/share/doc/rmdx/copyright \
${libgcc:+root/root ./usr/share/doc/rmdx/third-party/$libgcc.copyright }\
root/root ./usr/share/doc/rmdx/third-party/musl-dev.copyright root/root ./usr/share/lintian/overrides/rmdx root/root ./usr/share/man/man1/rmdx.1.gz "
        [ "$files" = "$expected" ] || fail "$name holds: $files"
        root="$work/deb-$arch"
        mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
        : >"$root/var/lib/dpkg/status"
        if dpkg --root="$root" --force-architecture --force-script-chrootless -i "$deb" >"$work/deb-$arch.log" 2>&1; then
            check_installed "$name" "$arch" "$root"
            check_licences "$name" "$root/usr/share/doc/rmdx" no
            if [ -n "$libgcc" ] && { ! grep -q '^License: GPL-3+ with GCC-exception-3.1 exception$' "$root/usr/share/doc/rmdx/copyright" ||
                ! grep -q '/usr/share/common-licenses/GPL-3' "$root/usr/share/doc/rmdx/copyright"; }; then
                fail "$name: the copyright file has no GPL-3+ with GCC-exception-3.1 licence"
            fi
            zcat "$root/usr/share/man/man1/rmdx.1.gz" | grep -q '^\.TH RMDX 1' || fail "$name: no man page"
        else
            cat "$work/deb-$arch.log"
            fail "dpkg --root could not install $name"
        fi
        lintian --display-info --show-overrides "$deb" >"$work/lintian-$arch.out" 2>"$work/lintian-$arch.err" || true
        override="O: rmdx: statically-linked-binary [usr/bin/rmdx]"
        others=$(grep -v '^N:' "$work/lintian-$arch.out" | grep -v -x -F "$override" || true)
        if [ -n "$others" ]; then
            fail "lintian on $name, beyond the documented override:"
            echo "$others"
        elif ! grep -q -x -F "$override" "$work/lintian-$arch.out"; then
            fail "lintian did not run on $name, or no longer tags the static binary"
        fi
    fi

    # The .rpm: its header and files, installed by rpm into a root of its
    # own.
    if [ ! -f "$rpm" ]; then
        fail "no $rpm"
    else
        name=$(basename "$rpm")
        info=$(rpm -qp --qf '%{NAME} %{VERSION} %{RELEASE} %{ARCH} %{LICENSE}' "$rpm" 2>/dev/null)
        [ "$info" = "rmdx $version 1 $rpm_arch MIT AND GPL-3.0-or-later WITH GCC-exception-3.1" ] ||
            fail "$name has the header: $info"
        files=$(rpm -qp --qf '[%{FILEMODES:perms} %{FILEUSERNAME}:%{FILEGROUPNAME} %{FILENAMES}\n]' "$rpm" 2>/dev/null |
            grep -v '^d' | sed 's|/libgcc-[^/]*\.copyright$|/LIBGCC.copyright|' | tr '\n' ';')
        expected="-rwxr-xr-x root:root /usr/bin/rmdx;-rw-r--r-- root:root /usr/share/licenses/rmdx/LICENSE;\
${libgcc:+-rw-r--r-- root:root /usr/share/licenses/rmdx/third-party/GPL-3;-rw-r--r-- root:root /usr/share/licenses/rmdx/third-party/LIBGCC.copyright;}\
-rw-r--r-- root:root /usr/share/licenses/rmdx/third-party/musl-dev.copyright;-rw-r--r-- root:root /usr/share/man/man1/rmdx.1.gz;"
        [ "$files" = "$expected" ] || fail "$name holds: $files"
        root="$work/rpm-$arch"
        mkdir -p "$root"
        if rpm --root="$root" --initdb >"$work/rpm-$arch.log" 2>&1 &&
            rpm --root="$root" -i --nodeps --ignorearch --ignoreos "$rpm" >>"$work/rpm-$arch.log" 2>&1; then
            check_installed "$name" "$arch" "$root"
            check_licences "$name" "$root/usr/share/licenses/rmdx" yes
        else
            cat "$work/rpm-$arch.log"
            fail "rpm --root could not install $name"
        fi
        # Each finding rpmlint may leave is named, with its reason, in the
        # spec file's "# rpmlint:" lines.
        explained=$(sed -n 's/^# rpmlint: \(.*\) - .*/\1/p' "$source_dir/packaging/rpm/rmdx.spec" | tr ' ' '\n')
        rpmlint "$rpm" >"$work/rpmlint-$arch.out" 2>&1 || true
        if ! grep -q '1 packages and 0 specfiles checked' "$work/rpmlint-$arch.out"; then
            cat "$work/rpmlint-$arch.out"
            fail "rpmlint did not check $name"
        fi
        unexplained=$(sed -n 's/^rmdx[.][^:]*: [EW]: \([^ ]*\).*/\1/p' "$work/rpmlint-$arch.out" |
            grep -v -x -F "$explained" || true)
        [ -z "$unexplained" ] || fail "rpmlint on $name found what the spec file does not explain: $unexplained"
    fi
    echo "checked: $arch ($(basename "$deb"), $(basename "$rpm"))"
done

[ "$failures" -eq 0 ] && echo "ok: every package installs the release's binary, runs, carries its licences and passes lintian and rpmlint"
