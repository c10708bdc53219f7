#!/bin/sh
# The release's files and its .deb and .rpm of every architecture, from
# outside:
#   - SHA256SUMS lists, by flat names, exactly the six files of each
#     architecture in tables/architectures.txt, the build record and
#     the provenance;
#   - each package installs into a scratch root (dpkg --root, rpm --root --nodeps),
#     and the installed /usr/bin/rmdx is the file SHA256SUMS lists for the
#     architecture, byte for byte, and runs the ormadex put beside it
#     (natively where this kernel can, else under qemu-user);
#   - each holds exactly the binary, the man page, the package
#     configuration of find_package(rmdx) and the licence texts,
#     and its fields name the version, the architecture, the licences, the
#     maintainer and description of packaging/debian/control, and the
#     linked libraries (the .deb's Built-Using: their source packages;
#     the .rpm's Provides: bundled(NAME) = VERSION of its .deb), as
#     linked_expected.sh finds them from the link map, the .debs linked
#     and the hand-checked golden rows, never from the build's own lists;
#     the licence texts shipped are the bytes of the copyright files
#     those .debs hold; the .deb's copyright file gives usr/bin/rmdx every
#     licence and holder of those, and each of its Files: patterns
#     matches a file of the package;
#   - find_package(rmdx MAJOR.MINOR REQUIRED) with CMAKE_PREFIX_PATH at the usr of
#     each scratch root, and at the top of each unpacked tarball, gives
#     the rmdx::rmdx of that tree, whose bytes are the file SHA256SUMS
#     lists; the package configuration is the same bytes in every one;
#   - lintian finds nothing on the .deb but the documented override, and
#     rpmlint nothing on the .rpm that the spec file does not explain.
#
#   check_packages.sh SOURCE_DIR DIST WORK_DIR BUILD_ROOT
#
# BUILD_ROOT holds the build trees the release was made from, whose link
# maps say what each binary holds; they were built in the build root
# (script/build-root), whose kept .debs hold the compilers' libgcc.
set -eu
# What dpkg-deb, lintian, rpm and rpmlint say is read, so they say it
# untranslated.
LC_ALL=C
export LC_ALL

usage="usage: check_packages.sh SOURCE_DIR DIST WORK_DIR BUILD_ROOT"
# shellcheck source=tests/check.sh
. "$(dirname "$0")/../check.sh"
source_dir=$(cd "${1:?$usage}" && pwd)
dist=$(cd "${2:?$usage}" && pwd)
build_root=$(cd "${4:?$usage}" && pwd)
fresh_work "${3:?$usage}"


version=$(sh "$source_dir/lib/version.sh" "$source_dir" version)
revision=$(sh "$source_dir/lib/version.sh" "$source_dir" revision)
if [ -z "$version" ] || [ -z "$revision" ]; then
    fail "no project version or package revision in CMakeLists.txt"
fi
arches=$(cd "$source_dir" && . lib/architectures.sh && architectures)
[ -n "$arches" ] || fail "no architecture in tables/architectures.txt"

# The release page: flat names, each once, six for each architecture,
# the build record of the build root and the provenance of them all.
expected=$({
    echo "rmdx-$version.buildinfo"
    echo "rmdx-$version.provenance.json"
    for name in $arches; do
        names=$(cmake -DARCH="$name" -P "$source_dir/cmake/release-arch-names.cmake")
        printf '%s\n' "rmdx-$version-$name" "rmdx-$version-$name.tar.gz" "rmdx_$version-${revision}_${names% *}.deb" \
            "rmdx-$version-$revision.${names#* }.rpm" "rmdx-$version-$name.spdx.json" "rmdx-$version-$name.cdx.json"
    done
} | sort)
listed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | sort)
[ "$listed" = "$expected" ] || fail "SHA256SUMS lists: $(echo "$listed" | tr '\n' ' ')"

# The package texts, written once in packaging/debian/control.
control="$source_dir/packaging/debian/control"
maintainer=$(sed -n 's/^Maintainer: //p' "$control")
synopsis=$(sed -n 's/^Description: //p' "$control")
description=$(sed -n '/^Description: /,/^[^ ]/{/^Description: /d;/^[^ ]/d;p}' "$control")
lines=$(echo "$description" | wc -l)
# rpm's description holds the same lines as text: no space in, " ." blank.
plain=$(echo "$description" | sed 's/^ //; s/^\.$//')

