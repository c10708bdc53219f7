# shellcheck shell=sh
# Reads tables/limits.txt, the table of every time limit and retry count
# (its header says how). The table is the one of the source tree that
# holds the running script, or limits_table when that is set.
#
#   limit NAME    the value of NAME's row

if [ -z "${limits_table:-}" ]; then
    limits_table=$(cd "$(dirname "$0")" && pwd -P)
    while [ "$limits_table" != / ] && [ ! -f "$limits_table/tables/limits.txt" ]; do
        limits_table=$(dirname "$limits_table")
    done
    limits_table=${limits_table%/}/tables/limits.txt
fi

limit() { # NAME
    value=$(awk -v name="$1" '$1 == "limit" && $2 == name { print $3; n++ } END { if (n != 1) exit 1 }' "$limits_table") ||
        { echo "limits: $limits_table has no single row for $1" >&2; return 1; }
    echo "$value"
}
