// The manager's writers on an employee file that ends in a torn record (a
// writer killed part way): the piece is cut off, kept in "emplist.cut" and
// said; a file that is no employee file is refused and said.
#include <string>

#include "tests/support/manager_fixture.h"

namespace {

// Two complete records, the second marked with '*' in its last argument, so delete_marked has
// exactly one record to remove: Adams stays and Brown goes.
const std::string whole =
    record_bytes(employee("Adams", "Ann", "100")) + record_bytes(employee("Brown", "Bob", "200", "", ' ', '*'));
// The first 90 bytes of a record. The writers must find it after the two complete records and must
// not count it as a third.
const std::string torn = record_bytes(employee("Dunn", "Di", "4")).substr(0, 90);

class TornTail : public manager_test {};

TEST_F(TornTail, AddEmployeeCutsTheTornRecordKeepsItAndSaysSo) {
    write_file_bytes("emplist.dat", whole + torn);
    // The final x answers the message, so the check that no key is pending also proves that a
    // message waited for one.
    script.text("cy").key(ENTER).text("cole").key(ESC).key('x');
    add_employees();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(shows_message(script.waits.back(), "Torn Record Cut Off: Kept In EMPLIST.CUT."));
    const std::string after = file();
    // Cole stands at index 2, directly after the two old records, where the torn piece had begun.
    // A piece left in place would shift the new record off its boundary and spoil the size.
    ASSERT_EQ(after.size(), 3 * SIZE);
    EXPECT_EQ(after.substr(0, 2 * SIZE), whole);
    EXPECT_EQ(field_text(record_at(after, 2).last_name), "Cole");
    EXPECT_EQ(read_file_bytes("emplist.cut"), torn);
}

TEST_F(TornTail, ImportAsciiFileSaysTheTornRecordWasCutOff) {
    write_file_bytes("emplist.dat", whole + torn);
    write_file_bytes("in.txt", "Cy        Cole      3   \n");
    // The widths 10, 10 and 4 fit the line in in.txt: Cy and Cole are each padded to ten
    // characters and 3 to four.
    for (const char* t : {"10", "10", "4", "in.txt"}) script.text(t).key(ENTER);
    script.keys({ENTER, 'x'});
    ascii_import();
    EXPECT_TRUE(shows_message(script.waits.back(), "Torn Record Cut Off: Kept In EMPLIST.CUT."));
    EXPECT_EQ(file().size(), 3 * SIZE);
    EXPECT_EQ(read_file_bytes("emplist.cut"), torn);
}

TEST_F(TornTail, DeleteMarkedKeepsTheTornRecordInsteadOfDroppingIt) {
    write_file_bytes("emplist.dat", whole + torn);
    script.keys({'Y', 'x'});
    delete_marked();
    EXPECT_EQ(file(), whole.substr(0, SIZE));
    EXPECT_EQ(read_file_bytes("emplist.cut"), torn);
    EXPECT_TRUE(shows(script.waits.back(), 5, 8, "|║   Torn Record Cut Off: Kept In EMPLIST.CUT.      ║|"));
}

TEST_F(TornTail, AFileThatIsNoEmployeeFileIsNotWritten) {
    const std::string text = "Notes, not an employee file: " + std::string(400, 'n') + "\n";
    for (void (*function)() : {add_employees, delete_marked}) {
        write_file_bytes("emplist.dat", text);
        // Without this, a second run that showed no message could pass on the one left by the
        // first.
        script.waits.clear();
        if (function == add_employees)
            script.text("cy").key(ENTER).text("cole").key(ESC).key('x');
        else
            script.keys({'Y', 'x'});
        function();
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_TRUE(shows_message(script.waits.back(), "EMPLIST.DAT Is Not Whole Records: Nothing Changed."));
        EXPECT_EQ(file(), text);
        // The refusal comes before any cutting, so no piece is set aside either.
        EXPECT_FALSE(file_exists("emplist.cut"));
    }
}

}  // namespace