# What the binary of ARCH holds of other packages, from its link map, the
# .debs linked and the golden rows (linked_expected.sh), one line a
# library: NAME PACKAGE VERSION SOURCE SOURCE_VERSION UPSTREAM
# COPYRIGHT_FILE SPDX DEP5 HOLDERS, tab-separated.
debs="$("$source_dir/script/build-root")/var/cache/apt/archives"
facts() { # arch
    sh "$source_dir/tests/release/linked_expected.sh" "$source_dir" "$1" "$build_root/$1" "$work/expected-$1" "$debs"
}

# What the packages must declare of it: the .deb's Built-Using, the .rpm's
# bundled() lines, the licence of all the code in the binary (rmdx's MIT
# and each licence of those, once) as SPDX or in the copyright format.
declared() { # facts-file deb|rpm|spdx|dep5
    awk -F '\t' -v kind="$2" '
        BEGIN { if (kind == "spdx") seen["MIT"]; else seen["Expat"] }
        kind == "deb" { printf "%s%s (= %s)", (NR > 1 ? ", " : ""), $4, $5 }
        kind == "rpm" { print "bundled(" $1 ") = " $3 }
        kind == "spdx" || kind == "dep5" {
            n = split(kind == "spdx" ? $8 : $9, terms, kind == "spdx" ? " AND " : " and ")
            for (i = 1; i <= n; i++) if (!(terms[i] in seen)) { seen[terms[i]]; list = list sep terms[i]; sep = kind == "spdx" ? " AND " : " and " } }
        END { if (kind == "spdx") print "MIT" (list == "" ? "" : " AND " list)
              if (kind == "dep5") print "Expat" (list == "" ? "" : " and " list) }' "$1"
}

# The installed binary runs the ormadex beside it with the arguments.
run_installed() { # arch root
    printf '#!/bin/sh\necho "ormadex got $#: $*"\n' >"$2/usr/bin/ormadex"
    chmod 755 "$2/usr/bin/ormadex"
    # qemu-user as the table names it, "-" where the machine runs it.
    emulator=$(cd "$source_dir" && . lib/architectures.sh && architecture "$1" user)
    [ "$emulator" != - ] || emulator=
    $emulator "$2/usr/bin/rmdx" one 'two words'
}

is_listed() { # what arch file
    sum=$(sha256sum "$3" | cut -d ' ' -f 1)
    listed=$(awk -v file="rmdx-$version-$2" '$2 == file { print $1 }' "$dist/SHA256SUMS")
    if [ -z "$listed" ] || [ "$sum" != "$listed" ]; then
        fail "$1: $3 ($sum) is not rmdx-$version-$2 of SHA256SUMS ('$listed')"
    fi
}

check_installed() { # what arch root
    is_listed "$1" "$2" "$3/usr/bin/rmdx"
    output=$(run_installed "$2" "$3" 2>&1) || fail "$1: the installed rmdx failed: $output"
    [ "$output" = "ormadex got 2: one two words" ] || fail "$1: the installed rmdx gave: $output"
}

# A CMake project that takes rmdx as a product would and writes down
# where rmdx::rmdx lies and its version; configuring it needs no compiler.
finder="$work/finder"
mkdir -p "$finder"
cat >"$finder/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(finder LANGUAGES NONE)
find_package(rmdx "${RMDX_FIND_VERSION}" REQUIRED)
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/found" CONTENT "$<TARGET_FILE:rmdx::rmdx> ${rmdx_VERSION}\n")
EOF
config_first=
check_found() { # what arch prefix
    build="$work/found-$1"
    if ! cmake -S "$finder" -B "$build" "-DCMAKE_PREFIX_PATH=$3" "-DRMDX_FIND_VERSION=${version%.*}" \
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF >"$build.log" 2>&1; then
        cat "$build.log"
        fail "$1: find_package(rmdx 1.0 REQUIRED) fails with CMAKE_PREFIX_PATH=$3"
        return
    fi
    found=$(cat "$build/found")
    if [ "$found" != "$3/bin/rmdx $version" ]; then
        fail "$1: find_package(rmdx) with CMAKE_PREFIX_PATH=$3 gives rmdx::rmdx and its version as: $found"
        return
    fi
    is_listed "$1" "$2" "$3/bin/rmdx"
    # Every tree holds the same package configuration: the first one
    # checked is what the others must be.
    if [ -z "$config_first" ]; then
        config_first=$3
    else
        for file in rmdxConfig.cmake rmdxConfigVersion.cmake; do
            cmp -s "$3/share/rmdx/cmake/$file" "$config_first/share/rmdx/cmake/$file" ||
                fail "$1: share/rmdx/cmake/$file differs from that in $config_first"
        done
    fi
}

