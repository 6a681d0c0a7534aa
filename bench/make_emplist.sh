# Sourced by the benchmark and drill scripts: sets make_emplist to the data
# generator, the build's own (BIN_DIR/make_emplist) where there is one, else
# one compiled into WORK from bench/make_emplist.cpp.
#
#   . bench/make_emplist.sh BIN_DIR WORK
find_make_emplist() {
    if [ -x "$1/make_emplist" ]; then
        make_emplist="$1/make_emplist"
    else
        "${CXX:-c++}" -std=c++20 -O2 -o "$2/make_emplist" "$(dirname "${BASH_SOURCE[0]}")/make_emplist.cpp"
        make_emplist="$2/make_emplist"
    fi
}
find_make_emplist "$@"
