# shellcheck shell=sh
# Reads tables/architectures.txt, the table of the architectures (its
# header says what each column holds; its "columns arch" row names them,
# and the fields are found by those names). Sourced by lib/packages.sh,
# from the top of the source tree.
#
#   architectures               every architecture's name, in table order
#   architecture NAME COLUMN    one field of NAME's row, by its column's name:
#                               debian, musl, suite, gnu, align, user,
#                               system, machine, console, report, rpm
#   architecture_with COLUMN VALUE
#                               the name of the architecture whose COLUMN
#                               is VALUE (e.g. debian amd64: x86_64)

architecture_table=${architecture_table:-tables/architectures.txt}

# The field number of an "arch" row's COLUMN, from the "columns arch" row.
architecture_column() { # COLUMN
    position=$(awk -v column="$1" '$1 == "columns" && $2 == "arch" {
        for (i = 3; i <= NF; i++) if ($i == column) print i - 1 }' "$architecture_table")
    [ -n "$position" ] || { echo "architectures: no column $1 in $architecture_table" >&2; return 2; }
    echo "$position"
}

architectures() {
    name_field=$(architecture_column name) || return
    awk -v field="$name_field" '$1 == "arch" { print $field }' "$architecture_table"
}

architecture() { # NAME COLUMN
    name_field=$(architecture_column name) && field=$(architecture_column "$2") || return
    value=$(awk -v name="$1" -v key="$name_field" -v field="$field" \
        '$1 == "arch" && $key == name { print $field }' "$architecture_table")
    [ -n "$value" ] || { echo "architectures: no row for $1 in $architecture_table" >&2; return 1; }
    echo "$value"
}

architecture_with() { # COLUMN VALUE
    name_field=$(architecture_column name) && field=$(architecture_column "$1") || return
    value=$(awk -v wanted="$2" -v key="$name_field" -v field="$field" \
        '$1 == "arch" && $field == wanted { print $key; exit }' "$architecture_table")
    [ -n "$value" ] || { echo "architectures: no architecture with $1 $2 in $architecture_table" >&2; return 1; }
    echo "$value"
}
