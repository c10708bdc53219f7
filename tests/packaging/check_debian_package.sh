#!/bin/sh
# Builds the sample Debian packaging as a distribution would: the sources
# copied, packaging/debian moved to debian/, dpkg-buildpackage. The package
# must hold the static binary and the man page, carry Built-Using for
# musl, split the symbols into -dbgsym, run beside an ormadex, and pass
# lintian with nothing left but the documented override.
#
#   check_debian_package.sh SOURCE_DIR WORK_DIR
set -eu

usage="usage: check_debian_package.sh SOURCE_DIR WORK_DIR"
source_dir=$(cd "${1:?$usage}" && pwd)
work=${2:?$usage}
rm -rf "$work"
mkdir -p "$work/src"
work=$(cd "$work" && pwd)

sh "$(dirname "$0")/../copy_sources.sh" "$source_dir" "$work/src"
mv "$work/src/packaging/debian" "$work/src/debian"
if ! (cd "$work/src" && dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    echo "FAILED: dpkg-buildpackage"
    exit 1
fi

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

arch=$(dpkg --print-architecture)
deb=$(ls "$work"/rmdx_*_"$arch".deb)
dbgsym=$(ls "$work"/rmdx-dbgsym_*_"$arch".deb 2>/dev/null || true)

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$' | sort | tr '\n' ' ')
expected="./usr/bin/rmdx ./usr/share/doc/rmdx/changelog.gz ./usr/share/doc/rmdx/copyright ./usr/share/lintian/overrides/rmdx ./usr/share/man/man1/rmdx.1.gz ./usr/share/rmdx/cmake/rmdxConfig.cmake ./usr/share/rmdx/cmake/rmdxConfigVersion.cmake "
[ "$contents" = "$expected" ] || fail "the package holds $contents"

musl=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' "musl-dev:$arch")
built_using=$(dpkg-deb -f "$deb" Built-Using)
[ "$built_using" = "$musl" ] || fail "Built-Using is '$built_using', not '$musl'"

if [ -z "$dbgsym" ] || ! dpkg-deb -c "$dbgsym" | grep -q '/usr/lib/debug/.build-id/.*\.debug$'; then
    fail "no -dbgsym package with the binary's symbols"
fi

# The packaged binary: stripped, static, with its version note, and it
# runs the ormadex beside it.
root="$work/root"
dpkg-deb -x "$deb" "$root"
version=$(dpkg-deb -f "$deb" Version)
if readelf -SW "$root/usr/bin/rmdx" | grep -q ' \.symtab ' || readelf -lW "$root/usr/bin/rmdx" | grep -q INTERP; then
    fail "usr/bin/rmdx is not a stripped static binary"
fi
strings "$root/usr/bin/rmdx" | grep -q "^rmdx $version " || fail "usr/bin/rmdx has no version string 'rmdx $version'"
printf '#!/bin/sh\necho "ormadex got $#: $*"\n' >"$root/usr/bin/ormadex"
chmod +x "$root/usr/bin/ormadex"
output=$("$root/usr/bin/rmdx" one two) || fail "the packaged rmdx failed"
[ "$output" = "ormadex got 2: one two" ] || fail "the packaged rmdx gave: $output"

# lintian on both packages, info tags included. Overridden tags show as O:
# lines, the override's comment as N: lines.
lintian --display-info --show-overrides "$work"/*.changes >"$work/lintian.out" 2>"$work/lintian.err" || true
override="O: rmdx: statically-linked-binary [usr/bin/rmdx]"
others=$(grep -v '^N:' "$work/lintian.out" | grep -v -x -F "$override" || true)
if [ -n "$others" ]; then
    fail "lintian tags beyond the documented override:"
    echo "$others"
elif ! grep -q -x -F "$override" "$work/lintian.out"; then
    cat "$work/lintian.err"
    fail "lintian did not run, or no longer tags the static binary (is the override stale?)"
fi

[ "$failures" -eq 0 ] && echo "ok: the Debian package builds, installs rmdx and its man page, and passes lintian"
