#!/bin/sh
# The man page as the build writes it renders clean at the 80 columns of a
# terminal: neither groff nor man warns, no line runs past the 80th column,
# no comma stands apart from its word (what .I gives for .IR), and no
# word is split by the typesetter's hyphenation, which would break
# a name, path or option the reader copies (groff marks such a break with
# U+2010 at the line's end; a hyphen the text writes is "-").
#
#   check_man_page.sh MAN_PAGE WORK_DIR
set -eu

usage="usage: check_man_page.sh MAN_PAGE WORK_DIR"
page=${1:?$usage}
work=${2:?$usage}
rm -rf "$work"
mkdir -p "$work"

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

[ -f "$page" ] || { echo "FAILED: no man page $page"; exit 1; }

status=0
LC_ALL=C groff -ww -z -man "$page" >"$work/groff.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "groff -ww -z -man ended with status $status"
[ ! -s "$work/groff.out" ] || fail "groff -ww -z -man warns: $(cat "$work/groff.out")"

status=0
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$page" >"$work/page.txt" 2>"$work/man.err" || status=$?
[ "$status" -eq 0 ] || fail "man -l ended with status $status"
[ ! -s "$work/man.err" ] || fail "man -l warns at 80 columns: $(cat "$work/man.err")"
[ -s "$work/page.txt" ] || fail "man -l rendered nothing"
widest=$(LC_ALL=C.UTF-8 wc -L <"$work/page.txt")
[ "$widest" -le 80 ] || fail "a rendered line is $widest columns wide"
apart=$(grep -n ' ,' "$work/page.txt" || true)
[ -z "$apart" ] || fail "a comma apart from its word:
$apart"
hyphenated=$(grep -n '‐$' "$work/page.txt" || true)
[ -z "$hyphenated" ] || fail "words split by hyphenation at 80 columns:
$hyphenated"

[ "$failures" -eq 0 ] || exit 1
echo "ok: the man page renders at 80 columns without a warning or a hyphenated word"
