#!/usr/bin/env bash
# Measures the directory printer on a full employee file.
#
#   bench/scrivo_bench.sh BIN_DIR [RUNS] [COUNT]
#
# BIN_DIR is the build's bin directory (it holds scrivo); build it as a
# Release build without sanitizers for numbers worth quoting. RUNS (default
# 7) is the number of runs of each command; COUNT (default 32767) the number
# of employee records.
#
# One deterministic "emplist.dat" of COUNT records is generated, and then, in
# the same run:
#   - scrivo ALL with the 3-column disk layout (writes "directry.prn");
#   - scrivo ALL with the 2-column Epson printer layout, through a stand-in
#     `lp` that throws its input away;
#   - LC_ALL=C sort of a text file holding the same COUNT last names.
# For each it reports the best wall time of RUNS runs and the maximum
# resident set size of one more run (/usr/bin/time), and then the ratios
# scrivo / sort. Needs bash 5, /usr/bin/time and a C++ compiler.
set -euo pipefail
export LC_ALL=C  # also keeps the decimal point of EPOCHREALTIME a dot

if [ $# -lt 1 ]; then
    echo "usage: $0 BIN_DIR [RUNS] [COUNT]" >&2
    exit 2
fi
bin_dir=$(cd "$1" && pwd)
runs=${2:-7}
count=${3:-32767}
scrivo="$bin_dir/scrivo"
[ -x "$scrivo" ] || { echo "no scrivo in $bin_dir" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (package time)" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/scrivo-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The data generator: standard C++ only.
"${CXX:-c++}" -std=c++20 -O2 -o "$work/make_emplist" "$here/make_emplist.cpp"
mkdir -p "$work/disk" "$work/epson" "$work/sort" "$work/lpbin"
"$work/make_emplist" "$count" "$work/disk"
cp "$work/disk/emplist.dat" "$work/epson/"
mv "$work/disk/lastnames.txt" "$work/sort/"

# printer.cfg: hp epson disk columns rows landscape portrait condensed lpi
# margin colour pad, in the file's "%2d ... %c" form.
settings() { printf '%2d %2d %2d %2d %2d %2d %2d %2d %2d %2d %2d %c' "$@"; }
settings 0 0 1 3 50 0 1 0 6 0 0 . > "$work/disk/printer.cfg"
settings 0 1 0 2 50 0 1 0 6 0 0 . > "$work/epson/printer.cfg"

# The stand-in spooler: reads the whole job and discards it.
printf '#!/bin/sh\nexec cat > /dev/null\n' > "$work/lpbin/lp"
chmod 755 "$work/lpbin/lp"

# measure LABEL DIR ENV... -- COMMAND... (bench/measure.sh)
. "$here/measure.sh"

results=$work/results
{
    measure sort "$work/sort" LC_ALL=C -- sort lastnames.txt
    measure disk3 "$work/disk" -- "$scrivo" ALL
    measure epson2 "$work/epson" PATH="$work/lpbin:$PATH" -- "$scrivo" ALL
} > "$results"

# What each run produced, so that a broken run does not pass for a fast one.
disk_bytes=$(wc -c < "$work/disk/directry.prn")
data_bytes=$(wc -c < "$work/disk/emplist.dat")

echo "records: $count ($data_bytes bytes of emplist.dat); directry.prn: $disk_bytes bytes; runs: $runs"
echo "(wall times are the best of the runs and include starting the process;"
echo " the Epson run includes handing the stream to the stand-in lp and waiting for it)"
awk '
    { t[$1] = $2; m[$1] = $3 }
    END {
        printf "%-34s %12s %14s\n", "command", "best wall s", "max RSS KiB"
        printf "%-34s %12.4f %14d\n", "LC_ALL=C sort (last names)", t["sort"], m["sort"]
        printf "%-34s %12.4f %14d\n", "scrivo ALL, 3-column disk file", t["disk3"], m["disk3"]
        printf "%-34s %12.4f %14d\n", "scrivo ALL, 2-column Epson via lp", t["epson2"], m["epson2"]
        printf "ratio scrivo/sort, disk 3-column:  time %.2f  RSS %.2f\n", t["disk3"] / t["sort"], m["disk3"] / m["sort"]
        printf "ratio scrivo/sort, Epson 2-column: time %.2f  RSS %.2f\n", t["epson2"] / t["sort"], m["epson2"] / m["sort"]
    }' "$results"
