#!/bin/sh
# The version is written once, in project() of CMakeLists.txt (and the
# changelogs): a copy of the sources with only that version changed (its
# last part one higher), as a release is cut, names the new version
# wherever the release says it, and no file of the copy writes either
# version anywhere else. Its x86_64 release, made in the build root
# (cmake/release-page.sh), is read where the version ends up: every file
# name, the .deb's and .rpm's version and revision (and the .deb's changelog), both bills of
# materials, the build record, the binary's version note, the man page's
# header and the CMake package version file.
#
#   check_bumped_version.sh SOURCE_DIR WORK_DIR
#
# WORK_DIR lies in the source tree, which is what the root sees of the
# machine.
set -eu
# What git, dpkg-deb, rpm and readelf say is read, so they say it
# untranslated.
LC_ALL=C
export LC_ALL
usage="usage: check_bumped_version.sh SOURCE_DIR WORK_DIR"
# shellcheck source=tests/check.sh
. "$(dirname "$0")/../check.sh"
source_dir=$(cd "${1:?$usage}" && pwd -P)
fresh_work "${2:?$usage}"
work=$(cd "$work" && pwd -P)
case "$work" in
"$source_dir"/*) ;;
*) fail "$work lies outside the source tree, where the build root cannot see it"; finish ;;
esac

version=$(sh "$source_dir/lib/version.sh" "$source_dir" version) || { fail "lib/version.sh cannot read the version"; finish; }
revision=$(sh "$source_dir/lib/version.sh" "$source_dir" revision) || { fail "lib/version.sh cannot read the revision"; finish; }
bumped="${version%.*}.$((${version##*.} + 1))"

# A git work tree of its own, its commit of the sources' date, so that
# the source date and commit are taken as from any clone.
epoch=$(git -C "$source_dir" log -1 --format=%ct) || { fail "no git history in $source_dir for the copy's date"; finish; }
src="$work/src"
sh "$(dirname "$0")/../copy_sources.sh" "$source_dir" "$src"
sed -i "s/^project(rmdx VERSION $version /project(rmdx VERSION $bumped /" "$src/CMakeLists.txt"
[ "$(sh "$source_dir/lib/version.sh" "$src" version)" = "$bumped" ] || { fail "the copy's version is not $bumped"; finish; }
# As a release is cut: the sample Debian packaging's changelog names the
# new version too, with the sample's own revision.
sed -i "1s/^rmdx ($version-0+sample1)/rmdx ($bumped-0+sample1)/" "$src/packaging/debian/changelog"
grep -q "^rmdx ($bumped-0+sample1)" "$src/packaging/debian/changelog" ||
    { fail "packaging/debian/changelog does not begin with rmdx ($version-0+sample1)"; finish; }
git -C "$src" init -q
git -C "$src" add -A
GIT_AUTHOR_DATE="@$epoch +0000" GIT_COMMITTER_DATE="@$epoch +0000" \
    git -C "$src" -c user.name=rmdx -c user.email=rmdx@invalid commit -q -m "sources at $bumped"
echo "version $version, the copy's $bumped"

# The lines of the copy that write either version where it does not
# belong. It belongs in project() of CMakeLists.txt (lib/version.sh reads
# it there) and in the changelogs, CHANGELOG.md and the sample packaging's.
hard_coded() {
    pattern() { printf '(^|[^0-9.])%s($|[^0-9])' "$(printf '%s' "$1" | sed 's/\./\\./g')"; }
    git -C "$src" grep -n -E -e "$(pattern "$version")" -e "$(pattern "$bumped")" -- . \
        ':!CHANGELOG.md' ':!packaging/debian/changelog' |
        grep -v -x -E "CMakeLists\.txt:[0-9]+:project\(rmdx VERSION $(printf '%s' "$bumped" | sed 's/\./\\./g') .*" || true
}
found=$(hard_coded)
[ -z "$found" ] || fail "the version is written outside project() and the changelogs:
$found"
# The search itself, shown to find a file that hard-codes the version.
printf 'echo %s\n' "$bumped" >"$src/planted.sh"
git -C "$src" add planted.sh
hard_coded | grep -qxF "planted.sh:1:echo $bumped" || fail "the search misses a planted file that hard-codes $bumped"
git -C "$src" rm -q -f planted.sh

# The release at the new version, as script/build makes it, for x86_64.
if ! (cd "$src" && sh script/in-root sh cmake/release-page.sh build dist x86_64) >"$work/release.log" 2>&1; then
    tail -n 60 "$work/release.log"
    fail "the copy's x86_64 release at $bumped cannot be built"
    finish
fi
dist="$src/dist"
deb="rmdx_$bumped-${revision}_amd64.deb"
rpm="rmdx-$bumped-$revision.x86_64.rpm"
tarball="rmdx-$bumped-x86_64.tar.gz"

# Every file name of the page, and every package of the repositories.
names=$(printf '%s\n' "rmdx-$bumped-x86_64" "$tarball" "rmdx-$bumped-x86_64.spdx.json" "rmdx-$bumped-x86_64.cdx.json" \
    "$deb" "$rpm" "rmdx-$bumped.buildinfo" "rmdx-$bumped.provenance.json" | sort)
[ "$(cd "$dist" && find . -maxdepth 1 -type f ! -name SHA256SUMS | sed 's|^\./||' | sort)" = "$names" ] ||
    fail "the page's files are not $(echo "$names" | paste -sd ' '): $(ls "$dist")"
[ "$(awk '{ print $2 }' "$dist/SHA256SUMS" | sort)" = "$names" ] || fail "SHA256SUMS lists $(awk '{ print $2 }' "$dist/SHA256SUMS")"
packaged=$(cd "$dist/repository" && find . -name '*.deb' -o -name '*.rpm' | sed 's|.*/||' | sort)
[ "$packaged" = "$(printf '%s\n' "$deb" "$rpm" | sort)" ] || fail "the repositories hold $packaged"
old=$(cd "$dist" && find . -name "*$version*")
[ -z "$old" ] || fail "files of the release still name $version: $old"

