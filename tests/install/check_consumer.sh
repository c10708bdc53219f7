#!/bin/sh
# Builds the product in consumer/ with rmdx taken in each way a CMake
# project can, installs it, and runs the installed rmdx: it must run the
# product's own ormadex beside it, and its bytes must be those of the
# launcher built on its own by the same compiler (host_reference of
# tests/check.sh). A plain copy of rmdx inside the product's
# repository has no source date of its own: the product's configure stops
# and says what to do, before anything is built. find_package takes an
# installed rmdx that was moved after its install, and refuses another
# major version.
#
#   check_consumer.sh SOURCE_DIR WORK_DIR PRESET_RMDX
#
# PRESET_RMDX lies at the top of the preset's build tree, which the
# find_package cases install.
set -eu

usage="usage: check_consumer.sh SOURCE_DIR WORK_DIR PRESET_RMDX"
# shellcheck source=tests/check.sh
. "$(dirname "$0")/../check.sh"
source_dir=$(cd "${1:?$usage}" && pwd)
preset_binary=${3:?$usage}
# The version the sources build, and the find_package requests that must
# take it and refuse it.
version=$(sh "$source_dir/lib/version.sh" "$source_dir" version)
[ -n "$version" ] || { echo "FAILED: no version in project() of $source_dir/CMakeLists.txt"; exit 1; }
same_minor=${version%.*}
other_major=$((${version%%.*} + 1))
build_dir=$(dirname "$preset_binary")
consumer=$(cd "$(dirname "$0")/consumer" && pwd)
copy_sources=$(dirname "$0")/../copy_sources.sh
copy() { sh "$copy_sources" "$@"; }
fresh_work "${2:?$usage}"
reference=$(host_reference "$source_dir" "$work/reference") || exit 1

# The source date of the sources, by the rules their build follows, for
# the clone to be of the same time.
# shellcheck disable=SC2016 # CMake's variables, not the shell's
printf '%s\n' "include(\"$source_dir/cmake/source-date.cmake\")" \
    "rmdx_source_date_epoch(\"$source_dir\" epoch)" 'file(WRITE "${out}" "${epoch}")' >"$work/epoch.cmake"
cmake -Dout="$work/epoch" -P "$work/epoch.cmake"
epoch=$(cat "$work/epoch")

