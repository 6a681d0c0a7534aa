#!/bin/sh
# Checks the Debian package that `./dev package` built: what it holds and
# declares, then installs it, runs both programs from it and removes it.
# Needs root (dpkg -i) and a machine where ringwell is not installed.
#   package_check.sh SOURCE_DIR DEB
set -eu
source=$1
deb=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$source/tests/packaging/sample_directory.sh"
[ -f "$deb" ] || fail "no package at $deb"
if dpkg-query -W -f='${Status}' ringwell 2>/dev/null | grep -q "install ok installed"; then
    fail "ringwell is installed on this machine already; the check would replace it"
fi
tmp=$(mktemp -d /tmp/rwdeb-XXXXXX)
trap 'rm -rf "$tmp"' EXIT INT TERM

info=$(dpkg-deb --info "$deb")
contents=$(dpkg-deb --contents "$deb")
echo "$info"
echo "$contents"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = ringwell ] || fail "package name"
version=$(field Version)
upstream=${version%-*}
[ "$upstream" != "$version" ] || fail "version $version has no Debian revision"
field Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' || fail "maintainer line"
field Section | grep -q . || fail "section"
field Priority | grep -q . || fail "priority"
field Depends | grep -q "libncursesw6" || fail "ncursesw dependency not derived"
field Depends | grep -q "libc6" || fail "libc dependency not derived"
field Recommends | grep -q "^cups-client" || fail "spooler client not recommended"
# A synopsis on the first line of Description, a body of at least one line.
[ "$(field Description | head -n 1)" = "staff telephone directory for the terminal" ] ||
    fail "description synopsis"
[ "$(field Description | sed 1d | grep -c .)" -ge 1 ] || fail "description has no body"

doc=./usr/share/doc/ringwell
for f in ./usr/bin/ringwell ./usr/bin/scrivo \
         ./usr/libexec/ringwell/scrivo-pdf ./usr/libexec/ringwell/ringwell-pdf ./usr/libexec/ringwell/ringwell-ldap \
         ./usr/share/man/man1/ringwell.1.gz ./usr/share/man/man1/scrivo.1.gz \
         $doc/README.md $doc/HACKING.md $doc/bench/README.md $doc/copyright $doc/changelog.Debian.gz \
         ./usr/share/lintian/overrides/ringwell; do
    echo "$contents" | grep -q " $f\$" || fail "package lacks $f"
done
echo "$contents" | grep -q '\.1$' && fail "package holds an uncompressed manual page"
echo "$contents" | grep -q "/LICENSE$" && fail "package holds LICENSE beside the copyright file"

# Built with Debian's hardening flags: lintian, pedantic and with its
# informational tags, finds no hardening tag (fortified functions, the
# stack protector, relro, bindnow, PIE) on either program.
hardening=$(lintian -I --pedantic "$deb" 2>/dev/null | grep 'hardening-') || true
[ -z "$hardening" ] || fail "lintian finds the programs built without hardening: $hardening"
programs="./usr/bin/ringwell ./usr/bin/scrivo ./usr/libexec/ringwell/scrivo-pdf
          ./usr/libexec/ringwell/ringwell-pdf ./usr/libexec/ringwell/ringwell-ldap"
# shellcheck disable=SC2086
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$tmp" $programs
for program in $programs; do
    readelf -d "$tmp/$program" | grep -q 'BIND_NOW' || fail "$program is not bound now"
    readelf -lW "$tmp/$program" | grep -q 'GNU_RELRO' || fail "$program has no relro segment"
done

# The copyright file in the machine-readable format, with the licence.
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$tmp" "$doc/copyright" "$doc/changelog.Debian.gz"
copyright="$tmp/$doc/copyright"
[ "$(head -n 1 "$copyright")" = \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "copyright file is not in the machine-readable format 1.0"
grep -q "^Copyright: 2026 The Ringwell developers$" "$copyright" || fail "copyright holder"
grep -q "^ Permission is hereby granted, free of charge" "$copyright" || fail "licence text"
# The changelog's newest entry is this version, with a maintainer and date
# dpkg can read.
gzip -dc "$tmp/$doc/changelog.Debian.gz" > "$tmp/changelog"
[ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)" = "$version" ] ||
    fail "changelog's newest entry is not $version"
dpkg-parsechangelog -l "$tmp/changelog" -S Maintainer | grep -q '<.*@.*>' ||
    fail "changelog maintainer"
dpkg-parsechangelog -l "$tmp/changelog" -S Timestamp | grep -Eq '^[0-9]+$' ||
    fail "changelog date"

dpkg -i "$deb" >/dev/null || fail "dpkg -i"
[ -x /usr/bin/ringwell ] && [ -x /usr/bin/scrivo ] || fail "programs not installed"
dpkg -s ringwell >/dev/null 2>&1 || fail "package not registered"
man -l /usr/share/man/man1/ringwell.1.gz >/dev/null 2>&1 || fail "installed ringwell(1) does not render"

# Both installed programs name the package's version (and its copyright) on standard output,
# without a terminal, and end with status 0.
for program in ringwell scrivo; do
    status=0
    out=$(timeout 10 "/usr/bin/$program" --version </dev/null 2>"$tmp/version.err") || status=$?
    [ $status -eq 0 ] || fail "$program --version ended with status $status: $(cat "$tmp/version.err")"
    first=$(printf '%s\n' "$out" | head -n 1)
    [ "$first" = "$program $upstream" ] || fail "$program --version printed '$first', not '$program $upstream'"
    printf '%s\n' "$out" | grep -q '^Copyright (C) ' || fail "$program --version has no copyright line"
    [ ! -s "$tmp/version.err" ] || fail "$program --version wrote to standard error: $(cat "$tmp/version.err")"
done

# The installed printer writes the directory file.
mkdir "$tmp/office"
write_sample_directory "$tmp/office"
(cd "$tmp/office" && /usr/bin/scrivo ALL >/dev/null) || fail "installed scrivo failed"
grep -q Smith "$tmp/office/directry.prn" || fail "installed scrivo wrote no directry.prn with the entry"
check_helpers /usr/bin /usr/libexec/ringwell "$tmp/office"

dpkg -r ringwell >/dev/null || fail "dpkg -r"
dpkg-query -W -f='${Status}' ringwell 2>/dev/null | grep -q "install ok installed" &&
    fail "package still registered after removal"
for f in $(echo "$contents" | awk '$1 !~ /^d/ { print $NF }'); do
    [ ! -e "/${f#./}" ] || fail "/${f#./} left after removal"
done
[ ! -e /usr/share/doc/ringwell ] || fail "doc directory left after removal"
echo "package: ok"
