// A file that is not a whole number of records: the torn record a killed
// writer left after whole employee records is cut off before the next
// write and its bytes kept beside the file; any other file is not an
// employee file and is never shortened or written to.
#include <gtest/gtest.h>

#include <string>

#include "common/employee_file.h"
#include "tests/support/record_bytes.h"
#include "tests/support/test_dir.h"

namespace {

constexpr std::size_t SIZE = employee_record_size;

const std::string whole = record_bytes(employee("Adams", "Ann", "100")) + record_bytes(employee("Baker", "Bo", "2"));
const employee_record added = employee("Cole", "Cy", "3");

bool append(const employee_record& rec, std::size_t* cut) {
    return !append_employee_record("emplist.dat", rec, no_lock_wait, cut);
}

TEST(TornTail, ATornRecordIsCutOffKeptAndSaid) {
    temp_work_dir dir;
    // Killed part way through a record: its first 100 bytes, and then 7.
    for (const std::size_t torn : {std::size_t{100}, std::size_t{7}}) {
        SCOPED_TRACE(torn);
        const std::string tail = record_bytes(employee("Dunn", "Di", "4")).substr(0, torn);
        write_file_bytes("emplist.dat", whole + tail);
        std::size_t cut = 0;
        ASSERT_TRUE(append(added, &cut));
        EXPECT_EQ(cut, torn);
        EXPECT_EQ(read_file_bytes("emplist.dat"), whole + record_bytes(added));
        EXPECT_EQ(read_file_bytes("emplist.cut").substr(read_file_bytes("emplist.cut").size() - torn), tail);
    }
    // The cut file gathers what each repair cut, in turn.
    EXPECT_EQ(read_file_bytes("emplist.cut").size(), 107u);
    // A file of whole records is left alone.
    std::size_t cut = 99;
    ASSERT_TRUE(append(added, &cut));
    EXPECT_EQ(cut, 0u);
    EXPECT_EQ(read_file_bytes("emplist.cut").size(), 107u);
}

TEST(TornTail, AFileThatIsNoEmployeeFileIsNeverShortened) {
    temp_work_dir dir;
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text", "Alice's notes, not an employee file: " + std::string(300, 'n') + "\n"},
        // Whole records whose last name runs past its slot, then a piece.
        {"a record without its NUL", std::string(SIZE, 'x') + record_bytes(added).substr(0, 50)},
        // Whole records, then a piece whose first name has no end.
        {"a piece that is no record", whole + std::string(40, 'y')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file_bytes("emplist.dat", c.bytes);
        const failure r = append_employee_record("emplist.dat", added, no_lock_wait);
        EXPECT_EQ(r, failed::write);
        EXPECT_EQ(r.reason, not_whole_records_reason);
        EXPECT_EQ(read_file_bytes("emplist.dat"), c.bytes);
        EXPECT_FALSE(file_exists("emplist.cut"));
    }
}

}  // namespace
