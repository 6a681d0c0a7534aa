#!/usr/bin/env bash
# The long kill drill: SIGKILL at random moments of Delete Marked, of Import
# ASCII File and of System Setup's QUIT, each checked afterwards.
#
#   tools/kill_drill.sh BIN_DIR [RUNS] [COUNT]
#
# BIN_DIR is a build's bin directory holding ringwell_drive (any build
# type). RUNS (default 50) is the number of kills of each function; COUNT
# (default 200000) the number of records of the file Delete Marked works on
# (every tenth one marked). Import reads 32,767 lines into a file of 1,000
# records; Setup changes the lines per inch (8 and back to 6, 200 visits
# of the screen in one run).
#
# Each kill comes at a random moment within the time an undisturbed run
# takes. Afterwards:
#   - Delete Marked: "emplist.dat" is the old file or the new one, byte for
#     byte;
#   - Import: "emplist.dat" is the old file followed by whole imported
#     records, in order (an import has no undo: what it appended stays),
#     and at most a piece shorter than a record (a write the kill cut
#     short), which no reader takes for a record and the next append cuts
#     off; such runs are counted;
#   - Setup: "printer.cfg" is one of the two 34-byte contents it is given;
# and the next run starts cleanly: it ends normally, with the result an
# undisturbed run gives, and no scratch file is left. The script prints
# one line per function: runs, runs killed before they ended, runs whole,
# and exits 1 if any run was not whole.
set -euo pipefail
export LC_ALL=C

