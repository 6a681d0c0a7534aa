#!/usr/bin/env bash
# Measures the manager's shell commands on large employee files.
#
#   bench/exchange_bench.sh BIN_DIR [RUNS] [COUNTS]
#
# BIN_DIR is the build's bin directory (it holds ringwell); build it as a
# Release build without sanitizers for numbers worth quoting. RUNS (default
# 7) is the number of runs of each command; COUNTS (default "32767 1000000")
# the sizes of employee file to measure.
#
# For each size one deterministic "emplist.dat" is generated (bench/
# make_emplist.cpp), and then, in the same run and on the same file:
#   - cat emplist.dat > /dev/null, the cost of reading the file at all;
#   - ringwell --find carol (a first name about one entry in 56 holds),
#     its table to /dev/null;
#   - ringwell --export csv to /dev/null.
# For each it reports the best wall time of RUNS runs and the maximum
# resident set size of one more run (/usr/bin/time), and the ratios to cat.
# Needs bash 5, /usr/bin/time and, when the build has no make_emplist, a C++
# compiler.
set -euo pipefail
export LC_ALL=C  # also keeps the decimal point of EPOCHREALTIME a dot

if [ $# -lt 1 ]; then
    echo "usage: $0 BIN_DIR [RUNS] [COUNTS]" >&2
    exit 2
fi
bin_dir=$(cd "$1" && pwd)
runs=${2:-7}
counts=${3:-32767 1000000}
ringwell="$bin_dir/ringwell"
[ -x "$ringwell" ] || { echo "no ringwell in $bin_dir" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (package time)" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/exchange-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$here/make_emplist.sh" "$bin_dir" "$work"

# measure LABEL DIR ENV... -- COMMAND... (bench/measure.sh)
. "$here/measure.sh"

echo "runs: $runs (best wall time of the runs, process start included; files in the page cache)"
printf '%-10s %-28s %12s %14s %10s %10s\n' records command "best wall s" "max RSS KiB" "time/cat" "RSS/cat"
for count in $counts; do
    dir=$work/$count
    mkdir -p "$dir"
    "$make_emplist" "$count" "$dir"
    cd "$dir"
    cat emplist.dat > /dev/null  # into the page cache before the first run
    # The outputs once, so that a broken run does not pass for a fast one.
    found=$("$ringwell" --find carol | wc -l)
    rows=$("$ringwell" --export csv | wc -l)
    {
        measure cat "$dir" -- cat emplist.dat
        measure find "$dir" -- "$ringwell" --find carol
        measure export "$dir" -- "$ringwell" --export csv
    } > "$work/results"
    awk -v n="$count" '
        { t[$1] = $2; m[$1] = $3 }
        END {
            printf "%-10s %-28s %12.4f %14d %10s %10s\n", n, "cat emplist.dat", t["cat"], m["cat"], "1", "1"
            printf "%-10s %-28s %12.4f %14d %10.2f %10.2f\n", n, "ringwell --find carol", t["find"], m["find"], t["find"] / t["cat"], m["find"] / m["cat"]
            printf "%-10s %-28s %12.4f %14d %10.2f %10.2f\n", n, "ringwell --export csv", t["export"], m["export"], t["export"] / t["cat"], m["export"] / m["cat"]
        }' "$work/results"
    echo "           (emplist.dat $(wc -c < emplist.dat) bytes; --find listed $((found - 1)) entries; the CSV has $rows lines)"
    cd "$work"
    rm -rf "$dir"
done
