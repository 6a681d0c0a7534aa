#!/usr/bin/env bash
# Measures the manager's whole-file functions against cp of the same file.
#
#   bench/manager_bench.sh BIN_DIR [RUNS] [COUNT...]
#
# BIN_DIR is the bin directory of a Release build without sanitizers (it
# holds ringwell_drive, which runs the manager's own functions on scripted
# keys, without a terminal). RUNS (default 5) is the number of runs of each
# command; COUNT (default 32767 and 1000000) the numbers of records.
#
# For each COUNT a deterministic "emplist.dat" is generated and prepared
# for each function, and then, in one run, each function and its pair are
# timed in turn, RUNS times, from a fresh copy of the prepared file:
#   - Clear Highlights, every second record highlighted (half rewritten);
#   - Highlight Dept., every fifth record of the department (a fifth);
#   - Delete Marked, every tenth record marked; its pair is cp + sync -d
#     of the copy, as Delete Marked syncs its new file. It is timed twice:
#     to its return, and to the moment its count is first shown (it closes
#     the old file, which frees its blocks, only after that);
#   - Edit Employee and Mark/Unmark of the name of the last record (a scan
#     of the whole file and one checked write-back);
#   - Import ASCII File of COUNT lines into a new file (COUNT <= 32767
#     only); its pair is cp of the resulting file;
# every other pair is cp of the prepared file. A function is timed inside
# the driver from its call to its return (as from the key that starts it
# to the screen that shows it done, without the driver's own start); its
# pair is timed as a whole command. Each line gives the best time of the
# function, of its pair, and their ratio. Needs bash 5,
# perl and a C++ compiler.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/arguments.sh"
bench_arguments 5 "$@"
drive="$bin_dir/ringwell_drive"
[ -x "$drive" ] || { echo "no ringwell_drive in $bin_dir" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/manager-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

. "$here/make_emplist.sh" "$bin_dir" "$work"

# prepare IN OUT PERL: OUT is IN with each record $r changed by the Perl
# code (record number $i), which works on the record in place.
prepare() {
    perl -e 'local $/ = \221; my $i = 0; my $code = shift;
             while (my $r = <STDIN>) { eval $code; print $r; $i++ }' "$3" < "$1" > "$2"
}

elapsed_us() { echo $(( ${2/./} - ${1/./} )); }

# time_pair LABEL INPUT PAIR FUNCTION...: RUNS times, from a fresh copy of
# INPUT as run/emplist.dat, times the function through the driver and then
# its pair (cp, cp+sync or cp-result), and prints the best of each. The
# driver's timer is $timer: -t (the default) to the return, -s to the
# result shown.
time_pair() {
    local label=$1 input=$2 pair=$3
    shift 3
    local best_f="" best_c="" i t0 t1 us
    for ((i = 0; i < runs; i++)); do
        rm -rf run
        mkdir run
        printf ' 0  1  0  2 50  0  1  0  6  0  0  ' > run/printer.cfg
        [ "$input" = none ] || cp "$input" run/emplist.dat
        [ "$pair" != cp-result ] || cp import.txt run/
        us=$(cd run && "$drive" "${timer:--t}" "$@" 2>&1 > /dev/null)
        if [ -z "$best_f" ] || [ "$us" -lt "$best_f" ]; then best_f=$us; fi

        local from=$input
        [ "$pair" != cp-result ] || from=run/emplist.dat
        rm -f copy.dat
        t0=$EPOCHREALTIME
        cp "$from" copy.dat
        [ "$pair" != cp-sync ] || sync -d copy.dat
        t1=$EPOCHREALTIME
        us=$(elapsed_us "$t0" "$t1")
        if [ -z "$best_c" ] || [ "$us" -lt "$best_c" ]; then best_c=$us; fi
    done
    local pair_name="cp"
    [ "$pair" != cp-sync ] || pair_name="cp + sync -d"
    [ "$pair" != cp-result ] || pair_name="cp of the result"
    awk -v l="$label" -v p="$pair_name" -v f="$best_f" -v c="$best_c" \
        'BEGIN { printf "%-34s %10.4f  %-18s %10.4f  %6.2f\n", l, f / 1e6, p, c / 1e6, f / c }'
}

echo "runs: $runs (best of each; a function is timed from its call to its return inside"
echo " ringwell_drive, as from the key that starts it to the screen that shows it done;"
echo " its pair is the wall time of the whole command, cp's start included)"
for count in "${counts[@]}"; do
    mkdir -p gen
    "$make_emplist" "$count" gen > /dev/null
    prepare gen/emplist.dat clear.dat 'substr($r, 218, 1) = $i % 2 ? " " : "*"'
    prepare gen/emplist.dat dept.dat 'substr($r, 218, 1) = " "; substr($r, 53, 6) = "BENCH\0" if $i % 5 == 0'
    prepare gen/emplist.dat delete.dat 'substr($r, 220, 1) = $i % 10 ? "\0" : "*"'
    last=$((count - 1))
    prepare gen/emplist.dat last.dat \
        "if (\$i == $last) { substr(\$r, 0, 16) = pack('a16', 'Lastname'); substr(\$r, 16, 16) = pack('a16', 'Firstname') }"
    bytes=$(stat -c %s gen/emplist.dat)
    echo
    echo "records: $count ($bytes bytes)"
    printf '%-34s %10s  %-18s %10s  %6s\n' "function" "best s" "pair" "best s" "ratio"
    time_pair "Clear Highlights (1/2 rewritten)" clear.dat cp clear
    time_pair "Highlight Dept. (1/5 rewritten)" dept.dat cp highlight BENCH
    time_pair "Delete Marked (1/10 marked)" delete.dat cp-sync delete
    timer=-s time_pair "Delete Marked, to the count shown" delete.dat cp-sync delete
    time_pair "Edit, name at the last record" last.dat cp edit Firstname Lastname
    time_pair "Mark/Unmark, name at the last" last.dat cp mark Firstname Lastname
    if [ "$count" -le 32767 ]; then
        perl -e 'local $/ = \221; while (my $r = <STDIN>) {
                     my ($l, $f, $p) = map { (split /\0/, $_)[0] // "" } (substr($r, 0, 16), substr($r, 16, 16), substr($r, 32, 10));
                     printf "%-15s%-15s%-4.4s\n", $f, $l, $p }' < gen/emplist.dat > import.txt
        time_pair "Import ASCII File, $count lines" none cp-result import 15 15 4 import.txt
    fi
done
