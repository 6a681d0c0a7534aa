#!/bin/sh
# Installs the build into a temporary prefix and checks what a user gets:
# both programs side by side, both manual pages rendering cleanly, the
# installed printer writing a directory file, the PDF and the LDIF made by
# the installed helpers, and the installed manager
# showing its main menu in a real terminal.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
tmp=$(mktemp -d /tmp/rwinst-XXXXXX)
sock="$tmp/tmux.sock"
cleanup() {
    tmux -S "$sock" kill-server 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$source/tests/packaging/sample_directory.sh"

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null

bindir="$tmp/prefix/bin"
mandir="$tmp/prefix/share/man/man1"
[ -x "$bindir/ringwell" ] || fail "ringwell not installed in bin"
[ -x "$bindir/scrivo" ] || fail "scrivo not installed beside ringwell"
[ -f "$mandir/ringwell.1" ] || fail "ringwell(1) not installed"
[ -f "$mandir/scrivo.1" ] || fail "scrivo(1) not installed"
[ -f "$tmp/prefix/share/doc/ringwell/README.md" ] || fail "README not installed"
# The documents the README links to, where its links lead.
cmp -s "$tmp/prefix/share/doc/ringwell/HACKING.md" "$source/HACKING.md" || fail "HACKING.md not installed"
cmp -s "$tmp/prefix/share/doc/ringwell/bench/README.md" "$source/bench/README.md" ||
    fail "bench/README.md not installed"
cmp -s "$tmp/prefix/share/doc/ringwell/LICENSE" "$source/LICENSE" || fail "LICENSE not installed"

for page in ringwell scrivo; do
    out=$(groff -ww -man -z "$mandir/$page.1" 2>&1) || fail "groff failed on $page.1"
    [ -z "$out" ] || fail "groff warnings on $page.1: $out"
    man -l "$mandir/$page.1" >/dev/null 2>"$tmp/man.err" || fail "man -l failed on $page.1"
done

# The installed printer, Disk File layout, one column.
work="$tmp/work"
mkdir -p "$work"
write_sample_directory "$work"
(cd "$work" && "$bindir/scrivo" ALL >/dev/null) || fail "installed scrivo failed"
[ -s "$work/directry.prn" ] || fail "installed scrivo wrote no directry.prn"
grep -q Smith "$work/directry.prn" || fail "directry.prn lacks the entry"
# The helpers, where the programs find them from their own directory.
check_helpers "$bindir" "$tmp/prefix/libexec/ringwell" "$work"

# The installed manager in tmux: with an argument it goes straight to the
# main menu.
conf="$tmp/tmux.conf"
printf 'set -g default-terminal tmux-256color\nset -sg escape-time 0\nset -g remain-on-exit on\nset -g status off\n' > "$conf"
tmux -S "$sock" -f "$conf" new-session -d -s inst -x 80 -y 25 \
    "cd '$work' && env LANG=C.UTF-8 LC_ALL=C.UTF-8 '$bindir/ringwell' x"
seen=no
i=0
while [ $i -lt 200 ]; do
    if tmux -S "$sock" capture-pane -p -N -t inst 2>/dev/null | grep -q "Add Employee"; then
        seen=yes
        break
    fi
    i=$((i + 1))
    sleep 0.05
done
[ "$seen" = yes ] || fail "installed ringwell did not show its main menu"
tmux -S "$sock" send-keys -t inst q
echo "install layout, manual pages, scrivo and ringwell: ok"
