#!/bin/sh
# tools/check_layers.sh on a small tree, one planted include at a time: the
# includes the layering allows pass, each one it forbids is reported with
# its file and line, and the check fails.
#   check_layers_test.sh SOURCE_DIR
set -eu
check="$1/tools/check_layers.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d /tmp/rwlayers-XXXXXX)
trap 'rm -rf "$tmp"' EXIT INT TERM
for f in text/cp437.h common/record.h screen/kit.h printer/state.h \
         exchange/table.h manager/state.h tests/support/test_dir.h; do
    mkdir -p "$tmp/$(dirname "$f")"
    echo "#pragma once" > "$tmp/$f"
done

failures=0
# FILE | INCLUDE LINE | pass or flag
while IFS='|' read -r file include expect; do
    [ -n "$file" ] || continue
    printf '// planted\n%s\n' "$include" > "$tmp/$file"
    status=0
    out=$(sh "$check" "$tmp" 2>&1) || status=$?
    rm "$tmp/$file"
    case $expect in
    pass) [ $status -eq 0 ] && continue ;;
    flag) [ $status -eq 1 ] && echo "$out" | grep -q "^$file:2: includes " && continue ;;
    esac
    echo "FAIL: $file with $include: expected $expect, status $status: $out" >&2
    failures=$((failures + 1))
done <<'CASES'
text/a.cpp|#include "cp437.h"|pass
text/a.cpp|#include "text/cp437.h"|pass
text/a.cpp|#include "common/record.h"|flag
text/a.h|#include "screen/kit.h"|flag
common/a.cpp|#include "common/record.h"|pass
common/a.cpp|#include "record.h"|pass
common/a.cpp|#include "text/cp437.h"|flag
common/a.cpp|#include "tests/support/test_dir.h"|flag
common/a.cpp|#include <vector>|pass
screen/a.cpp|#include "text/cp437.h"|pass
screen/a.cpp|#include "common/record.h"|flag
screen/a.cpp|#include "manager/state.h"|flag
screen/a.cpp|#include "printer/state.h"|flag
screen/a.cpp|#include "exchange/table.h"|flag
screen/a.h|#include <manager/state.h>|flag
screen/a.cpp|#include "../manager/state.h"|flag
screen/a.cpp|  #  include "manager/state.h"|flag
screen/a.cpp|#include "../../outside.h"|flag
printer/a.cpp|#include "common/record.h"|pass
printer/a.cpp|#include "text/cp437.h"|pass
printer/a.cpp|#include "screen/kit.h"|flag
printer/a.cpp|#include "manager/state.h"|flag
exchange/a.cpp|#include "common/record.h"|pass
exchange/a.cpp|#include "text/cp437.h"|pass
exchange/a.cpp|#include "screen/kit.h"|flag
exchange/a.cpp|#include "printer/state.h"|flag
exchange/a.cpp|#include "manager/state.h"|flag
manager/a.cpp|#include "printer/state.h"|pass
manager/a.cpp|#include "exchange/table.h"|pass
manager/a.cpp|#include "screen/kit.h"|pass
manager/a.cpp|#include "common/record.h"|pass
CASES
[ $failures -eq 0 ] || fail "$failures case(s)"
echo "layering check: ok"