# The licence texts a package must carry in DIR (for the architecture in
# $arch): rmdx's, the linked musl's copyright file as its .deb holds it,
# and where the link took any of libgcc ($libgcc, its package) libgcc's,
# as its .deb holds it, with the GCC Runtime Library Exception, and
# (except in a .deb, whose systems all have /usr/share/common-licenses)
# the GPL-3; where it took none, none of those.
check_licences() { # what dir with-gpl
    musl_copyright=$(awk -F '\t' '$1 == "musl" { print $7 }' "$linked")
    cmp -s "$2/third-party/musl-dev.copyright" "$musl_copyright" ||
        fail "$1: musl-dev's copyright file is missing or not the linked .deb's"
    if [ -n "$libgcc" ]; then
        cmp -s "$2/third-party/$libgcc.copyright" "$(awk -F '\t' '$1 == "libgcc" { print $7 }' "$linked")" ||
            fail "$1: $libgcc's copyright file is missing or not the linked .deb's"
        grep -qs 'GCC RUNTIME LIBRARY EXCEPTION' "$2/third-party/$libgcc.copyright" ||
            fail "$1: no libgcc copyright file with the GCC Runtime Library Exception"
        if [ "$3" = yes ]; then
            cmp -s "$2/third-party/GPL-3" /usr/share/common-licenses/GPL-3 || fail "$1: no third-party/GPL-3"
        fi
    elif ls "$2"/third-party/libgcc-* "$2/third-party/GPL-3" >/dev/null 2>&1; then
        fail "$1: libgcc's licence texts, for a binary that holds no libgcc code"
    fi
    if [ "$3" = yes ]; then
        cmp -s "$2/LICENSE" "$source_dir/LICENSE" || fail "$1: no LICENSE"
    fi
}

# The copyright file of a .deb: its Files: stanza of usr/bin/rmdx has the
# licence and every holder of the code in the binary, and each pattern of
# its Files: stanzas matches a file of the package.
check_copyright() { # what copyright-file package-root
    stanza=$(awk '/^Files: usr\/bin\/rmdx$/ { on = 1 } on && /^$/ { exit } on' "$2")
    given=$(echo "$stanza" | sed -n 's/^License: //p')
    [ "$given" = "$(declared "$linked" dep5)" ] ||
        fail "$1: the copyright file gives usr/bin/rmdx the licence '$given', not '$(declared "$linked" dep5)'"
    awk -F '\t' '{ n = split($10, holders, "; "); for (i = 1; i <= n; i++) print holders[i] }' "$linked" |
        while IFS= read -r holder; do
            echo "$stanza" | grep -q -x -F -e "Copyright: $holder" -e " $holder" ||
                echo "$holder"
        done >"$work/missing-holders"
    [ ! -s "$work/missing-holders" ] ||
        fail "$1: the copyright file does not name, for usr/bin/rmdx: $(tr '\n' ';' <"$work/missing-holders")"
    # Every Files: pattern, with its continuation lines, against the files.
    awk '/^Files:/ { sub(/^Files: */, ""); on = 1; print; next } on && /^ / { print; next } { on = 0 }' "$2" |
        tr ' ' '\n' | grep -v '^$' | while IFS= read -r pattern; do
            (cd "$3" && find . -type f | sed 's|^\./||' | while IFS= read -r file; do
                # shellcheck disable=SC2254 # the pattern is a glob on purpose
                case "$file" in $pattern) echo "$file"; break ;; esac
            done) | grep -q . || echo "$pattern"
        done >"$work/unmatched-patterns"
    [ ! -s "$work/unmatched-patterns" ] ||
        fail "$1: the copyright file's Files: patterns match no file of the package: $(tr '\n' ' ' <"$work/unmatched-patterns")"
}

