#!/usr/bin/env bash
# Measures the manager's shell look-up and exports on large employee files,
# paired with cat in the same run.
#
#   bench/exchange_bench.sh BIN_DIR [RUNS] [COUNT...]
#
# BIN_DIR is the build's bin directory (it holds ringwell); build it as a
# Release build without sanitizers for numbers worth quoting. RUNS (default
# 7) is the number of runs of each command; COUNT (default 10000 100000
# 1000000 4000000) the sizes of employee file to measure.
#
# For each size one deterministic "emplist.dat" is generated (bench/
# make_emplist.cpp), and then, in the same run and on the same file:
#   - cat emplist.dat, the cost of reading the file at all;
#   - ringwell --version, the cost of starting the program at all;
#   - ringwell --find carol (a first name about one entry in 56 holds);
#   - ringwell --export csv and ringwell --export vcard;
#   each to /dev/null, and through a pipe (`| cat`, which an export meets
#   by reading a copy of the file taken under the lock): cat emplist.dat |
#   cat, and each export | cat, run by sh -c alike.
# For each it reports the best wall time of RUNS runs and the maximum
# resident set size of one more run (/usr/bin/time; for a pipe, that of its
# larger process), the time's ratio to cat (a pipe's to the pipe of cat)
# and the memory's to the CSV export's; and at the end the exponents of
# time and memory over the counts (the slope of log(value) on log(count),
# least squares: 1 is linear).
# Needs bash 5, /usr/bin/time and, when the build has no make_emplist, a C++
# compiler.
here=$(cd "$(dirname "$0")" && pwd)
default_counts=(10000 100000 1000000 4000000)
. "$here/arguments.sh"
bench_arguments 7 "$@"
ringwell="$bin_dir/ringwell"
[ -x "$ringwell" ] || { echo "no ringwell in $bin_dir" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (package time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/exchange-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$here/make_emplist.sh" "$bin_dir" "$work"

# measure LABEL DIR ENV... -- COMMAND... (bench/measure.sh)
. "$here/measure.sh"

echo "runs: $runs (best wall time of the runs, process start included; files in the page cache)"
printf '%-9s %-30s %12s %12s %9s %9s\n' records command "best wall s" "max RSS KiB" "time/cat" "RSS/csv"
: > "$work/all"
for count in "${counts[@]}"; do
    dir=$work/$count
    mkdir -p "$dir"
    "$make_emplist" "$count" "$dir"
    cd "$dir"
    cat emplist.dat > /dev/null  # into the page cache before the first run
    # The outputs once, so that a broken run does not pass for a fast one.
    found=$("$ringwell" --find carol | wc -l)
    rows=$("$ringwell" --export csv | wc -l)
    cards=$("$ringwell" --export vcard | grep -c '^BEGIN:VCARD')
    {
        measure cat "$dir" -- cat emplist.dat
        measure start "$dir" -- "$ringwell" --version
        measure find "$dir" -- "$ringwell" --find carol
        measure csv "$dir" -- "$ringwell" --export csv
        measure vcard "$dir" -- "$ringwell" --export vcard
        measure cat_pipe "$dir" -- sh -c 'cat emplist.dat | cat'
        measure csv_pipe "$dir" -- sh -c '"$0" --export csv | cat' "$ringwell"
        measure vcard_pipe "$dir" -- sh -c '"$0" --export vcard | cat' "$ringwell"
    } > "$work/results"
    awk -v n="$count" '
        { t[$1] = $2; m[$1] = $3; order[NR] = $1 }
        END {
            name["cat"] = "cat emplist.dat"; name["start"] = "ringwell --version"; name["find"] = "ringwell --find carol"
            name["csv"] = "ringwell --export csv"; name["vcard"] = "ringwell --export vcard"
            name["cat_pipe"] = "cat emplist.dat | cat"; name["csv_pipe"] = "ringwell --export csv | cat"
            name["vcard_pipe"] = "ringwell --export vcard | cat"
            for (i = 1; i <= NR; i++) {
                c = order[i]
                pair = c ~ /_pipe$/ ? "cat_pipe" : "cat"
                printf "%-9s %-30s %12.4f %12d %9.2f %9.2f\n", n, name[c], t[c], m[c], t[c] / t[pair], m[c] / m["csv"]
            }
        }' "$work/results"
    echo "          (emplist.dat $(wc -c < emplist.dat) bytes; --find listed $((found - 1)) entries; the CSV has $rows lines, the vCard file $cards cards)"
    awk -v n="$count" '{ print n, $0 }' "$work/results" >> "$work/all"
    cd "$work"
    rm -rf "$dir"
done
# Growth: the slope of log(time) and log(memory) on log(records) for each
# command, over all counts.
awk '
    { c = $2; k[c] = k[c] + 1; i = k[c]; x[c, i] = log($1); t[c, i] = log($3); m[c, i] = log($4); if (!(c in seen)) { seen[c] = 1; order[++names] = c } }
    function slope(y, c,   i, sx, sy, sxx, sxy, n) {
        n = k[c]
        for (i = 1; i <= n; i++) { sx += x[c, i]; sy += y[c, i]; sxx += x[c, i] * x[c, i]; sxy += x[c, i] * y[c, i] }
        return (n * sxy - sx * sy) / (n * sxx - sx * sx)
    }
    END {
        for (j = 1; j <= names; j++) {
            c = order[j]
            if (k[c] < 2) continue
            printf "exponents of %-10s time %.2f, memory %.2f\n", c ":", slope(t, c), slope(m, c)
        }
    }' "$work/all"
