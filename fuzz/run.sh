#!/bin/sh
# Runs the fuzzers side by side, each for a bounded time, and fails when any
# of them finds a crash, a sanitizer report, a leak, an input that runs too
# long or too large, printing the reproducer's bytes in hex.
#
#   fuzz/run.sh FUZZER_DIR SECONDS [NAME...]
#
# FUZZER_DIR holds the built fuzz_NAME executables (build/fuzz/fuzz); NAME is
# a directory of fuzz/ with a target.cpp (every one when none is given).
# Each fuzzer starts from its seeds (fuzz/NAME/seeds, never written to) and
# its dictionary (fuzz/NAME/dict) where it has one; fuzz/NAME/max_len, where
# it exists, bounds the size of its inputs. The inputs that fail are kept in
# FUZZER_DIR/artifacts/NAME/: copy one to tests/regress/NAME/ to make it a
# regression case of the ordinary test suite.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 2 ] || { echo "usage: fuzz/run.sh FUZZER_DIR SECONDS [NAME...]" >&2; exit 2; }
bin=$(cd "$1" && pwd)
seconds=$2
shift 2
if [ $# -gt 0 ]; then
    names="$*"
else
    names=$(for t in "$here"/*/target.cpp; do basename "$(dirname "$t")"; done)
fi

# One input that runs longer than this is a hang.
input_timeout=10
# The memory one fuzzer may use, in MiB.
rss_limit=2048
# Time a fuzzer gets beyond its own limit to finish before it is stopped.
grace=60
# Bytes of a reproducer printed in hex; a longer one is cut there.
hex_limit=65536
# Lines of a failing fuzzer's log shown from the first line that says what
# broke (a broken rule, a sanitizer's report), and from its end.
report_lines=20
tail_lines=30

work=$(mktemp -d)
scratch=""
pids=""
trap 'rm -rf "$work" ${scratch:+"$scratch"}' EXIT
# Interrupted, it stops the fuzzers and itself (the cleaning above runs on
# the way out); timeout hands the signal on to its fuzzer.
trap 'kill $pids 2>/dev/null; exit 130' INT
trap 'kill $pids 2>/dev/null; exit 143' TERM

# The private directories the targets make for each input go to memory
# where the system has it: file creation and removal on a disk took half of
# the time of the fuzzers that write files. All six side by side, one run
# each way, inputs a second on an ext4 disk and on tmpfs: csv 600 and
# 1,700, report 450 and 1,700, import 400 and 850, record 150 and 280.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch=$(mktemp -d /dev/shm/ringwell-fuzz-XXXXXX)
    export TMPDIR="$scratch"
fi

run_one() {
    name=$1
    artifacts="$bin/artifacts/$name"
    rm -rf "$artifacts"
    mkdir -p "$artifacts" "$work/$name/corpus"
    set -- -max_total_time="$seconds" -timeout="$input_timeout" -rss_limit_mb="$rss_limit" \
        -print_final_stats=1 -artifact_prefix="$artifacts/"
    [ -f "$here/$name/dict" ] && set -- "$@" -dict="$here/$name/dict"
    [ -f "$here/$name/max_len" ] && set -- "$@" -max_len="$(cat "$here/$name/max_len")"
    # New inputs go to the first corpus directory, a private one; the
    # seeds are only read. Run in the background, this shell becomes the
    # timeout process, so that its id is the one to stop.
    exec timeout -k 10 $((seconds + grace)) "$bin/fuzz_$name" "$@" "$work/$name/corpus" "$here/$name/seeds" \
        >"$work/$name/log" 2>&1
}

# Whether the fuzzer kept a failing input.
has_artifacts() {
    for artifact in "$bin/artifacts/$1"/*; do
        [ -f "$artifact" ] && return 0
    done
    return 1
}

hex() {
    if command -v xxd >/dev/null 2>&1; then
        head -c "$hex_limit" "$1" | xxd
    else
        head -c "$hex_limit" "$1" | od -Ax -tx1z -v
    fi
}

for name in $names; do
    [ -x "$bin/fuzz_$name" ] || { echo "fuzz: no fuzzer fuzz_$name in $bin" >&2; exit 2; }
done

echo "Fuzzing for $seconds s each: $(echo $names)"
for name in $names; do
    run_one "$name" &
    pids="$pids $!"
done
set -- $pids
for name in $names; do
    if wait "$1"; then echo 0; else echo $?; fi >"$work/$name.status"
    shift
done
pids=""

failed=0
for name in $names; do
    status=$(cat "$work/$name.status")
    stats=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$name/log" | tail -n 1 || true)
    if [ "$status" = 0 ] && ! has_artifacts "$name"; then
        echo "fuzz_$name: clean. ${stats:-(no final statistics)}"
        continue
    fi
    failed=1
    echo
    echo "fuzz_$name: FAILED (exit status $status)"
    if [ "$status" = 124 ] || [ "$status" = 137 ]; then
        echo "fuzz_$name did not end within $((seconds + grace)) s"
    fi
    # What broke, from its first line: the sanitizer's or the rule's own
    # words and the top of the stack, which a long trace would push out of
    # the end of the log.
    first=$(grep -n -m 1 -E '==ringwell-fuzz==|ERROR: |runtime error:' "$work/$name/log" | cut -d: -f1 || true)
    if [ -n "$first" ]; then
        echo "--- what broke:"
        sed -n "${first},$((first + report_lines - 1))p" "$work/$name/log"
    fi
    echo "--- the end of its log:"
    tail -n "$tail_lines" "$work/$name/log"
    for artifact in "$bin/artifacts/$name"/*; do
        [ -f "$artifact" ] || continue
        echo "--- reproducer $artifact ($(wc -c <"$artifact") bytes):"
        hex "$artifact"
    done
    echo "--- run it again: $bin/fuzz_$name ARTIFACT; keep it: copy it to tests/regress/$name/"
done
exit "$failed"
