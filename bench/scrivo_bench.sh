#!/usr/bin/env bash
# Measures the directory printer against sort of the same last names.
#
#   bench/scrivo_bench.sh BIN_DIR [RUNS] [COUNT...]
#
# BIN_DIR is the bin directory of a Release build without sanitizers (it
# holds scrivo and make_emplist). RUNS (default 7) is the number of runs of
# each command; COUNT (default 32767 and 1000000) the numbers of employee
# records. With BASELINE=PATH set, the scrivo at PATH (an older build) is
# measured in the same run beside the one in BIN_DIR.
#
# For each COUNT one deterministic "emplist.dat" is generated, and then, in
# the same run, files in the page cache:
#   - LC_ALL=C sort of a text file holding the same COUNT last names;
#   - scrivo ALL with the 3-column disk layout (writes "directry.prn");
#   - scrivo ALL with the 2-column Epson layout and with the 3-column HP
#     layout, each through a stand-in `lp` that throws its input away.
# For each it reports the best wall time of RUNS runs and the maximum
# resident set size of one more run (/usr/bin/time), and the ratios of
# each scrivo run to sort. Needs bash 5, /usr/bin/time and a C++ compiler
# when the build has no make_emplist.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/arguments.sh"
. "$here/measure.sh"
bench_arguments 7 "$@"
scrivo="$bin_dir/scrivo"
[ -x "$scrivo" ] || { echo "no scrivo in $bin_dir" >&2; exit 2; }
baseline=${BASELINE:-}
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "no scrivo at $baseline" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (package time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/scrivo-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

. "$here/make_emplist.sh" "$bin_dir" "$work"

# printer.cfg: hp epson disk columns rows landscape portrait condensed lpi
# margin colour pad, in the file's "%2d ... %c" form.
settings() { printf '%2d %2d %2d %2d %2d %2d %2d %2d %2d %2d %2d %c' "$@"; }

# The stand-in spooler: reads the whole job and discards it.
mkdir -p "$work/lpbin"
printf '#!/bin/sh\nexec cat > /dev/null\n' > "$work/lpbin/lp"
chmod 755 "$work/lpbin/lp"

layouts=(disk3 epson2 hp3)

# run_labelled LABEL [PREFIX]: one run of the command of LABEL (sort, or a
# layout with -before for the baseline) in its own directory, its words
# after PREFIX's. Every command goes through env alike, which replaces
# itself with the command: one exec more for each, and no shell of its own.
run_labelled() {
    local label=$1 layout=${1%-before} program=$scrivo dir
    local -a prefix=() path=()
    [ -z "${2:-}" ] || read -r -a prefix <<< "$2"
    if [ "$label" = sort ]; then
        cd "$work/gen"
        "${prefix[@]}" env sort lastnames.txt
        return
    fi
    dir=$work/$layout-after
    if [ "$label" != "$layout" ]; then
        program=$baseline
        dir=$work/$layout-before
    fi
    [ "$layout" = disk3 ] || path=("PATH=$work/lpbin:$PATH")
    cd "$dir"
    "${prefix[@]}" env "${path[@]}" "$program" ALL
}

echo "runs: $runs (best wall time of the runs, the process's start included; the"
echo " printer runs include handing the stream to the stand-in lp and waiting for it)"
for count in "${counts[@]}"; do
    gen=$work/gen
    rm -rf "$gen" && mkdir -p "$gen"
    "$make_emplist" "$count" "$gen" > /dev/null
    settings 0 0 1 3 50 0 1 0 6 0 0 . > "$gen/disk3.cfg"
    settings 0 1 0 2 50 0 1 0 6 0 0 . > "$gen/epson2.cfg"
    settings 1 0 0 3 50 1 0 1 8 0 0 . > "$gen/hp3.cfg"
    which=(after)
    [ -z "$baseline" ] || which+=(before)
    for layout in "${layouts[@]}"; do
        for w in "${which[@]}"; do
            dir=$work/$layout-$w
            rm -rf "$dir" && mkdir -p "$dir"
            cp "$gen/emplist.dat" "$dir/"
            cp "$gen/$layout.cfg" "$dir/printer.cfg"
        done
    done

    # The commands take turns, run after run, so that a change in the
    # machine's load falls on all of them alike.
    labels=(sort)
    for layout in "${layouts[@]}"; do
        labels+=("$layout")
        [ -z "$baseline" ] || labels+=("$layout-before")
    done
    results=$work/results
    measure_in_turns "$results" "${labels[@]}"

    # What each run produced, so that a broken run does not pass for a
    # fast one; the baseline must have written the same report.
    disk_bytes=$(wc -c < "$work/disk3-after/directry.prn")
    data_bytes=$(wc -c < "$gen/emplist.dat")
    if [ -n "$baseline" ] && ! cmp -s "$work/disk3-after/directry.prn" "$work/disk3-before/directry.prn"; then
        echo "the baseline wrote a different directry.prn" >&2
        exit 1
    fi
    echo
    echo "records: $count ($data_bytes bytes of emplist.dat); directry.prn: $disk_bytes bytes"
    awk -v baseline="$baseline" '
        { t[$1] = $2; m[$1] = $3 }
        END {
            split("disk3 epson2 hp3", order, " ")
            name["disk3"] = "3-column disk file"
            name["epson2"] = "2-column Epson via lp"
            name["hp3"] = "3-column HP via lp"
            printf "%-34s %12s %8s %14s %8s\n", "command", "best wall s", "÷ sort", "max RSS KiB", "÷ sort"
            printf "%-34s %12.4f %8s %14d %8s\n", "LC_ALL=C sort (last names)", t["sort"], "1", m["sort"], "1"
            for (i = 1; i <= 3; i++) {
                l = order[i]
                printf "%-34s %12.4f %8.2f %14d %8.2f\n", "scrivo ALL, " name[l], t[l], t[l] / t["sort"], m[l], m[l] / m["sort"]
                if (baseline != "") {
                    b = l "-before"
                    printf "%-34s %12.4f %8.2f %14d %8.2f\n", "  baseline", t[b], t[b] / t["sort"], m[b], m[b] / m["sort"]
                }
            }
        }' "$results"
done