commit() { # DIR EPOCH
    git -C "$1" init -q
    git -C "$1" add -A
    GIT_AUTHOR_DATE="@$2 +0000" GIT_COMMITTER_DATE="@$2 +0000" \
        git -C "$1" -c user.name=rmdx -c user.email=rmdx@invalid commit -q -m sources
}
# The product's repository, whose last commit is of 2001-02-03, holds a
# plain copy of rmdx in third_party/copy; third_party/clone is a
# repository of rmdx's own, whose last commit has the sources' time.
product="$work/product"
mkdir -p "$product/third_party"
cp "$consumer"/* "$product"
copy "$source_dir" "$product/third_party/copy"
commit "$product" 981158400
copy "$source_dir" "$product/third_party/clone"
commit "$product/third_party/clone" "$epoch"
head=$(git -C "$product/third_party/clone" rev-parse HEAD)
if ! cmake --install "$build_dir" --prefix "$work/staged" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAILED: cmake --install $build_dir"
    exit 1
fi
mv "$work/staged" "$work/installed"


# Each case: name, way, tree, SOURCE_DATE_EPOCH of the product's configure
# ("-" for unset; the build never has one), then "ok", "stop" (configure
# stops for want of a source date) or "refused" (find_package finds no
# fitting version), and further configure arguments ("-" for none).
while read -r name way tree date expected arguments; do
    [ "$arguments" != - ] || arguments=""
    case "$tree" in
    installed) rmdx_source="" arguments="${arguments:+$arguments;}-DCMAKE_PREFIX_PATH=$work/installed" ;;
    sources) rmdx_source=$source_dir ;;
    *) rmdx_source="$product/third_party/$tree" ;;
    esac
    build="$work/$name/build"
    prefix="$work/$name/prefix"
    log="$work/$name.log"
    status=0
    if [ "$date" = - ]; then
        set -- env -u SOURCE_DATE_EPOCH
    else
        set -- env "SOURCE_DATE_EPOCH=$date"
    fi
    set -- "$@" cmake -S "$product" -B "$build" "-DRMDX_WAY=$way" "-DRMDX_SOURCE=$rmdx_source" "-DRMDX_GIT_TAG=$head"
    # The further arguments are split at their semicolons alone: a path
    # in them may hold a blank.
    set -f
    old_ifs=$IFS
    IFS=';'
    # shellcheck disable=SC2086 # split at semicolons on purpose
    set -- "$@" $arguments
    IFS=$old_ifs
    set +f
    "$@" >"$log" 2>&1 || status=$?
    # CMake wraps its messages: they are looked for in the joined words.
    words=$(tr -s ' \n' '  ' <"$log")
    case "$expected" in
    stop)
        if [ "$status" -eq 0 ]; then
            fail "$name: the product's configure went through"
        elif ! printf '%s' "$words" | grep -q "is not the top of a git work tree" ||
            ! printf '%s' "$words" | grep -q "cmake/source-date.txt was not filled in" ||
            ! printf '%s' "$words" | grep -q "Set SOURCE_DATE_EPOCH"; then
            cat "$log"
            fail "$name: configure stopped without naming the reason, cmake/source-date.txt and SOURCE_DATE_EPOCH"
        else
            echo "ok: $name: the product's configure stops, naming cmake/source-date.txt and SOURCE_DATE_EPOCH"
        fi
        continue ;;
    refused)
        if [ "$status" -eq 0 ]; then
            fail "$name: find_package took rmdx $version for another major version"
        elif ! printf '%s' "$words" | grep -q 'compatible with requested version' ||
            ! printf '%s' "$words" | grep -qF "$work/installed/share/rmdx/cmake/rmdxConfig.cmake, version: $version"; then
            cat "$log"
            fail "$name: configure failed, but not for the installed rmdx's version"
        else
            echo "ok: $name: find_package refuses the installed rmdx $version"
        fi
        continue ;;
    esac
    if [ "$status" -ne 0 ] || ! { env -u SOURCE_DATE_EPOCH cmake --build "$build" &&
        cmake --install "$build" --prefix "$prefix"; } >>"$log" 2>&1; then
        cat "$log"
        fail "$name: the product does not configure, build or install"
        continue
    fi
    # find_package takes the preset tree's own install; the other ways
    # build rmdx here.
    expected_binary=$reference
    [ "$way" != find_package ] || expected_binary=$preset_binary
    status=0
    output=$("$prefix/bin/rmdx" 'two words' '') || status=$?
    expected="product ormadex $prefix/bin/ormadex
[two words]
[]"
    if [ "$status" -ne 7 ] || [ "$output" != "$expected" ]; then
        fail "$name: the installed rmdx gave status $status and:
$output"
    elif ! cmp "$prefix/bin/rmdx" "$expected_binary"; then
        fail "$name: the installed rmdx differs from $expected_binary"
    elif [ "$way" != find_package ] && [ ! -f "$prefix/share/man/man1/rmdx.1" ]; then
        fail "$name: no man page in $prefix/share/man/man1"
    else
        echo "ok: $name: the installed rmdx runs the product's ormadex, same bytes as a build of its own"
    fi
done <<CASES
fetchcontent_of_the_sources fetchcontent sources - ok -
external_project_of_the_sources external sources - ok -
subdirectory_of_a_clone subdirectory clone - ok -
fetchcontent_of_a_git_repository fetchgit clone - ok -
subdirectory_of_a_copy subdirectory copy - stop -
fetchcontent_of_a_copy fetchcontent copy - stop -
subdirectory_of_a_copy_with_SOURCE_DATE_EPOCH subdirectory copy $epoch ok -
find_package_of_its_major_and_minor find_package installed - ok -DRMDX_FIND_VERSION=$same_minor
find_package_of_another_major_version find_package installed - refused -DRMDX_FIND_VERSION=$other_major
CASES

finish "ok: every consumer case passed"
