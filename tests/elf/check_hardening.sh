#!/bin/sh
# What the scanners integrators run say of one build's binaries must be
# what HARDENING.md's tables say of them: checksec's fields, each line of
# hardening-check with its exit status and standard error, and the GNU
# property notes readelf finds. Each table row names a binary and the
# architectures it holds for; the architecture being checked must be in
# exactly one row of each table for each of its two binaries, the
# stripped one that ships and its unstripped copy.
#
#   check_hardening.sh ARCH release|pie BINARY UNSTRIPPED DOCUMENT
set -eu

usage="usage: check_hardening.sh ARCH release|pie BINARY UNSTRIPPED DOCUMENT"
arch=${1:?$usage}
build=${2:?$usage}
binary=${3:?$usage}
unstripped=${4:?$usage}
document=${5:?$usage}
case "$build" in
release) kind=release ;;
pie) kind="static PIE" ;;
*) echo "$usage" >&2; exit 2 ;;
esac
for tool in checksec hardening-check readelf; do
    command -v "$tool" >/dev/null ||
        { echo "FAILED: $tool is not installed (lib/packages.sh names its Debian package)"; exit 1; }
done
[ -r "$document" ] || { echo "FAILED: cannot read $document"; exit 1; }

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# The cells of the rows for BINARY_NAME and ARCH of DOCUMENT's table whose
# header begins with "| binary | architectures | FIRST |" and, when
# COLUMNS is given, goes on with those (one table each for releases of a
# tool that print other tests): the header's own cells first, then every
# matching row's, each line the cells after the first two joined by " | ".
table_rows() {
    awk -v first="$1" -v name="$2" -v arch="$3" -v columns="$4" '
        function cells(line, out,   n, i, parts) {
            n = split(line, parts, "|")
            out[0] = 0
            for (i = 2; i < n; i++) {
                gsub(/^ +| +$/, "", parts[i])
                out[++out[0]] = parts[i]
            }
        }
        function rest(c,   s, i) {
            s = c[3]
            for (i = 4; i <= c[0]; i++) s = s " | " c[i]
            return s
        }
        /^\|/ {
            cells($0, c)
            if (c[1] == "binary" && c[2] == "architectures") {
                inside = (c[3] == first && (columns == "" || rest(c) == columns))
                if (inside) print "header\t" rest(c)
                next
            }
            if (!inside || c[1] ~ /^-+$/) next
            if (c[1] == name && (" " c[2] " ") ~ (" " arch " ")) print "row\t" rest(c)
            next
        }
        { inside = 0 }
    ' "$document"
}

# Compares what a tool printed (ACTUAL, cells joined by " | ") with the one
# row DOCUMENT has for this binary and architecture.
compare() {
    table=$1 name=$2 actual=$3 header=$4
    rows=$(table_rows "$table" "$name" "$arch" "$header")
    documented_header=$(printf '%s\n' "$rows" | sed -n 's/^header\t//p')
    count=$(printf '%s\n' "$rows" | grep -c '^row' || true)
    documented=$(printf '%s\n' "$rows" | sed -n 's/^row\t//p')
    if [ -z "$documented_header" ]; then
        fail "$document has no table whose header is | binary | architectures | ${header:-$table …} |; what the tool printed:
  | $name | $arch | $actual |"
    elif [ "$count" -ne 1 ]; then
        fail "$arch is in $count rows of the $table table for \"$name\", not one; what the tool printed:
  | $name | $arch | $actual |"
    elif [ "$actual" != "$documented" ]; then
        fail "the $table table's row for \"$name\" on $arch is not what the tool printed
  document: $documented
  tool:     $actual"
    else
        echo "ok: $table, $name, $arch: $actual"
    fi
}

check_binary() {
    file=$1 name=$2
    [ -f "$file" ] || { fail "$file is not there"; return; }

    # Everything but the file name, the last field.
    status=0
    csv=$(LC_ALL=C checksec --output=csv --file="$file") || status=$?
    if [ "$status" -ne 0 ] || [ -z "$csv" ]; then
        fail "checksec --file=$file ended with status $status: $csv"
    else
        compare RELRO "$name" "$(printf '%s\n' "$csv" | sed 's/,[^,]*$//; s/,/ | /g')" ""
    fi

    # hardening-check prints the file's name, then one " Test: verdict"
    # line each; the verdicts, their status and what went to standard
    # error (objdump's complaints) are the row.
    status=0
    LC_ALL=C hardening-check "$file" >"$work/out" 2>"$work/err" || status=$?
    if [ "$status" -gt 1 ] || [ "$(head -n 1 "$work/out")" != "$file:" ]; then
        fail "hardening-check $file ended with status $status:
$(cat "$work/out" "$work/err")"
    else
        names=$(sed '1d; s/^ //; s/: .*//' "$work/out" | paste -sd '|' | sed 's/|/ | /g')
        verdicts=$(sed '1d; s/^[^:]*: //' "$work/out" | paste -sd '|' | sed 's/|/ | /g')
        errors=$(grep -v '^$' "$work/err" | paste -sd ';' | sed 's/;/; /g')
        compare "Position Independent Executable" "$name" \
            "$verdicts | $status | ${errors:-nothing}" "$names | status | standard error"
    fi

    status=0
    notes=$(LC_ALL=C readelf -nW "$file") || status=$?
    if [ "$status" -ne 0 ]; then
        fail "readelf -nW $file ended with status $status"
    else
        properties=$(printf '%s\n' "$notes" | sed -n 's/^ *Properties: //p' | paste -sd ';' | sed 's/;/; /g')
        compare "GNU properties" "$name" "${properties:-none}" ""
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check_binary "$binary" "$kind"
check_binary "$unstripped" "$kind, unstripped"

if [ "$failures" -ne 0 ]; then
    echo "$failures checks failed: run the tools on the binaries and set $document's tables to what they print, and its reasons with them"
    exit 1
fi
echo "all checks passed"
