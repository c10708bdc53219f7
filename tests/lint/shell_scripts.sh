#!/bin/sh
# Runs shellcheck over every shell script of the source tree, whatever
# its name or place: a file is one by its first line ("#!" and sh, dash or
# bash) or by a "# shellcheck shell=" line (the scripts that are only
# sourced). A file named *.sh that is neither fails the check, as does a
# tree in which no script is found.
#
#   shell_scripts.sh SHELLCHECK SOURCE_DIR
#
# The files are git's (tracked, or new and not ignored) in a git work
# tree, else every file but those of dist/ and of the build trees (a
# directory holding a CMakeCache.txt). shellcheck runs from the top of
# the tree, so that a script's "." of another resolves.
set -eu

usage="usage: shell_scripts.sh SHELLCHECK SOURCE_DIR"
shellcheck=${1:?$usage}
cd "${2:?$usage}"

list_files() {
    if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
        git ls-files --cached --others --exclude-standard
    else
        find . -name .git -prune -o -path ./dist -prune \
            -o -type d -exec sh -c 'test -e "$1/CMakeCache.txt"' sh '{}' ';' -prune \
            -o -type f -print | sed 's|^\./||'
    fi
}

is_shell_script() { # FILE
    head -n 1 "$1" | grep -Eq '^#! *(/usr)?/bin/(env +)?(sh|dash|bash)( |$)' ||
        head -n 5 "$1" | grep -Eq '^# shellcheck shell=(sh|dash|bash)'
}

scripts=$(mktemp)
unmarked=$(mktemp)
trap 'rm -f "$scripts" "$unmarked"' EXIT
list_files | sort | while IFS= read -r file; do
    [ -f "$file" ] || continue
    if is_shell_script "$file"; then
        printf '%s\n' "$file" >>"$scripts"
    else
        case $file in
        *.sh) printf '%s\n' "$file" >>"$unmarked" ;;
        esac
    fi
done
count=$(wc -l <"$scripts")
[ "$count" -gt 0 ] || { echo "shellcheck: no shell script found" >&2; exit 1; }
echo "shellcheck: $count scripts"
status=0
tr '\n' '\0' <"$scripts" | xargs -0 "$shellcheck" --external-sources --source-path=SCRIPTDIR || status=1
while IFS= read -r file; do
    echo "shellcheck: $file: no #! line and no '# shellcheck shell=' line" >&2
    status=1
done <"$unmarked"
exit "$status"
