# shellcheck shell=sh
# Reads tables/architectures.txt, the table of the architectures (its
# header says what each column holds). Sourced by lib/packages.sh,
# from the top of the source tree.
#
#   architectures               every architecture's name, in table order
#   architecture NAME COLUMN    one field of NAME's row: debian, musl, suite,
#                               gnu, align, user, system, machine, console
#                               report or rpm

architecture_table=${architecture_table:-tables/architectures.txt}

architectures() {
    awk '$1 == "arch" { print $2 }' "$architecture_table"
}

architecture() { # NAME COLUMN
    case "$2" in
    debian) column=3 ;; musl) column=4 ;; suite) column=5 ;; gnu) column=6 ;;
    align) column=7 ;; user) column=8 ;; system) column=9 ;; machine) column=10 ;;
    console) column=11 ;; report) column=12 ;; rpm) column=13 ;;
    *) echo "architectures: no column $2" >&2; return 2 ;;
    esac
    value=$(awk -v name="$1" -v column="$column" '$1 == "arch" && $2 == name { print $column }' "$architecture_table")
    [ -n "$value" ] || { echo "architectures: no row for $1 in $architecture_table" >&2; return 1; }
    echo "$value"
}
