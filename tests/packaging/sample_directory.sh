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