if [ $# -lt 1 ]; then
    echo "usage: $0 BIN_DIR [RUNS] [COUNT]" >&2
    exit 2
fi
bin_dir=$(cd "$1" && pwd)
runs=${2:-50}
count=${3:-200000}
drive="$bin_dir/ringwell_drive"
[ -x "$drive" ] || { echo "no ringwell_drive in $bin_dir" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/ringwell-drill-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

. "$here/bench/make_emplist.sh" "$bin_dir" "$work"

record_size=221
settings_old=' 0  1  0  2 50  0  1  0  6  0  0  '
settings_new=' 0  1  0  2 50  0  1  0  8  0  0  '

# Every tenth record of a file marked for deletion.
mark_tenth() {
    perl -e 'local $/; my $d = <STDIN>;
             for (my $i = 0; $i * 221 < length $d; $i += 10) { substr($d, $i * 221 + 220, 1) = "*" }
             print $d'
}

now() { echo "$EPOCHREALTIME"; }
# A random moment, in seconds, within 1.2 times the given duration.
random_delay() { awk -v d="$1" -v r="$RANDOM$RANDOM" 'BEGIN { srand(r); printf "%.6f", rand() * d * 1.2 }'; }

# Runs the driver in the run directory, kills it after the delay, and says
# whether it was killed before it ended (1) or not (0).
kill_after() {
    local delay=$1; shift
    ( cd run && exec "$drive" "$@" > /dev/null ) &
    local pid=$!
    sleep "$delay"
    kill -KILL "$pid" 2> /dev/null || true
    local status=0
    wait "$pid" || status=$?
    [ "$status" -eq 137 ] && echo 1 || echo 0
}

# Times one undisturbed run of the driver in a fresh copy (seconds).
time_run() {
    local start end
    start=$(now)
    ( cd run && "$drive" "$@" > /dev/null )
    end=$(now)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }'
}

fresh_run_dir() {
    rm -rf run
    mkdir run
    printf '%s' "$settings_old" > run/printer.cfg
}

failures=0
report() {  # name runs killed whole
    printf '%-14s %4d runs, %4d killed before the end, %4d whole\n' "$1" "$2" "$3" "$4"
    [ "$2" -eq "$4" ] || failures=1
}

# --- Delete Marked ---------------------------------------------------------
mkdir gen
"$make_emplist" "$count" gen > /dev/null
mark_tenth < gen/emplist.dat > delete_old.dat
fresh_run_dir
cp delete_old.dat run/emplist.dat
delete_time=$(time_run delete)
cp run/emplist.dat delete_new.dat
killed=0; whole=0
for ((i = 0; i < runs; i++)); do
    fresh_run_dir
    cp delete_old.dat run/emplist.dat
    killed=$((killed + $(kill_after "$(random_delay "$delete_time")" delete)))
    ok=1
    cmp -s run/emplist.dat delete_old.dat || cmp -s run/emplist.dat delete_new.dat || ok=0
    # The next run starts cleanly and gives the undisturbed result.
    ( cd run && "$drive" delete > /dev/null ) || ok=0
    cmp -s run/emplist.dat delete_new.dat || ok=0
    [ ! -e run/emplist.tmp ] || ok=0
    whole=$((whole + ok))
done
report "Delete Marked" "$runs" "$killed" "$whole"

# --- Import ASCII File -----------------------------------------------------
"$make_emplist" 1000 gen > /dev/null
cp gen/emplist.dat import_old.dat
"$make_emplist" 32767 gen > /dev/null
# The import file: each last name and first name in columns of 15, an
# extension of 4.
perl -e 'local $/ = \221; while (my $r = <STDIN>) {
             my ($l, $f, $p) = map { (split /\0/, $_)[0] // "" } (substr($r, 0, 16), substr($r, 16, 16), substr($r, 32, 10));
             printf "%-15s%-15s%-4.4s\n", $f, $l, $p }' < gen/emplist.dat > import.txt
fresh_run_dir
cp import_old.dat run/emplist.dat
cp import.txt run/
import_time=$(time_run import 15 15 4 import.txt)
cp run/emplist.dat import_new.dat
old_size=$(stat -c %s import_old.dat)
new_size=$(stat -c %s import_new.dat)
killed=0; whole=0; tails=0
for ((i = 0; i < runs; i++)); do
    fresh_run_dir
    cp import_old.dat run/emplist.dat
    cp import.txt run/
    killed=$((killed + $(kill_after "$(random_delay "$import_time")" import 15 15 4 import.txt)))
    ok=1
    size=$(stat -c %s run/emplist.dat)
    # Whole records after the old file, each the one the import file gave.
    # A kill can cut the kernel's write of a piece short, leaving a piece
    # shorter than a record at the end: no reader takes it for a record,
    # and the next append cuts it off. It is counted on its own.
    tail=$(((size - old_size) % record_size))
    [ "$tail" -eq 0 ] || tails=$((tails + 1))
    if [ "$size" -lt "$old_size" ] || [ "$size" -gt "$new_size" ] ||
       ! cmp -s -n "$size" run/emplist.dat import_new.dat; then
        ok=0
    fi
    # The next run appends the whole import after the whole records there.
    head -c "$((size - tail))" run/emplist.dat > before_next.dat
    ( cd run && "$drive" import 15 15 4 import.txt > /dev/null ) || ok=0
    tail -c "+$((old_size + 1))" import_new.dat > imported.dat
    cat before_next.dat imported.dat | cmp -s - run/emplist.dat || ok=0
    whole=$((whole + ok))
done
report "Import" "$runs" "$killed" "$whole"
printf '%-14s %4d runs left a piece shorter than a record at the end, cut off by the next run\n' "" "$tails"

# --- System Setup's QUIT ---------------------------------------------------
# One run visits the screen many times, setting the lines per inch to 8 and
# back to 6 in turn, so that a kill at a random moment mostly lands in a
# QUIT (the file's replacement is nearly all of a visit's time).
visits=()
for ((v = 0; v < 100; v++)); do visits+=(L8 L6); done
fresh_run_dir
setup_time=$(time_run setup "${visits[@]}")
killed=0; whole=0
for ((i = 0; i < runs; i++)); do
    fresh_run_dir
    killed=$((killed + $(kill_after "$(random_delay "$setup_time")" setup "${visits[@]}")))
    ok=1
    cfg=$(cat run/printer.cfg; echo .)
    cfg=${cfg%.}
    [ "$cfg" = "$settings_old" ] || [ "$cfg" = "$settings_new" ] || ok=0
    ( cd run && "$drive" setup L8 > /dev/null ) || ok=0
    cfg=$(cat run/printer.cfg; echo .)
    [ "${cfg%.}" = "$settings_new" ] || ok=0
    [ ! -e run/printer.cfg.new ] || ok=0
    whole=$((whole + ok))
done
report "Setup QUIT" "$runs" "$killed" "$whole"

exit "$failures"
