# Sourced by the packaging tests: write_sample_directory DIR fills DIR with
# a printer.cfg for the Disk File layout, one column, and an emplist.dat of
# one record (last name Smith, first name Ann, extension 1234).
write_sample_directory() {
    printf ' 0  0  1  1 50  0  1  0  6  0  0  ' > "$1/printer.cfg"
    {
        printf 'Smith'; head -c 11 /dev/zero
        printf 'Ann'; head -c 13 /dev/zero
        printf '1234'; head -c 6 /dev/zero
        head -c 176 /dev/zero
        printf '  '; head -c 1 /dev/zero
    } > "$1/emplist.dat"
    [ "$(wc -c < "$1/emplist.dat")" -eq 221 ] || fail "test record is not 221 bytes"
}

# check_helpers BINDIR HELPERDIR DIR: the programs in BINDIR need none of
# cairo, pango and libldap, and their helpers in HELPERDIR, which do,
# write the PDF (scrivo --pdf, ringwell --export pdf) and the LDIF of the
# sample directory in DIR.
check_helpers() {
    for program in ringwell scrivo; do
        needed=$(readelf -d "$1/$program" | grep NEEDED) || fail "readelf on $program"
        if printf '%s\n' "$needed" | grep -Eq 'lib(cairo|pango|ldap|lber)'; then
            fail "$program needs one of cairo, pango and libldap: $needed"
        fi
    done
    for helper in scrivo-pdf ringwell-pdf ringwell-ldap; do
        [ -x "$2/$helper" ] || fail "helper $helper not installed in $2"
    done
    (cd "$3" && "$1/scrivo" --pdf scrivo.pdf ALL) || fail "scrivo --pdf failed"
    (cd "$3" && "$1/ringwell" --export pdf --output ringwell.pdf) || fail "ringwell --export pdf failed"
    for pdf in scrivo.pdf ringwell.pdf; do
        [ "$(head -c 5 "$3/$pdf")" = "%PDF-" ] || fail "$pdf is no PDF"
    done
    ldif=$(cd "$3" && "$1/ringwell" --export ldif --base ou=people,dc=example,dc=com) ||
        fail "ringwell --export ldif failed"
    printf '%s\n' "$ldif" | grep -q '^sn: Smith$' || fail "the LDIF lacks the entry: $ldif"
}
