#!/bin/sh
# The build a distribution recipe runs: a plain configure with no preset
# and no toolchain file, then build and install. It must give the host's
# static launcher (the bytes of the x86_64 preset's configuration built
# by the same compiler, host_reference of tests/check.sh) with its package
# configuration for find_package, and honour the install variables and
# DESTDIR; RMDX_STRIP=OFF keeps the symbols. The configuration names no
# prefix and no build path: two builds installed to two prefixes give the
# same bytes. Without musl it must stop at configure time, naming the
# package.
#
#   check_generic_build.sh SOURCE_DIR WORK_DIR PRESET_RMDX
set -eu
# What readelf and the build say is read, so they say it untranslated.
LC_ALL=C
export LC_ALL

usage="usage: check_generic_build.sh SOURCE_DIR WORK_DIR PRESET_RMDX"
# shellcheck source=tests/check.sh
. "$(dirname "$0")/../check.sh"
source_dir=$(cd "${1:?$usage}" && pwd)
: "${3:?$usage}"
fresh_work "${2:?$usage}"
reference=$(host_reference "$source_dir" "$work/reference") || exit 1


# Each case: name, configure arguments (split at ';'), then the installed binary, man
# page and package configuration directory below DESTDIR.
while read -r name arguments binary manual config; do
    build="$work/$name/build"
    root="$work/$name/root"
    arguments=$(printf '%s' "$arguments" | tr ';' ' ')
    # shellcheck disable=SC2086
    if ! { cmake -S "$source_dir" -B "$build" $arguments && cmake --build "$build" &&
        DESTDIR="$root" cmake --install "$build"; } >"$work/$name.log" 2>&1; then
        cat "$work/$name.log"
        fail "$name: the plain build does not configure, build or install"
        continue
    fi
    installed=$(cd "$root" && find . -type f | sort | tr '\n' ' ')
    expected=$(printf './%s\n' "$binary" "$manual" "$config/rmdxConfig.cmake" "$config/rmdxConfigVersion.cmake" |
        sort | tr '\n' ' ')
    if [ "$installed" != "$expected" ]; then
        fail "$name: installed $installed, not $expected"
        continue
    fi
    prefix=${config%/share/rmdx/cmake}
    # shellcheck disable=SC2016 # CMake's variable
    if ! grep -qF '"${PACKAGE_PREFIX_DIR}/'"${binary#"$prefix"/}"'"' "$root/$config/rmdxConfig.cmake"; then
        fail "$name: the package configuration does not name the binary below its prefix"
        continue
    fi
    case "$name" in
    symbols)
        if ! readelf -SW "$root/$binary" | grep -q ' \.symtab '; then
            fail "$name: RMDX_STRIP=OFF installed a binary without symbols"
            continue
        fi ;;
    *)
        if ! cmp "$root/$binary" "$reference"; then
            fail "$name: the installed binary differs from the preset configuration's $reference"
            continue
        fi ;;
    esac
    if ! readelf -hW "$root/$binary" | grep -q 'Type: *EXEC' || readelf -lW "$root/$binary" | grep -q INTERP; then
        fail "$name: not a static executable"
        continue
    fi
    echo "ok: $name: $binary, $manual and $config"
done <<CASES
defaults -DCMAKE_INSTALL_PREFIX=/usr/local usr/local/bin/rmdx usr/local/share/man/man1/rmdx.1 usr/local/share/rmdx/cmake
directories -DCMAKE_INSTALL_PREFIX=/opt/tools;-DCMAKE_INSTALL_BINDIR=libexec/tools;-DCMAKE_INSTALL_MANDIR=man opt/tools/libexec/tools/rmdx opt/tools/man/man1/rmdx.1 opt/tools/share/rmdx/cmake
symbols -DCMAKE_INSTALL_PREFIX=/usr;-DRMDX_STRIP=OFF usr/bin/rmdx usr/share/man/man1/rmdx.1 usr/share/rmdx/cmake
CASES
for file in rmdxConfig.cmake rmdxConfigVersion.cmake; do
    if cmp "$work/defaults/root/usr/local/share/rmdx/cmake/$file" "$work/symbols/root/usr/share/rmdx/cmake/$file"; then
        echo "ok: $file: the same bytes from two builds installed to /usr/local and /usr"
    else
        fail "$file differs between the builds installed to /usr/local and /usr"
    fi
done
# Without musl the plain build stops at configure time and names the
# package to install. The musl directories are hidden in a mount namespace
# of this case's own, so the machine keeps its musl.
multiarch=$(gcc -dumpmachine | sed 's/-gnu$/-musl/')
status=0
# shellcheck disable=SC2016 # expanded by the inner shell
unshare --mount sh -c 'mount -t tmpfs none "/usr/lib/$1" && exec cmake -S "$2" -B "$3"' \
    sh "$multiarch" "$source_dir" "$work/no-musl" >"$work/no-musl.log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
    fail "no-musl: configure went through without musl"
elif ! grep -q "install Debian's musl-dev" "$work/no-musl.log"; then
    cat "$work/no-musl.log"
    fail "no-musl: configure failed without naming musl-dev"
else
    echo "ok: no-musl: configure stops and names musl-dev"
fi

finish "ok: every case of the plain build passed"
