#!/usr/bin/env bash
# Measures the printed directory's PDF and web page against the disk report.
#
#   bench/printed_forms_bench.sh BIN_DIR [RUNS] [COUNT...]
#
# BIN_DIR is the bin directory of a Release build without sanitizers (it
# holds ringwell, scrivo and make_emplist). RUNS (default 7) is the number
# of runs of each command; COUNT (default 32767 and 1000000) the numbers of
# employee records. For each COUNT one deterministic "emplist.dat" is
# generated with a 2-column layout of 50 rows, and then, in the same run,
# files in the page cache, the commands taking turns run after run:
#   - scrivo ALL writing "directry.prn" (the disk layout);
#   - scrivo --pdf staff.pdf ALL (the same layout on paper, as a PDF);
#   - ringwell --export pdf --output staff.pdf;
#   - ringwell --export html --output staff.html.
# For each it reports the best wall time and the maximum resident set size
# of one more run (/usr/bin/time), their ratios to the disk report, and the
# time per thousand records, which stays the same where the time grows
# linearly. Needs bash 5 and /usr/bin/time.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/arguments.sh"
. "$here/measure.sh"
bench_arguments 7 "$@"
for p in ringwell scrivo; do
    [ -x "$bin_dir/$p" ] || { echo "no $p in $bin_dir" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (package time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/printed-forms-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$here/make_emplist.sh" "$bin_dir" "$work"

labels=(disk pdf export-pdf export-html)
# run_labelled LABEL [PREFIX]: one run of the command of LABEL in its own
# directory, its words after PREFIX's.
run_labelled() {
    local -a prefix=()
    [ -z "${2:-}" ] || read -r -a prefix <<< "$2"
    cd "$work/$1"
    case $1 in
    disk) "${prefix[@]}" env "$bin_dir/scrivo" ALL ;;
    pdf) "${prefix[@]}" env "$bin_dir/scrivo" --pdf staff.pdf --paper a4 ALL ;;
    export-pdf) "${prefix[@]}" env "$bin_dir/ringwell" --export pdf --paper a4 --output staff.pdf ;;
    export-html) "${prefix[@]}" env "$bin_dir/ringwell" --export html --output staff.html ;;
    esac
}

echo "runs: $runs (best wall time of the runs, the process's start included)"
for count in "${counts[@]}"; do
    gen=$work/gen
    rm -rf "$gen" && mkdir -p "$gen"
    "$make_emplist" "$count" "$gen" > /dev/null
    for l in "${labels[@]}"; do
        rm -rf "${work:?}/$l" && mkdir -p "$work/$l"
        cp "$gen/emplist.dat" "$work/$l/"
        # hp epson disk columns rows landscape portrait condensed lpi margin
        # colour pad; the PDF and the page take the same layout, on paper.
        disk=0
        [ "$l" = disk ] && disk=1
        printf '%2d %2d %2d %2d %2d %2d %2d %2d %2d %2d %2d %c' 0 $((1 - disk)) $disk 2 50 0 1 0 6 0 0 . \
            > "$work/$l/printer.cfg"
    done
    results=$work/results
    measure_in_turns "$results" "${labels[@]}"

    echo
    echo "records: $count; directry.prn $(wc -c < "$work/disk/directry.prn") bytes," \
         "staff.pdf $(wc -c < "$work/pdf/staff.pdf") bytes, staff.html $(wc -c < "$work/export-html/staff.html") bytes"
    awk -v count="$count" '
        { t[$1] = $2; m[$1] = $3 }
        END {
            split("disk pdf export-pdf export-html", order, " ")
            name["disk"] = "scrivo ALL (directry.prn)"
            name["pdf"] = "scrivo --pdf"
            name["export-pdf"] = "ringwell --export pdf"
            name["export-html"] = "ringwell --export html"
            printf "%-28s %12s %8s %12s %14s %8s\n", "command", "best wall s", "÷ disk", "ms / 1000", "max RSS KiB", "÷ disk"
            for (i = 1; i <= 4; i++) {
                l = order[i]
                printf "%-28s %12.4f %8.2f %12.4f %14d %8.2f\n", name[l], t[l], t[l] / t["disk"],
                       t[l] * 1e6 / count, m[l], m[l] / m["disk"]
            }
        }' "$results"
done
