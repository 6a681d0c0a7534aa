#!/bin/sh
# The layering rule: each folder includes only from itself and the layers
# beneath it. Lists every include of ours that breaks it and ends with
# status 1 if there is one.
#   check_layers.sh [SOURCE_DIR]
#
#   text/      itself only (the bottom layer)
#   common/    itself only
#   screen/    text/
#   printer/   common/, text/
#   exchange/  common/, text/
#   manager/   all of them
# An include is ours when its path, taken from the including file's folder
# (quoted includes, as the compiler does) or else from the source root,
# lies in a folder of the source root.
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"

layers="text common screen printer exchange manager"
rules="text:text common:common screen:screen,text printer:printer,common,text
       exchange:exchange,common,text manager:manager,exchange,printer,screen,common,text"

files=$(for layer in $layers; do
            [ -d "$layer" ] && find "$layer" -type f \( -name '*.h' -o -name '*.hpp' \
                -o -name '*.cpp' -o -name '*.cc' -o -name '*.inc' \) -print
        done | sort)
[ -n "$files" ] || { echo "check_layers: no sources under $(pwd)" >&2; exit 1; }
ours=$(for d in */; do printf '%s ' "${d%/}"; done)

# shellcheck disable=SC2086
awk -v rules="$rules" -v ours="$ours" '
function normal(path,    n, part, i, out, depth, stack) {
    n = split(path, part, "/")
    depth = 0
    for (i = 1; i <= n; i++) {
        if (part[i] == "" || part[i] == ".") continue
        if (part[i] == "..") { if (depth > 0) depth--; else return ""; continue }
        stack[++depth] = part[i]
    }
    out = ""
    for (i = 1; i <= depth; i++) out = out (i > 1 ? "/" : "") stack[i]
    return out
}
function exists(path,    line, r) {
    r = (getline line < path)
    if (r >= 0) close(path)
    return r >= 0
}
BEGIN {
    n = split(rules, rule, /[ \t\n]+/)
    for (i = 1; i <= n; i++) {
        if (rule[i] == "") continue
        split(rule[i], kv, ":")
        may[kv[1]] = kv[2]
        gsub(/,/, "/, ", may[kv[1]])
        m = split(kv[2], allowed_list, ",")
        for (j = 1; j <= m; j++) allowed[kv[1], allowed_list[j]] = 1
    }
    n = split(ours, dir, " ")
    for (i = 1; i <= n; i++) is_ours[dir[i]] = 1
    bad = 0
}
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
    line = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
    quoted = substr(line, 1, 1) == "\""
    path = substr(line, 2)
    sub(/[">].*$/, "", path)
    from = FILENAME
    sub(/\/[^\/]*$/, "", from)
    layer = FILENAME
    sub(/\/.*$/, "", layer)
    target = ""
    if (quoted && exists(from "/" path)) target = normal(from "/" path)
    else target = normal(path)
    if (target == "") {
        printf "%s:%d: includes %s, which leaves the source tree\n", FILENAME, FNR, path
        bad = 1
        next
    }
    to = target
    sub(/\/.*$/, "", to)
    if (to == target || !(to in is_ours)) next
    if (!((layer, to) in allowed)) {
        printf "%s:%d: includes %s: %s/ may include only from %s/\n", FILENAME, FNR, target, layer, may[layer]
        bad = 1
    }
}
END { exit bad }
' $files
