#!/usr/bin/env bash
# Measures publishing to LDAP against Debian's LDAP tools on the same server.
#
#   bench/ldap_bench.sh BIN_DIR [RUNS] [COUNT]
#
# BIN_DIR is the build's bin directory (it holds ringwell); build it as a
# Release build without sanitizers for numbers worth quoting. RUNS (default
# 5) is the number of runs of each command, COUNT (default 32767) the
# number of entries.
#
# A private slapd (mdb, on an ldapi socket in a scratch directory) is
# started; with SYNC=1 its database writes are synced to disk, as a
# server's are, otherwise not (dbnosync), so that the disk does not hide
# the programs. Then, in the same run, taken in turns:
#   - a publish of COUNT entries into an empty base, and ldapadd of the
#     LDIF --export ldif writes for another empty base;
#   - a publish that finds 100 extensions changed (alternately changed and
#     changed back), and ldapmodify of the 100 modifications;
#   - a publish with nothing changed, and ldapsearch of every entry of the
#     base with the attributes the publish reads.
# Each reports the best wall time of RUNS runs, and the ratio to the tool.
# Needs bash 5, slapd, ldap-utils and python3.
set -euo pipefail
export LC_ALL=C  # also keeps the decimal point of EPOCHREALTIME a dot

if [ $# -lt 1 ]; then
    echo "usage: $0 BIN_DIR [RUNS] [COUNT]" >&2
    exit 2
fi
bin_dir=$(cd "$1" && pwd)
runs=${2:-5}
count=${3:-32767}
ringwell="$bin_dir/ringwell"
[ -x "$ringwell" ] || { echo "no ringwell in $bin_dir" >&2; exit 2; }
for tool in /usr/sbin/slapd /usr/bin/ldapadd /usr/bin/ldapsearch /usr/bin/time; do
    [ -x "$tool" ] || { echo "needs $tool (./dev installs it)" >&2; exit 2; }
done
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/ldap-bench-XXXXXX")
slapd_pid=""
stop_server() {
    if [ -n "$slapd_pid" ]; then
        kill "$slapd_pid" 2>/dev/null || true
        wait "$slapd_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap stop_server EXIT
. "$here/make_emplist.sh" "$bin_dir" "$work"
. "$here/measure.sh"

# The server.
mkdir "$work/db"
socket=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$work/ldapi")
uri="ldapi://$socket"
suffix="dc=example,dc=org"
{
    echo "include /etc/ldap/schema/core.schema"
    echo "include /etc/ldap/schema/cosine.schema"
    echo "include /etc/ldap/schema/inetorgperson.schema"
    echo "modulepath /usr/lib/ldap"
    echo "moduleload back_mdb"
    echo "pidfile $work/slapd.pid"
    echo "sizelimit unlimited"
    echo "authz-regexp \"gidNumber=0[+]uidNumber=0,cn=peercred,cn=external,cn=auth\" \"cn=admin,$suffix\""
    echo "database mdb"
    echo "maxsize 4294967296"
    [ "${SYNC:-0}" = 1 ] || echo "dbnosync"
    echo "suffix \"$suffix\""
    echo "rootdn \"cn=admin,$suffix\""
    echo "directory $work/db"
    echo "index objectClass eq"
} > "$work/slapd.conf"
/usr/sbin/slapd -f "$work/slapd.conf" -h "$uri" -d 0 > "$work/slapd.log" 2>&1 &
slapd_pid=$!
export LDAPNOINIT=1
tools=(-Q -Y EXTERNAL -H "$uri")
for ((i = 0; i < 500; i++)); do
    ldapsearch "${tools[@]}" -s base -b "" 1.1 > /dev/null 2>&1 && break
    sleep 0.01
done
base_entries() {  # the suffix, then an organizational unit for each name
    printf 'dn: %s\nobjectClass: dcObject\nobjectClass: organization\no: Example\ndc: example\n\n' "$suffix"
    for ou in "$@"; do printf 'dn: ou=%s,%s\nobjectClass: organizationalUnit\nou: %s\n\n' "$ou" "$suffix" "$ou"; done
}
ous=(steady)
for ((i = 0; i < runs; i++)); do ous+=("publish$i" "ldapadd$i"); done
base_entries "${ous[@]}" | ldapadd "${tools[@]}" > /dev/null

# The directory, and the same with 100 extensions changed.
dir=$work/dir
mkdir -p "$dir"
"$make_emplist" "$count" "$dir"
cd "$dir"
cp emplist.dat before.dat
python3 - "$count" <<'PY'
import sys
count = int(sys.argv[1])
data = bytearray(open("before.dat", "rb").read())
# 100 entries with a name and an extension, spread over the file, get a new
# extension.
named = [i for i in range(count) if (data[i * 221] or data[i * 221 + 16]) and data[i * 221 + 32]]
for k in range(100):
    at = named[k * len(named) // 100] * 221 + 32  # the extension's field
    data[at:at + 10] = b"9%04d\0\0\0\0\0" % k
open("after.dat", "wb").write(data)
PY

publish() { "$ringwell" --publish "$uri" --base "ou=$1,$suffix"; }
elapsed() {  # COMMAND...: the wall time in microseconds
    local t0 t1
    t0=$EPOCHREALTIME
    "$@" > /dev/null
    t1=$EPOCHREALTIME
    echo $(( ${t1/./} - ${t0/./} ))
}
best() { sort -n | head -n 1; }

echo "runs: $runs, $count entries, database writes $([ "${SYNC:-0}" = 1 ] && echo synced || echo "not synced (dbnosync)")"

# Into an empty base, in turns.
: > "$work/first.publish"; : > "$work/first.ldapadd"
for ((i = 0; i < runs; i++)); do
    "$ringwell" --export ldif --base "ou=ldapadd$i,$suffix" > "$work/add$i.ldif"
    if ((i % 2 == 0)); then
        elapsed publish "publish$i" >> "$work/first.publish"
        elapsed ldapadd "${tools[@]}" -f "$work/add$i.ldif" >> "$work/first.ldapadd"
    else
        elapsed ldapadd "${tools[@]}" -f "$work/add$i.ldif" >> "$work/first.ldapadd"
        elapsed publish "publish$i" >> "$work/first.publish"
    fi
done
held=$(ldapsearch "${tools[@]}" -LLL -b "ou=publish0,$suffix" -s one 1.1 | grep -c '^dn:')
[ "$held" -eq "$count" ] || { echo "the publish left $held entries, not $count" >&2; exit 1; }

# 100 changes, in turns: each publish finds the other file's extensions.
publish steady > /dev/null
"$ringwell" --export ldif --base "ou=steady,$suffix" > "$work/before.ldif"
cp after.dat emplist.dat
"$ringwell" --export ldif --base "ou=steady,$suffix" > "$work/after.ldif"
cp before.dat emplist.dat
python3 - "$work/before.ldif" "$work/after.ldif" "$work" <<'PY'
import sys
def phones(path):
    got, dn = {}, None
    for line in open(path, encoding="ascii", errors="replace").read().replace("\n ", "").splitlines():
        if line.startswith("dn: "): dn = line[4:]
        elif line.startswith("telephoneNumber: "): got[dn] = line[17:]
    return got
before, after = phones(sys.argv[1]), phones(sys.argv[2])
changed = [dn for dn in before if after.get(dn) != before[dn]]
for name, to in (("to_after", after), ("to_before", before)):
    with open(f"{sys.argv[3]}/{name}.ldif", "w") as f:
        for dn in changed:
            f.write(f"dn: {dn}\nchangetype: modify\nreplace: telephoneNumber\ntelephoneNumber: {to[dn]}\n-\n\n")
print(len(changed), file=open(f"{sys.argv[3]}/changed", "w"))
PY
[ "$(cat "$work/changed")" -eq 100 ] || { echo "expected 100 changed entries, not $(cat "$work/changed")" >&2; exit 1; }
: > "$work/changes.publish"; : > "$work/changes.ldapmodify"
for ((i = 0; i < runs; i++)); do
    # Publish the changes and back, then ldapmodify the same changes and back.
    cp after.dat emplist.dat
    elapsed publish steady >> "$work/changes.publish"
    cp before.dat emplist.dat
    elapsed publish steady >> "$work/changes.publish"
    elapsed ldapmodify "${tools[@]}" -f "$work/to_after.ldif" >> "$work/changes.ldapmodify"
    elapsed ldapmodify "${tools[@]}" -f "$work/to_before.ldif" >> "$work/changes.ldapmodify"
done
line=$(publish steady)
case $line in *" 0 added, 0 changed, 0 deleted, $count unchanged "*) ;; *) echo "unexpected: $line" >&2; exit 1 ;; esac

# Nothing changed, against a search of the whole base.
{
    measure unchanged "$dir" -- "$ringwell" --publish "$uri" --base "ou=steady,$suffix"
    measure search "$dir" LDAPNOINIT=1 -- ldapsearch "${tools[@]}" -LLL -b "ou=steady,$suffix" -s one \
        "(&(objectClass=inetOrgPerson)(uid=urn:uuid:*))" uid cn sn givenName displayName telephoneNumber \
        departmentNumber ou
} > "$work/steady"

printf '%-44s %12s %10s\n' command "best wall s" "ratio"
awk -v runs="$runs" '
    function bestof(file,    v, b) { b = ""; while ((getline v < file) > 0) if (b == "" || v + 0 < b) b = v + 0; return b / 1e6 }
    BEGIN {
        w = "'"$work"'"
        p = bestof(w "/first.publish"); a = bestof(w "/first.ldapadd")
        printf "%-44s %12.3f %10s\n", "ldapadd, into an empty base", a, "1"
        printf "%-44s %12.3f %10.2f\n", "ringwell --publish, into an empty base", p, p / a
        p = bestof(w "/changes.publish"); a = bestof(w "/changes.ldapmodify")
        printf "%-44s %12.4f %10s\n", "ldapmodify, 100 changes", a, "1"
        printf "%-44s %12.4f %10.2f\n", "ringwell --publish, 100 changes", p, p / a
    }'
awk '{ t[$1] = $2; m[$1] = $3 }
    END {
        printf "%-44s %12.4f %10s   (max RSS %d KiB)\n", "ldapsearch of the whole base", t["search"], "1", m["search"]
        printf "%-44s %12.4f %10.2f   (max RSS %d KiB)\n", "ringwell --publish, nothing changed", t["unchanged"], t["unchanged"] / t["search"], m["unchanged"]
    }' "$work/steady"
