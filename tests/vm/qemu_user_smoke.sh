#!/bin/sh
# Quick checks of a cross-built launcher under its qemu-user (every
# architecture whose row in tables/architectures.txt names one), one named
# case per run:
#
#   qemu_user_smoke.sh EMULATOR RMDX WORK_DIR CASE
#
# qemu-user passes the launcher's execve to the host kernel, which cannot
# run a foreign ormadex without binfmt_misc; the target here is therefore
# a shell script that the host runs, and these cases look only at what the
# launcher itself decides: the path it derives, the argument vector it
# builds, what it passes on, and its self-exec guard; the lines for a
# target that cannot run are the driver's diagnostics group, which runs
# under qemu-user too. Signal dispositions, deleted launcher files and
# closed standard descriptors are not faithful under qemu-user and are
# left to the architecture's test machines.
set -u

emulator=${1:?}
rmdx=${2:?}
work=${3:?}
case_name=${4:?}

dir="$work/$case_name"
rm -rf "$dir"
mkdir -p "$dir/bin"
cp "$rmdx" "$dir/bin/rmdx"

# A target that writes the path it was run by and its arguments as hex
# bytes, one line each, so empty entries and odd bytes show. For a #!
# script the kernel puts the script's path where entry 0 was, so entry 0
# itself is left to the probe of the test machines.
write_echo_target() {
    cat >"$dir/bin/ormadex" <<'SCRIPT'
#!/bin/sh
for entry in "$0" "$@"; do printf '%s' "$entry" | od -An -tx1 | tr -d ' \n'; echo; done
SCRIPT
    chmod 755 "$dir/bin/ormadex"
}

# The bytes that the echo target writes for the given entries.
expected_vector() {
    for entry in "$@"; do printf '%s' "$entry" | od -An -tx1 | tr -d ' \n'; echo; done
}

failures=0
checks=0
check() { # what expected actual
    checks=$((checks + 1))
    if [ "$2" = "$3" ]; then
        echo "ok: $1"
    else
        echo "FAILED: $1"
        echo "  expected: $(printf '%s' "$2" | od -c | head -n 20)"
        echo "  actual:   $(printf '%s' "$3" | od -c | head -n 20)"
        failures=$((failures + 1))
    fi
}

# Runs the launcher as "$@" under the emulator; sets out, err and status.
run() {
    "$emulator" "$@" >"$dir/out" 2>"$dir/err"
    status=$?
    out=$(cat "$dir/out")
    # The sentinel keeps the diagnostic's final line feed in the comparison.
    err=$(cat "$dir/err"; echo .)
    err=${err%.}
}
nl='
'

odd_bytes=$(printf 'x\001\177\377y')
case $case_name in
arguments)
    write_echo_target
    # The launcher's own entry 0 ("decoy") must not turn up as an argument.
    run -0 decoy "$dir/bin/rmdx" "" "a b" " " "--" "*" "$odd_bytes" ""
    check "status" 0 "$status"
    check "argument vector" "$(expected_vector "$dir/bin/ormadex" "" "a b" " " "--" "*" "$odd_bytes" "")" "$out"
    check "no diagnostic" "" "$err"
    ;;
no_arguments)
    write_echo_target
    run "$dir/bin/rmdx"
    check "status" 0 "$status"
    check "argument vector" "$(expected_vector "$dir/bin/ormadex")" "$out"
    check "no diagnostic" "" "$err"
    ;;
environment_and_status)
    cat >"$dir/bin/ormadex" <<'SCRIPT'
#!/bin/sh
printf '%s|%s' "$RMDX_SMOKE" "$PWD"
exit 42
SCRIPT
    chmod 755 "$dir/bin/ormadex"
    cd "$dir" || exit 1
    RMDX_SMOKE="v a=l" run "$dir/bin/rmdx"
    check "status of the target" 42 "$status"
    check "environment and working directory" "v a=l|$dir" "$out"
    ;;
symlinked_launcher)
    # The link lies beside a decoy target; the real file's sibling runs.
    write_echo_target
    mkdir "$dir/elsewhere"
    ln -s "$dir/bin/rmdx" "$dir/elsewhere/rmdx"
    printf '#!/bin/sh\necho decoy\n' >"$dir/elsewhere/ormadex"
    chmod 755 "$dir/elsewhere/ormadex"
    run "$dir/elsewhere/rmdx" x
    check "status" 0 "$status"
    check "argument vector" "$(expected_vector "$dir/bin/ormadex" x)" "$out"
    check "no diagnostic" "" "$err"
    ;;
self_exec_guard)
    # The launcher installed under the target's name would run itself.
    mv "$dir/bin/rmdx" "$dir/bin/ormadex"
    run "$dir/bin/ormadex"
    check "status" 1 "$status"
    check "diagnostic" "rmdx: cannot run $dir/bin/ormadex: it is this launcher itself$nl" "$err"
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac

# A case that compared nothing would pass having shown nothing.
if [ "$checks" -eq 0 ]; then
    echo "FAILED: the case $case_name checked nothing"
    exit 1
fi
[ "$failures" -eq 0 ]
