#!/bin/sh
# A compiler named on the command line (CMAKE_CXX_COMPILER) or in the
# environment (CXX) is the one that builds rmdx, or configure stops and
# says why: clang is refused in one line naming g++, and a g++ for the
# target is what the build tree then uses. Never another compiler
# silently in its place. A refusal, this one or that of a musl that is not
# installed, with a toolchain file or with none (the plain configure), is
# the configure's one error: one line, and nothing of CMake's own after it.
#
#   check_named_compiler.sh SOURCE_DIR WORK_DIR TOOLCHAIN_FILE
set -eu

usage="usage: check_named_compiler.sh SOURCE_DIR WORK_DIR TOOLCHAIN_FILE"
# shellcheck source=tests/check.sh
. "$(dirname "$0")/../check.sh"
source_dir=$(cd "${1:?$usage}" && pwd)
toolchain=${3:?$usage}
fresh_work "${2:?$usage}"


gxx=$(command -v g++)
clangxx=$(command -v clang++) || {
    echo "FAILED: clang++ is not installed"
    exit 1
}

# A Debian architecture of the table whose musl-dev is not installed
# here: a plain configure for it (as a package's cross build names it in
# DEB_HOST_ARCH) finds no musl. The building machine has its own only.
missing=$(cd "$source_dir" && . lib/architectures.sh && for a in $(architectures); do echo "$(architecture "$a" debian) $(architecture "$a" musl)"; done |
    while read -r debian musl; do
        [ -e "/usr/lib/$musl/libc.a" ] || { echo "$debian $musl"; break; }
    done)
[ -n "$missing" ] || fail "every architecture's musl-dev is installed: no case of a missing one"
missing_arch=${missing% *}
missing_musl=${missing#* }

# A refused configure's log: the refusal's one line after its "CMake Error
# at" heading, then the call stack, and no second error.
refused_once() { # name log pattern
    errors=$(grep -c '^CMake Error' "$2" || true)
    refusal=$(sed -n '/^CMake Error at /{n;p;q}' "$2")
    after=$(sed -n '/^CMake Error at /{n;n;p;q}' "$2")
    if [ "$errors" != 1 ] || ! printf '%s\n' "$refusal" | grep -q "^   $3" ||
        [ "$after" != "Call Stack (most recent call first):" ]; then
        cat "$2"
        fail "$1: configure stopped, but not with the one line '$3' as its one error"
    fi
}

# Each case: name, how the compiler is named (option or environment, with
# the toolchain file; plain: a variable of the environment, no toolchain
# file), the compiler (for plain, the variable), and what configure must
# do: "used", or the refusal's line as CMake indents it (three spaces
# in), as a pattern.
while read -r name way compiler outcome; do
    build="$work/$name"
    log="$work/$name.log"
    status=0
    case "$way" in
    option) cmake -S "$source_dir" -B "$build" --toolchain "$toolchain" \
        "-DCMAKE_CXX_COMPILER=$compiler" >"$log" 2>&1 || status=$? ;;
    environment) CXX=$compiler cmake -S "$source_dir" -B "$build" --toolchain "$toolchain" \
        >"$log" 2>&1 || status=$? ;;
    plain) env "$compiler" cmake -S "$source_dir" -B "$build" >"$log" 2>&1 || status=$? ;;
    esac
    case "$outcome:$status" in
    used:0)
        # What CMake found and compiles with, whether the cache holds it or not.
        found=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake)
        if [ "$found" != "$compiler" ]; then
            fail "$name: the build tree compiles with '$found', not $compiler"
        fi
        if ! grep -q "The CXX compiler identification is GNU" "$log"; then
            cat "$log"
            fail "$name: the compiler is not identified as GNU"
        fi ;;
    used:*)
        cat "$log"
        fail "$name: configure refused $compiler (status $status)" ;;
    *:0)
        fail "$name: configure accepted $compiler"
        sed -n '/CXX compiler identification/p' "$log" ;;
    *) refused_once "$name" "$log" "$outcome" ;;
    esac
done <<EOF
clang_option option $clangxx $clangxx is not g++ for [^ ]*: only g++ builds rmdx (.*); configure without .*$
clang_environment environment $clangxx $clangxx is not g++ for [^ ]*: only g++ builds rmdx (.*); configure without .*$
clang_name_option option clang++ clang++ is not g++ for [^ ]*: only g++ builds rmdx (.*); configure without .*$
clang_plain plain CXX=clang++ clang++ is not g++ for [^ ]*: only g++ builds rmdx (.*); configure without .*$
musl_missing_plain plain DEB_HOST_ARCH=$missing_arch musl for $missing_musl is not installed (.*): install Debian's musl-dev for $missing_arch$
gxx_option option $gxx used
gxx_environment environment $gxx used
EOF

finish "every named compiler used or refused as it must be"
