#!/bin/sh
# ./dev as an ordinary user: with every package installed it builds and never
# calls sudo; with one missing it installs through sudo only where sudo lets
# the user in without a password, and otherwise names the package and the
# apt-get line to run as root and stops with status 1.
#
# dpkg-query, sudo and cmake are stand-ins on a PATH that holds only them
# and the few tools ./dev uses, so no package is installed and nothing is
# built. Run as root, the script runs ./dev as the user nobody.
#   dev_setup_test.sh SOURCE_DIR
set -eu
source=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d /tmp/rwdev-XXXXXX)
trap 'rm -rf "$tmp"' EXIT INT TERM
chmod 755 "$tmp"
mkdir "$tmp/tree" "$tmp/bin" "$tmp/log"
chmod 777 "$tmp/log"
cp "$source/dev" "$tmp/tree/dev"
for tool in dirname nproc grep id; do
    ln -s "$(command -v "$tool")" "$tmp/bin/$tool"
done

# dpkg-query: every package is installed but those named in $tmp/missing.
cat > "$tmp/bin/dpkg-query" <<STUB
#!/bin/sh
read -r missing < "$tmp/missing" || true
for p in \$missing; do
    [ "\$p" = "\$3" ] && { echo "dpkg-query: no packages found matching \$3" >&2; exit 1; }
done
printf 'install ok installed'
STUB
# cmake: notes each call.
cat > "$tmp/bin/cmake" <<STUB
#!/bin/sh
echo "\$*" >> "$tmp/log/cmake"
STUB
# sudo: notes each call; lets the user in only where $tmp/sudo-allows exists.
cat > "$tmp/bin/sudo.stub" <<STUB
#!/bin/sh
echo "\$*" >> "$tmp/log/sudo"
[ -e "$tmp/sudo-allows" ]
STUB
chmod 755 "$tmp"/bin/*

as_user() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
    else
        "$@"
    fi
}

# run_case NAME MISSING SUDO(none|refuses|allows) STATUS CMAKE(yes|no)
run_case() {
    name=$1
    echo "$2" > "$tmp/missing"
    rm -f "$tmp/bin/sudo" "$tmp/sudo-allows" "$tmp/log/sudo" "$tmp/log/cmake"
    case $3 in
    refuses) ln -s sudo.stub "$tmp/bin/sudo" ;;
    allows) ln -s sudo.stub "$tmp/bin/sudo"; touch "$tmp/sudo-allows" ;;
    esac
    status=0
    as_user env -i PATH="$tmp/bin" HOME="$tmp" /bin/sh "$tmp/tree/dev" build \
        > "$tmp/out" 2>&1 || status=$?
    [ "$status" -eq "$4" ] || fail "$name: status $status, not $4; output: $(cat "$tmp/out")"
    if [ "$5" = yes ]; then
        grep -q -- "--build" "$tmp/log/cmake" 2>/dev/null || fail "$name: did not build"
    else
        [ ! -e "$tmp/log/cmake" ] || fail "$name: built although a package is missing"
    fi
}

run_case "all installed, no sudo" "" none 0 yes
run_case "all installed, sudo present" "" allows 0 yes
[ ! -e "$tmp/log/sudo" ] || fail "all installed: sudo was called: $(cat "$tmp/log/sudo")"

for sudo in none refuses; do
    run_case "tmux missing, sudo $sudo" "tmux" $sudo 1 no
    grep -q "missing: tmux$" "$tmp/out" || fail "sudo $sudo: the missing package is not named: $(cat "$tmp/out")"
    grep -qx "    apt-get install --no-install-recommends tmux" "$tmp/out" ||
        fail "sudo $sudo: no apt-get line: $(cat "$tmp/out")"
done
[ "$(cat "$tmp/log/sudo")" = "-n true" ] || fail "sudo refuses: called as $(cat "$tmp/log/sudo")"

run_case "tmux and file missing, sudo allows" "tmux file" allows 0 yes
grep -q "apt-get install -y -q --no-install-recommends tmux file$" "$tmp/log/sudo" ||
    fail "sudo allows: no installation through sudo: $(cat "$tmp/log/sudo")"
echo "./dev as an ordinary user: ok"
