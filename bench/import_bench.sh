#!/usr/bin/env bash
# Measures `ringwell --import` of large CSV files, paired with cp in the
# same run.
#
#   bench/import_bench.sh BIN_DIR [RUNS] [COUNT...]
#
# BIN_DIR is the build's bin directory (it holds ringwell); build it as a
# Release build without sanitizers for numbers worth quoting. RUNS (default
# 5) is the number of timed runs of each command; COUNT (default 10000
# 100000 1000000 4000000) the numbers of rows to import.
#
# For each count one deterministic employee file is generated
# (bench/make_emplist.cpp) and exported with `ringwell --export csv
# --all-fields`: the file imported is the directory's own export. Then, in
# the same run:
#   - ringwell --import into an empty directory (made before each run and
#     removed after it, neither timed);
#   - cp of the resulting emplist.dat to a new name (removed after each run),
#     the floor of writing a file of that size.
# It reports the best wall time of RUNS runs, the maximum resident set size
# of one more run (/usr/bin/time), the time's ratio to cp and the memory's
# to the CSV's size; and at the end the exponents of time and memory over
# the counts (the slope of log(value) on log(count): 1 is linear).
# Needs bash 5, /usr/bin/time and, when the build has no make_emplist, a C++
# compiler.
here=$(cd "$(dirname "$0")" && pwd)
default_counts=(10000 100000 1000000 4000000)
. "$here/arguments.sh"
bench_arguments 5 "$@"
ringwell="$bin_dir/ringwell"
[ -x "$ringwell" ] || { echo "no ringwell in $bin_dir" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (package time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/import-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$here/make_emplist.sh" "$bin_dir" "$work"

# The wall time of a command in microseconds, by bash's own clock.
micros() {
    local t0 t1
    t0=$EPOCHREALTIME
    "$@" > /dev/null 2>&1
    t1=$EPOCHREALTIME
    echo $(( ${t1/./} - ${t0/./} ))
}

echo "runs: $runs (best wall time of the runs, process start included; files in the page cache)"
printf '%-9s %12s %10s %10s %12s %8s %8s\n' rows "CSV bytes" "import s" "cp s" "max RSS KiB" time/cp RSS/CSV
: > "$work/results"
for count in "${counts[@]}"; do
    src=$work/src
    mkdir -p "$src"
    "$make_emplist" "$count" "$src"
    (cd "$src" && "$ringwell" --export csv --all-fields > "$work/staff.csv")
    rm -rf "$src"
    csv_bytes=$(wc -c < "$work/staff.csv")
    cat "$work/staff.csv" > /dev/null  # into the page cache before the first run
    best_import="" best_cp=""
    for ((i = 0; i < runs; i++)); do
        mkdir "$work/run"
        cd "$work/run"
        us=$(micros "$ringwell" --import ../staff.csv)
        if [ -z "$best_import" ] || [ "$us" -lt "$best_import" ]; then best_import=$us; fi
        us=$(micros cp emplist.dat copy.dat)
        if [ -z "$best_cp" ] || [ "$us" -lt "$best_cp" ]; then best_cp=$us; fi
        imported=$(( $(wc -c < emplist.dat) / 221 ))
        cd "$work"
        rm -rf "$work/run"
    done
    [ "$imported" -eq "$count" ] || { echo "imported $imported of $count rows" >&2; exit 1; }
    mkdir "$work/run"
    (cd "$work/run" && /usr/bin/time -f '%M' -o "$work/rss" "$ringwell" --import ../staff.csv > /dev/null 2>&1)
    rm -rf "$work/run"
    kib=$(tail -n 1 "$work/rss")
    echo "$count $csv_bytes $best_import $best_cp $kib" >> "$work/results"
    awk -v n="$count" -v b="$csv_bytes" -v ti="$best_import" -v tc="$best_cp" -v kib="$kib" 'BEGIN {
        printf "%-9s %12d %10.4f %10.4f %12d %8.2f %8.2f\n", n, b, ti / 1e6, tc / 1e6, kib, ti / tc, kib * 1024 / b
    }'
done
# Growth: the slope of log(time) and log(memory) on log(rows), between the
# two largest counts and over all of them (least squares).
awk '
    { n[NR] = log($1); t[NR] = log($3); m[NR] = log($5) }
    function slope(y,   i, sx, sy, sxx, sxy) {
        for (i = 1; i <= NR; i++) { sx += n[i]; sy += y[i]; sxx += n[i] * n[i]; sxy += n[i] * y[i] }
        return (NR * sxy - sx * sy) / (NR * sxx - sx * sx)
    }
    END {
        if (NR < 2) exit
        printf "exponents over all counts: time %.2f, memory %.2f\n", slope(t), slope(m)
        printf "exponents between the two largest: time %.2f, memory %.2f\n",
            (t[NR] - t[NR - 1]) / (n[NR] - n[NR - 1]), (m[NR] - m[NR - 1]) / (n[NR] - n[NR - 1])
    }' "$work/results"
