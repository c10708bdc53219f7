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

# The OUT field of the first "arch" row whose MATCH field is VALUE, both
# by their columns' names; nothing when no row has it.
architecture_lookup() { # MATCH VALUE OUT
    match_field=$(architecture_column "$1") && out_field=$(architecture_column "$3") || return
    awk -v wanted="$2" -v match_field="$match_field" -v out_field="$out_field" \
        '$1 == "arch" && $match_field == wanted { print $out_field; exit }' "$architecture_table"
}

architecture() { # NAME COLUMN
    value=$(architecture_lookup name "$1" "$2") || return
    [ -n "$value" ] || { echo "architectures: no row for $1 in $architecture_table" >&2; return 1; }
    echo "$value"
}

architecture_with() { # COLUMN VALUE
    value=$(architecture_lookup "$1" "$2" name) || return
    [ -n "$value" ] || { echo "architectures: no architecture with $1 $2 in $architecture_table" >&2; return 1; }
    echo "$value"
}
