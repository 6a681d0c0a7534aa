# Sourced by the benchmarks that take BIN_DIR [RUNS] [COUNT...]; also sets
# the shell options they run under.
#
#   bench_arguments DEFAULT_RUNS "$@"
#
# sets bin_dir (the full path of BIN_DIR), runs (DEFAULT_RUNS unless given)
# and the array counts (the array default_counts where the caller sets one,
# else 32,767 and 1,000,000 records, unless given; counts given as one word,
# "10000 100000", are split), or shows the usage and exits with status 2.
set -euo pipefail
export LC_ALL=C  # also keeps the decimal point of EPOCHREALTIME a dot

bench_arguments() {
    local default_runs=$1
    shift
    if [ $# -lt 1 ]; then
        echo "usage: $0 BIN_DIR [RUNS] [COUNT...]" >&2
        exit 2
    fi
    bin_dir=$(cd "$1" && pwd)
    runs=${2:-$default_runs}
    shift $(($# >= 2 ? 2 : 1))
    # shellcheck disable=SC2206
    counts=($*)
    if [ ${#counts[@]} -eq 0 ]; then
        if [ -n "${default_counts+set}" ]; then counts=("${default_counts[@]}"); else counts=(32767 1000000); fi
    fi
}
