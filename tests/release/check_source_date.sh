#!/bin/sh
# The source date is the tree's own: a clone's last commit; the time that
# `git archive` wrote into the tree; SOURCE_DATE_EPOCH. A tree that is none
# of these, such as a copy lying inside another repository, stops with the
# reason and the hint, rather than taking that repository's date. The
# commit the release names follows the same rules.
#
#   check_source_date.sh SOURCE_DIR WORK_DIR
set -eu

usage="usage: check_source_date.sh SOURCE_DIR WORK_DIR"
# shellcheck source=tests/check.sh
. "$(dirname "$0")/../check.sh"
source_dir=$(cd "${1:?$usage}" && pwd)
fresh_work "${2:?$usage}"
copy_sources=$(dirname "$0")/../copy_sources.sh
copy() { sh "$copy_sources" "$@"; }

# A repository of its own whose last commit is of 2020-09-13, and one of
# 2001-02-03 that the other trees are put into.
commit() { # DIR EPOCH
    git -C "$1" init -q
    git -C "$1" add -A
    GIT_AUTHOR_DATE="@$2 +0000" GIT_COMMITTER_DATE="@$2 +0000" \
        git -C "$1" -c user.name=rmdx -c user.email=rmdx@invalid commit -q -m sources
}
copy "$source_dir" "$work/clone"
commit "$work/clone" 1600000000
mkdir -p "$work/foreign"
echo packaging >"$work/foreign/README"
commit "$work/foreign" 981158400
mkdir "$work/foreign/archive" "$work/outside"
git -C "$work/clone" archive HEAD | tar -C "$work/foreign/archive" -xf -
copy "$source_dir" "$work/foreign/copy"
copy "$source_dir" "$work/outside/copy"

# Each case: name, tree, SOURCE_DATE_EPOCH ("-" for unset), what configure
# must print (a date, or "stop" and a phrase of the reason).
while read -r name tree epoch expected reason; do
    status=0
    if [ "$epoch" = - ]; then
        env -u SOURCE_DATE_EPOCH GIT_CEILING_DIRECTORIES="$work/outside" \
            cmake -S "$work/$tree" -B "$work/$name.build" -DBUILD_TESTING=OFF >"$work/$name.out" 2>&1 || status=$?
    else
        SOURCE_DATE_EPOCH=$epoch GIT_CEILING_DIRECTORIES="$work/outside" \
            cmake -S "$work/$tree" -B "$work/$name.build" -DBUILD_TESTING=OFF >"$work/$name.out" 2>&1 || status=$?
    fi
    # CMake wraps its messages: the reason is looked for in the joined words.
    words=$(tr -s ' \n' '  ' <"$work/$name.out")
    if [ "$expected" = stop ]; then
        if [ "$status" -ne 0 ] && printf '%s' "$words" | grep -q "$reason" &&
            printf '%s' "$words" | grep -q 'Set SOURCE_DATE_EPOCH' && ! grep -q 'sources of' "$work/$name.out"; then
            echo "ok: $name: stops, saying '$reason' and naming SOURCE_DATE_EPOCH"
            continue
        fi
    elif [ "$status" -eq 0 ] && grep -q "rmdx [0-9.]*, sources of $expected\$" "$work/$name.out"; then
        echo "ok: $name: sources of $expected"
        continue
    fi
    echo "FAILED: $name (status $status), expected $expected $reason:"
    cat "$work/$name.out"
    failures=$((failures + 1))
done <<CASES
clone clone - 2020-09-13
archive_inside_another_repository foreign/archive - 2020-09-13
copy_inside_another_repository foreign/copy - stop is not the top of a git work tree
copy_outside_every_repository outside/copy - stop neither a git work tree nor a tree made by git archive
environment_inside_another_repository foreign/copy 1700000000 2023-11-14
CASES

# The commit, as the release takes it: the clone's HEAD in the clone and in
# its archive; in a copy inside another repository, a stop.
head=$(git -C "$work/clone" rev-parse HEAD)
# shellcheck disable=SC2016 # CMake's variables, not the shell's
printf '%s\n' "include(\"$source_dir/cmake/source-commit.cmake\")" \
    'rmdx_source_commit("${tree}" commit)' 'message("commit ${commit}")' >"$work/commit.cmake"
while read -r tree expected; do
    status=0
    env -u RMDX_SOURCE_COMMIT GIT_CEILING_DIRECTORIES="$work/outside" \
        cmake -Dtree="$work/$tree" -P "$work/commit.cmake" >"$work/commit.out" 2>&1 || status=$?
    if [ "$expected" = stop ]; then
        if [ "$status" -ne 0 ] && grep -q 'Set RMDX_SOURCE_COMMIT' "$work/commit.out" &&
            ! grep -q '^commit ' "$work/commit.out"; then
            echo "ok: commit of $tree: stops, naming RMDX_SOURCE_COMMIT"
            continue
        fi
    elif [ "$status" -eq 0 ] && grep -qx "commit $head" "$work/commit.out"; then
        echo "ok: commit of $tree: the clone's HEAD"
        continue
    fi
    echo "FAILED: commit of $tree (status $status), expected $expected:"
    cat "$work/commit.out"
    failures=$((failures + 1))
done <<CASES
clone head
foreign/archive head
foreign/copy stop
CASES

finish "ok: every source date and commit case passed"