# The packages' fields.
[ "$(dpkg-deb -f "$dist/$deb" Version)" = "$bumped-$revision" ] ||
    fail "$deb says Version: $(dpkg-deb -f "$dist/$deb" Version)"
[ "$(rpm -qp --nosignature --qf '%{VERSION} %{RELEASE}' "$dist/$rpm")" = "$bumped $revision" ] ||
    fail "$rpm says $(rpm -qp --nosignature --qf 'version %{VERSION}, release %{RELEASE}' "$dist/$rpm")"

# The bills of materials: the document's name and tool, and rmdx's own
# package, version and purl.
python3 - "$dist" "$bumped" <<'EOF' || fail "a bill of materials does not name $bumped"
import json, sys
dist, bumped = sys.argv[1:]
spdx = json.load(open(f"{dist}/rmdx-{bumped}-x86_64.spdx.json"))
own = [p for p in spdx["packages"] if p["SPDXID"] == "SPDXRef-Package-rmdx"]
cdx = json.load(open(f"{dist}/rmdx-{bumped}-x86_64.cdx.json"))["metadata"]["component"]
found = {
    "SPDX name": spdx["name"],
    "SPDX tool": [c for c in spdx["creationInfo"]["creators"] if c.startswith("Tool: ")],
    "SPDX rmdx": [(p["versionInfo"], p["packageFileName"], [r["referenceLocator"] for r in p["externalRefs"]]) for p in own],
    "CycloneDX rmdx": (cdx["version"], cdx["purl"]),
}
wanted = {
    "SPDX name": f"rmdx-{bumped}-x86_64",
    "SPDX tool": [f"Tool: rmdx-release-{bumped}"],
    "SPDX rmdx": [(bumped, f"rmdx-{bumped}-x86_64", [f"pkg:generic/rmdx@{bumped}"])],
    "CycloneDX rmdx": (bumped, f"pkg:generic/rmdx@{bumped}"),
}
bad = [f"{key}: {found[key]}, not {wanted[key]}" for key in wanted if found[key] != wanted[key]]
for line in bad:
    print(line)
sys.exit(1 if bad else 0)
EOF
grep -qx "Version: $bumped" "$dist/rmdx-$bumped.buildinfo" || fail "the build record does not say Version: $bumped"
python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["predicate"]["buildDefinition"]["externalParameters"]["version"])' \
    "$dist/rmdx-$bumped.provenance.json" | grep -qx "$bumped" || fail "the provenance does not name the version $bumped"

# The binary's version note, the man page's header and the package
# version file, as the tarball and the .deb install them.
readelf -p .note.rmdx "$dist/rmdx-$bumped-x86_64" | grep -q " rmdx $bumped [0-9-]*$" ||
    fail "the binary's version note says: $(readelf -p .note.rmdx "$dist/rmdx-$bumped-x86_64" | grep ' rmdx ')"
tar -xzf "$dist/$tarball" -C "$work"
top="$work/rmdx-$bumped-x86_64"
head -n 1 "$top/share/man/man1/rmdx.1" | grep -q "^\.TH RMDX 1 \"[0-9-]*\" \"rmdx $bumped\" " ||
    fail "the man page's header is $(head -n 1 "$top/share/man/man1/rmdx.1")"
grep -qx "set(PACKAGE_VERSION \"$bumped\")" "$top/share/rmdx/cmake/rmdxConfigVersion.cmake" ||
    fail "rmdxConfigVersion.cmake says $(grep 'PACKAGE_VERSION ' "$top/share/rmdx/cmake/rmdxConfigVersion.cmake")"
dpkg-deb -x "$dist/$deb" "$work/deb"
cmp -s "$work/deb/usr/bin/rmdx" "$dist/rmdx-$bumped-x86_64" || fail "$deb holds another binary than rmdx-$bumped-x86_64"
gzip -dc "$work/deb/usr/share/doc/rmdx/changelog.Debian.gz" | head -n 1 | grep -q "^rmdx ($bumped-$revision) " ||
    fail "$deb's changelog.Debian begins $(gzip -dc "$work/deb/usr/share/doc/rmdx/changelog.Debian.gz" | head -n 1)"
finish "ok: at $bumped every file name, the packages' fields, the bills of materials, the build record, the version note, the man page and rmdxConfigVersion.cmake name $bumped, and no file of the sources writes the version but project() and the changelogs"
