// Accented names as people type them: UTF-8 from the terminal, read by the
// terminal's key decoder, stored in "emplist.dat" as code page 437 bytes
// and shown as typed, in the entry form, the name prompt, Highlight Dept.
// and Print Group; characters the code page lacks ring the bell and store
// nothing; names compare exactly, with case folded on a to z only.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/manager_fixture.h"

namespace {

employee_record named(const std::string& first, const std::string& last, const std::string& dept, char seed) {
    return patterned_record(seed,
                            {.first = first, .last = last, .ext = "100", .dept = dept, .highlight = ' ', .mark = 0});
}

using AccentedNames = manager_test;

TEST_F(AccentedNames, AddEmployeeStoresTheCodePageBytesAndShowsThemAsTyped) {
    // First and last name, extension, highlight, department, other
    // information; accepted; then the next, empty form left with Escape.
    script.bytes("jos\u00E9\rm\u00FCller\r4321\r\rVENT\u00C9\r\r\r").bytes("\e");
    add_employees();

    ASSERT_EQ(file().size(), SIZE);
    const employee_record r = record_at(file(), 0);
    // Only a to z are upper-cased: the first letters here.
    EXPECT_EQ(field_text(r.first_name), "Jos\x82");
    EXPECT_EQ(field_text(r.last_name), "M\x81ller");
    EXPECT_EQ(field_text(r.dept_code), "VENT\x90");
    // The DIRECTORY ENTRY form's name fields as typed.
    EXPECT_NE(wait_showing(8, 25, R"(
        |First Name   josé___________|
        |Last Name    müller_________|
    )"),
              nullptr);
    EXPECT_EQ(script.bells, 0);
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(AccentedNames, ACharacterOutsideTheCodePageRingsTheBellAndStoresNothing) {
    // The euro sign and an emoji in the first name, the oe ligature in the
    // last; each rings once and leaves the field as it was.
    script.bytes("Ren\u20ACe\U0001F600\rC\u0153ur\r\r\r\r\r\r").bytes("\e");
    add_employees();

    const employee_record r = record_at(file(), 0);
    EXPECT_EQ(field_text(r.first_name), "Rene");
    EXPECT_EQ(field_text(r.last_name), "Cur");
    EXPECT_EQ(script.bells, 3);
    EXPECT_NE(wait_showing(8, 25, "|First Name   Ren____________|"), nullptr);  // before the bell, and after it
}

TEST_F(AccentedNames, EditFindsTheAccentedNameShowsItAndWritesTheRecordBackUnchanged) {
    employee_record before = named("Jos\x82", "M\x81ller", "VENT\x90", 'a');
    set_field(before.home_address,
              "Stra\xE1"
              "e 5");
    set_field(before.city, "Z\x81rich");
    const std::string others = record_bytes(named("Jose", "Muller", "X", 'b'));
    write_file_bytes("emplist.dat", record_bytes(before) + others);

    // The name prompt typed in lower case; the form accepted as it stands;
    // the changes saved.
    script.bytes("jos\u00E9\rm\u00FCller\r\r");
    script.bytes("\r\r\r\r\r\r\r").bytes("y");
    run_edit();

    EXPECT_EQ(file(), record_bytes(before) + others);
    EXPECT_NE(wait_showing(8, 25, R"(
        |First Name   José___________|
        |Last Name    Müller_________|
    )"),
              nullptr);
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(AccentedNames, NamesCompareExactlyBeyondAToZ) {
    const std::string stored = record_bytes(named("Jos\x82", "M\x81ller", "X", 'a'));
    write_file_bytes("emplist.dat", stored);
    // É is not é: the name is not found, and the record is left alone.
    script.bytes("JOS\u00C9\rM\u00DCLLER\r\r").key('x');
    run_mark();

    EXPECT_EQ(file(), stored);
    bool not_found = false;
    for (const wn_frame& f : script.waits) not_found = not_found || frame_has(f, "JOS\x90 M\x9ALLER DOES NOT EXIST");
    EXPECT_TRUE(not_found);
}

TEST_F(AccentedNames, HighlightDeptTakesTheAccentedCodeExactly) {
    const std::vector<employee_record> before = {named("A", "A", "VENT\x90", 'a'), named("B", "B", "VENTE", 'b'),
                                                 named("C", "C", "vent\x82", 'c')};
    write_file_bytes("emplist.dat", bytes_of(before));
    script.bytes("VENT\u00C9\r");
    highlight_dept();

    std::vector<employee_record> expected = before;
    expected[0].highlight_flag = '*';
    EXPECT_EQ(file(), bytes_of(expected));
}

// The import file's name is typed in code page 437 like any text, and
// opened by its UTF-8 name.
TEST_F(AccentedNames, ImportOpensAFileWhoseNameHasAccents) {
    write_file_bytes("M\u00FCller \u00E9quipe.txt", "Ann  Lee  12\n");
    script.bytes("5\r5\r2\rM\u00FCller \u00E9quipe.txt\r\r");
    ascii_import();

    const employee_record r = record_at(file(), 0);
    EXPECT_EQ(field_text(r.first_name), "Ann");
    EXPECT_EQ(field_text(r.phone_ext), "12");
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(AccentedNames, PrintGroupHandsTheAccentedCodeToThePrinterProgram) {
    const std::string program = dir.path() + "/printer";
    write_file_bytes(program, "#!/bin/sh\nprintf '%s' \"$1\" > argument\n");
    chmod(program.c_str(), 0755);
    mgr.printer_program = program;
    script.bytes("Z\u00DCR\r");
    print_group();

    EXPECT_EQ(read_file_bytes("argument"), "Z\x9AR");
}

}  // namespace
