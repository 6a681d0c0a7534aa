# The benchmarks' one timer, sourced by bench/*_bench.sh. It reads the
# caller's $runs (how many timed runs) and $work (a scratch directory).
#
# measure LABEL DIR ENV... -- COMMAND...: runs COMMAND in DIR, with the
# variables ENV (NAME=value) set for it alone, RUNS times for the time and
# once more under /usr/bin/time for the memory; prints
# "LABEL best_seconds max_rss_kib". The clock is bash's own, so no helper
# process is timed with the command.
measure() {
    local label=$1 dir=$2
    shift 2
    local -a vars=()
    while [ "$1" != "--" ]; do vars+=("$1"); shift; done
    shift
    local best="" i t0 t1 us kib
    pushd "$dir" > /dev/null
    for ((i = 0; i < runs; i++)); do
        t0=$EPOCHREALTIME
        env "${vars[@]}" "$@" > /dev/null
        t1=$EPOCHREALTIME
        us=$(( ${t1/./} - ${t0/./} ))
        if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
    done
    env "${vars[@]}" /usr/bin/time -f '%M' -o "$work/rss" "$@" > /dev/null
    kib=$(tail -n 1 "$work/rss")
    popd > /dev/null
    # env itself is timed with every command alike: it replaces itself with
    # the command, so it adds only one exec.
    awk -v l="$label" -v us="$best" -v kib="$kib" 'BEGIN { printf "%s %.6f %d\n", l, us / 1e6, kib }'
}

# measure_in_turns RESULTS LABEL...: runs the caller's `run_labelled LABEL
# [PREFIX]` for every label, RUNS times in turns (so that a change in the
# machine's load falls on all of them alike), and once more for each under
# /usr/bin/time; writes "LABEL best_seconds max_rss_kib" a line to RESULTS.
measure_in_turns() {
    local results=$1 l i t0 t1 us
    shift
    local -A best=()
    for ((i = 0; i < runs; i++)); do
        for l in "$@"; do
            t0=$EPOCHREALTIME
            run_labelled "$l" > /dev/null
            t1=$EPOCHREALTIME
            us=$(( ${t1/./} - ${t0/./} ))
            if [ -z "${best[$l]:-}" ] || [ "$us" -lt "${best[$l]}" ]; then best[$l]=$us; fi
        done
    done
    : > "$results"
    for l in "$@"; do
        run_labelled "$l" "/usr/bin/time -f %M -o $work/rss" > /dev/null
        awk -v l="$l" -v us="${best[$l]}" -v kib="$(tail -n 1 "$work/rss")" \
            'BEGIN { printf "%s %.6f %d\n", l, us / 1e6, kib }' >> "$results"
    done
}
