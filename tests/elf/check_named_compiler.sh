#!/bin/sh
# A compiler named on the command line (CMAKE_CXX_COMPILER) or in the
# environment (CXX) is the one that builds rmdx, or configure stops and
# says why: clang is refused in one line naming g++, and a g++ for the
# target is what the build tree then uses. Never another compiler
# silently in its place.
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

# Each case: name, how the compiler is named (option or environment), the
# compiler, and what configure must do with it.
while read -r name way compiler outcome; do
    build="$work/$name"
    log="$work/$name.log"
    status=0
    case "$way" in
    option) cmake -S "$source_dir" -B "$build" --toolchain "$toolchain" \
        "-DCMAKE_CXX_COMPILER=$compiler" >"$log" 2>&1 || status=$? ;;
    environment) CXX=$compiler cmake -S "$source_dir" -B "$build" --toolchain "$toolchain" \
        >"$log" 2>&1 || status=$? ;;
    esac
    case "$outcome:$status" in
    refused:0)
        fail "$name: configure accepted $compiler"
        sed -n '/CXX compiler identification/p' "$log" ;;
    refused:*)
        if ! grep -q "^   $compiler is not g++ for [^ ]*: only g++ builds rmdx (.*); configure without" "$log"; then
            cat "$log"
            fail "$name: configure stopped, but not saying that only g++ builds rmdx"
        fi ;;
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
    esac
done <<EOF
clang_option option $clangxx refused
clang_environment environment $clangxx refused
clang_name_option option clang++ refused
gxx_option option $gxx used
gxx_environment environment $gxx used
EOF

finish "every named compiler used or refused as it must be"
