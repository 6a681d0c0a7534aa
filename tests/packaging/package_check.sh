#!/bin/sh
# Builds the Debian package from a release build, checks what it holds and
# declares, and installs and removes it. Needs root (dpkg -i).
#   package_check.sh SOURCE_DIR BUILD_DIR
set -eu
source=$1
build=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DRINGWELL_TESTS=OFF \
      -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j "$(nproc)" --target ringwell scrivo
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/ringwell_*.deb | head -n 1)
[ -f "$deb" ] || fail "no package built"

info=$(dpkg-deb --info "$deb")
contents=$(dpkg-deb --contents "$deb")
echo "$info"
echo "$contents"
echo "$info" | grep -q "^ Package: ringwell" || fail "package name"
echo "$info" | grep -q "^ Version: " || fail "version"
echo "$info" | grep -q "^ Maintainer: " || fail "maintainer"
echo "$info" | grep -q "^ Depends: .*libncursesw6" || fail "ncursesw dependency not derived"
echo "$info" | grep -q "^ Depends: .*libc6" || fail "libc dependency not derived"
echo "$info" | grep -q "^ Recommends: cups-client" || fail "spooler client not recommended"
for f in ./usr/bin/ringwell ./usr/bin/scrivo ./usr/share/man/man1/ringwell.1 \
         ./usr/share/man/man1/scrivo.1 ./usr/share/doc/ringwell/README.md; do
    echo "$contents" | grep -q " $f\$" || fail "package lacks $f"
done

dpkg -i "$deb" >/dev/null || fail "dpkg -i"
[ -x /usr/bin/ringwell ] && [ -x /usr/bin/scrivo ] || fail "programs not installed"
dpkg -s ringwell >/dev/null 2>&1 || fail "package not registered"
dpkg -r ringwell >/dev/null || fail "dpkg -r"
[ ! -e /usr/bin/ringwell ] && [ ! -e /usr/bin/scrivo ] || fail "programs left after removal"
echo "package: ok"
