# shellcheck shell=sh
# Reads cmake/limits.txt, the table of every time limit and retry count
# (its header says how). Sourced from the top of the source tree, or with
# limits_table set to the table's path.
#
#   limit NAME    the value of NAME's row

limits_table=${limits_table:-cmake/limits.txt}

limit() { # NAME
    value=$(awk -v name="$1" '$1 == "limit" && $2 == name { print $3; n++ } END { if (n != 1) exit 1 }' "$limits_table") ||
        { echo "limits: $limits_table has no single row for $1" >&2; return 1; }
    echo "$value"
}
