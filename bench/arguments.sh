# Sourced by the benchmarks that take BIN_DIR [RUNS] [COUNT...]; also sets
# the shell options they run under.
#
#   bench_arguments DEFAULT_RUNS "$@"
#
# sets bin_dir (the full path of BIN_DIR), runs (DEFAULT_RUNS unless given)
# and the array counts (32,767 and 1,000,000 records unless given), or
# shows the usage and exits with status 2.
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
    counts=("$@")
    [ ${#counts[@]} -gt 0 ] || counts=(32767 1000000)
}
