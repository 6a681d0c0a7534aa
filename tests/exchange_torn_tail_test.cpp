// --import on an employee file that ends in a torn record, and on one that
// is no employee file: the torn piece is cut off, kept and said; the other
// file is refused and left as it was.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/shell_command.h"

namespace {

constexpr std::size_t SIZE = employee_record_size;
const std::string csv = "Last Name,First Name,Extension\nCole,Cy,3\n";

TEST(ImportTornTail, TheTornRecordIsCutOffKeptAndSaid) {
    temp_work_dir dir;
    const std::string whole = record_bytes(entry("Adams", "Ann", "100"));
    const std::string torn = record_bytes(entry("Dunn", "Di", "4")).substr(0, 150);
    write_file_bytes("emplist.dat", whole + torn);
    write_file_bytes("staff.csv", csv);
    const shell_result r = run_shell({"--import", "staff.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "ringwell: emplist.dat: the 150 bytes of a torn record cut off the end, kept in emplist.cut\n");
    const std::string after = read_file_bytes("emplist.dat");
    ASSERT_EQ(after.size(), 2 * SIZE);
    EXPECT_EQ(after.substr(0, SIZE), whole);
    EXPECT_EQ(read_file_bytes("emplist.cut"), torn);
}

TEST(ImportTornTail, AFileThatIsNoEmployeeFileIsRefused) {
    temp_work_dir dir;
    const std::string text = "Notes, not an employee file: " + std::string(400, 'n') + "\n";
    write_file_bytes("emplist.dat", text);
    write_file_bytes("staff.csv", csv);
    const shell_result r = run_shell({"--import", "staff.csv"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("emplist.dat: not a whole number of employee records; nothing changed"), std::string::npos)
        << r.err;
    EXPECT_EQ(read_file_bytes("emplist.dat"), text);
    EXPECT_FALSE(file_exists("emplist.cut"));
}

}  // namespace