for arch in $arches; do
    linked="$work/linked-$arch.txt"
    if ! facts "$arch" >"$linked"; then
        fail "$arch: linked_expected.sh cannot tell what the binary must declare"
        continue
    fi
    libgcc=$(awk -F '\t' '$1 == "libgcc" { print $2 }' "$linked")
    licence=$(declared "$linked" spdx)
    if [ -n "$libgcc" ]; then
        deb_libgcc="root/root ./usr/share/doc/rmdx/third-party/$libgcc.copyright "
        rpm_libgcc="-rw-r--r-- root:root /usr/share/licenses/rmdx/third-party/GPL-3;\
-rw-r--r-- root:root /usr/share/licenses/rmdx/third-party/$libgcc.copyright;"
    else
        deb_libgcc=
        rpm_libgcc=
    fi
    names=$(cmake -DARCH="$arch" -P "$source_dir/cmake/release-arch-names.cmake")
    deb_arch=${names% *}
    rpm_arch=${names#* }
    deb="$dist/rmdx_$version-${revision}_$deb_arch.deb"
    rpm="$dist/rmdx-$version-$revision.$rpm_arch.rpm"

    # The .deb: its fields and files, installed by dpkg into a root of
    # its own.
    if [ ! -f "$deb" ]; then
        fail "no $deb"
    else
        name=$(basename "$deb")
        # Multi-Arch: foreign, so that a package of another architecture
        # that depends on rmdx takes the machine's own.
        fields=$(dpkg-deb -f "$deb" Package Version Architecture Multi-Arch)
        [ "$fields" = "$(printf 'Package: rmdx\nVersion: %s-%s\nArchitecture: %s\nMulti-Arch: foreign' "$version" "$revision" "$deb_arch")" ] ||
            fail "$name has the fields: $fields"
        [ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] || fail "$name: Maintainer is not '$maintainer'"
        [ "$(dpkg-deb -f "$deb" Description | head -n $((lines + 1)))" = "$(printf '%s\n%s' "$synopsis" "$description")" ] ||
            fail "$name: the description is not packaging/debian/control's"
        built_using=$(dpkg-deb -f "$deb" Built-Using)
        if [ -z "$built_using" ] || [ "$built_using" != "$(declared "$linked" deb)" ]; then
            fail "$name: Built-Using is '$built_using', not '$(declared "$linked" deb)'"
        fi
        files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $2, $6 }' | sort | tr '\n' ' ')
        expected="root/root ./usr/bin/rmdx root/root ./usr/share/doc/rmdx/changelog.Debian.gz root/root ./usr/share/doc/rmdx/copyright \
${deb_libgcc}\
root/root ./usr/share/doc/rmdx/third-party/musl-dev.copyright root/root ./usr/share/lintian/overrides/rmdx root/root ./usr/share/man/man1/rmdx.1.gz \
root/root ./usr/share/rmdx/cmake/rmdxConfig.cmake root/root ./usr/share/rmdx/cmake/rmdxConfigVersion.cmake "
        [ "$files" = "$expected" ] || fail "$name holds: $files"
        root="$work/deb-$arch"
        mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
        : >"$root/var/lib/dpkg/status"
        if dpkg --root="$root" --force-architecture --force-script-chrootless -i "$deb" >"$work/deb-$arch.log" 2>&1; then
            check_installed "$name" "$arch" "$root"
            check_found "$name" "$arch" "$root/usr"
            check_licences "$name" "$root/usr/share/doc/rmdx" no
            check_copyright "$name" "$root/usr/share/doc/rmdx/copyright" "$root"
            if [ -z "$libgcc" ]; then
                ! grep -q 'GPL' "$root/usr/share/doc/rmdx/copyright" ||
                    fail "$name: the copyright file names a GPL, for a binary that holds no libgcc code"
            elif ! grep -q '^License: GPL-3+ with GCC-exception-3.1 exception$' "$root/usr/share/doc/rmdx/copyright" ||
                ! grep -q '/usr/share/common-licenses/GPL-3' "$root/usr/share/doc/rmdx/copyright"; then
                fail "$name: the copyright file has no GPL-3+ with GCC-exception-3.1 licence"
            fi
            zcat "$root/usr/share/man/man1/rmdx.1.gz" | grep -q '^\.TH RMDX 1' || fail "$name: no man page"
        else
            cat "$work/deb-$arch.log"
            fail "dpkg --root could not install $name"
        fi
        # initial-upload-closes-no-bugs asks a first upload to Debian's
        # archive to close its ITP bug; the release's packages have none.
        lintian_check "$name" "$work/lintian-$arch" --suppress-tags initial-upload-closes-no-bugs "$deb"
    fi

    # The .rpm: its header and files, installed by rpm into a root of its
    # own.
    if [ ! -f "$rpm" ]; then
        fail "no $rpm"
    else
        name=$(basename "$rpm")
        info=$(rpm -qp --qf '%{NAME} %{VERSION} %{RELEASE} %{ARCH} %{LICENSE}' "$rpm" 2>/dev/null)
        [ "$info" = "rmdx $version $revision $rpm_arch $licence" ] ||
            fail "$name has the header: $info"
        info=$(rpm -qp --qf '%{PACKAGER}\n%{SUMMARY}\n%{DESCRIPTION}' "$rpm" 2>/dev/null)
        [ "$(echo "$info" | sed -n 1p)" = "$maintainer" ] || fail "$name: the packager is not '$maintainer'"
        [ "$(echo "$info" | sed -n 2p | tr '[:upper:]' '[:lower:]')" = "$(echo "$synopsis" | tr '[:upper:]' '[:lower:]')" ] ||
            fail "$name: the summary is not '$synopsis'"
        [ "$(echo "$info" | sed -n "3,$((lines + 2))p")" = "$plain" ] ||
            fail "$name: the description is not packaging/debian/control's"
        bundled=$(rpm -qp --provides "$rpm" 2>/dev/null | grep '^bundled(' | sort)
        if [ -z "$bundled" ] || [ "$bundled" != "$(declared "$linked" rpm | sort)" ]; then
            fail "$name: it provides '$bundled', not '$(declared "$linked" rpm | sort | tr '\n' ' ')'"
        fi
        files=$(rpm -qp --qf '[%{FILEMODES:perms} %{FILEUSERNAME}:%{FILEGROUPNAME} %{FILENAMES}\n]' "$rpm" 2>/dev/null |
            grep -v '^d' | tr '\n' ';')
        expected="-rwxr-xr-x root:root /usr/bin/rmdx;-rw-r--r-- root:root /usr/share/licenses/rmdx/LICENSE;\
${rpm_libgcc}-rw-r--r-- root:root /usr/share/licenses/rmdx/third-party/musl-dev.copyright;-rw-r--r-- root:root /usr/share/man/man1/rmdx.1.gz;\
-rw-r--r-- root:root /usr/share/rmdx/cmake/rmdxConfig.cmake;-rw-r--r-- root:root /usr/share/rmdx/cmake/rmdxConfigVersion.cmake;"
        [ "$files" = "$expected" ] || fail "$name holds: $files"
        root="$work/rpm-$arch"
        mkdir -p "$root"
        if rpm --root="$root" --initdb >"$work/rpm-$arch.log" 2>&1 &&
            rpm --root="$root" -i --nodeps --ignorearch --ignoreos "$rpm" >>"$work/rpm-$arch.log" 2>&1; then
            check_installed "$name" "$arch" "$root"
            check_found "$name" "$arch" "$root/usr"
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

    # The tarball, unpacked anywhere, is a prefix find_package takes.
    tarball="$dist/rmdx-$version-$arch.tar.gz"
    mkdir -p "$work/tar-$arch"
    if tar -xzf "$tarball" -C "$work/tar-$arch"; then
        check_found "$(basename "$tarball")" "$arch" "$work/tar-$arch/rmdx-$version-$arch"
    else
        fail "tar cannot unpack $tarball"
    fi
    echo "checked: $arch ($(basename "$deb"), $(basename "$rpm"), $(basename "$tarball"))"
done

finish "ok: every package installs the release's binary, runs, carries its licences, gives it to find_package and passes lintian and rpmlint"
