/*
 * Checks the fixed-size employee record, its text fields, and the functions that append to the
 * employee file, read it and scan it. The file is records laid end to end, which the tests confirm
 * by comparing its bytes with those of records built in memory. Readers and scans load a record
 * into a variable the caller owns and then call back; a scan's callback may edit that variable and
 * says whether it is written back. The later tests put a directory, a FIFO or a device where a
 * file belongs and expect a refusal. Tests that use relative names make a temp_work_dir first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <sys/stat.h>
#include <filesystem>
#include <string>
#include <vector>

#include "common/record.h"
#include "common/settings.h"
#include "tests/support/employee_files.h"
#include "tests/support/record_bytes.h"
#include "tests/support/test_dir.h"

namespace {

TEST(EmployeeRecord, ClearedRecordIsAllZeroBytes) {
    employee_record r;
    // Filled with a non-zero byte first, so any byte the clear skipped would still be 'x' in the
    // comparison.
    std::memset(&r, 'x', sizeof r);
    clear_employee_record(r);
    EXPECT_EQ(record_bytes(r), std::string(221, '\0'));
}

TEST(EmployeeRecord, FieldTextNeverReadsPastTheField) {
    employee_record r;
    // With no NUL to stop at, only the array's own size can end the text: 16 for last_name, 6 for
    // dept_code. The later "1234" comes back alone only because set_field ends it; the bytes there
    // were all 'A'.
    std::memset(&r, 'A', sizeof r);  // no NUL anywhere
    EXPECT_EQ(field_text(r.last_name), std::string(16, 'A'));
    EXPECT_EQ(field_text(r.dept_code), std::string(6, 'A'));
    set_field(r.phone_ext, "1234");
    EXPECT_EQ(field_text(r.phone_ext), "1234");
}

TEST(EmployeeRecord, SetFieldCutsToLeaveRoomForTheNul) {
    employee_record r;
    clear_employee_record(r);
    // 20 letters for a field of 16 bytes: 15 are kept, 'A' to 'o', and byte 15 is the NUL.
    // first_name must stay empty, or the copy ran on into another field.
    set_field(r.last_name, "Abcdefghijklmnopqrst");
    EXPECT_EQ(field_text(r.last_name), "Abcdefghijklmno");
    EXPECT_EQ(r.last_name[15], '\0');
    EXPECT_EQ(r.first_name[0], '\0');
}

TEST(EmployeeFile, AppendCreatesTheFileAndAddsRecordsInOrder) {
    temp_work_dir dir;
    ASSERT_TRUE(append_employee_record("emplist.dat", employee("Smith", "Ann")));
    ASSERT_TRUE(append_employee_record("emplist.dat", employee("Jones", "Bob")));
    EXPECT_EQ(read_file_bytes("emplist.dat"),
              record_bytes(employee("Smith", "Ann")) + record_bytes(employee("Jones", "Bob")));
}

TEST(EmployeeFile, TrailingPieceShorterThanARecordIsNeverRead) {
    temp_work_dir dir;
    // 220 bytes is one short of a record, the longest piece that must still be ignored. Were it
    // read, a second name made of 'Z's would be collected.
    write_file_bytes("emplist.dat", record_bytes(employee("Smith", "Ann")) + std::string(220, 'Z'));
    std::vector<std::string> names;
    employee_record r;
    ASSERT_TRUE(for_each_employee_record("emplist.dat", r, [&] { names.push_back(field_text(r.last_name)); }));
    EXPECT_EQ(names, std::vector<std::string>{"Smith"});
}

TEST(EmployeeFile, MissingFileIsReportedByReadersAndScans) {
    temp_work_dir dir;
    employee_record r;
    long long index = 5;
    EXPECT_FALSE(for_each_employee_record("emplist.dat", r, [] {}));
    // A scan may write, yet it must not create the file it was asked to scan, as an append does.
    EXPECT_FALSE(scan_employee_file("emplist.dat", r, index, [] { return scan_action::keep; }));
    EXPECT_FALSE(file_exists("emplist.dat"));
}

TEST(EmployeeFile, ScanRewritesExactlyTheRecordsItChanges) {
    temp_work_dir dir;
    // Two matches side by side: after writing record 1 back, the scan must go on reading at record
    // 2, neither skipping it nor reading record 1 again.
    const std::vector<std::string> names{"Adams", "Brown", "Brown", "Clark"};
    for (const auto& n : names) append_employee_record("emplist.dat", employee(n, "X"));
    const std::string tail = "tail";  // a damaged trailing piece stays as it is
    write_file_bytes("emplist.dat", read_file_bytes("emplist.dat") + tail);

    employee_record r;
    long long index = 0;
    std::vector<long long> seen;
    ASSERT_TRUE(scan_employee_file("emplist.dat", r, index, [&] {
        seen.push_back(index);
        if (field_text(r.last_name) != "Brown") return scan_action::keep;
        r.highlight_flag = '*';
        return scan_action::rewrite;
    }));
    // During the scan index is the number of the record in r, from 0; once the scan is over no
    // record is current, which is -1.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(seen, (std::vector<long long>{0, 1, 2, 3}));

    std::string expected;
    for (const auto& n : names) {
        employee_record e = employee(n, "X");
        if (n == "Brown") e.highlight_flag = '*';
        expected += record_bytes(e);
    }
    EXPECT_EQ(read_file_bytes("emplist.dat"), expected + tail);
}

TEST(EmployeeFile, EmptyFileHasNoRecords) {
    temp_work_dir dir;
    write_file_bytes("emplist.dat", "");
    employee_record r;
    long long index = 0;
    int visits = 0;
    // An empty file is a success with no visits, unlike a missing file, which is a failure.
    EXPECT_TRUE(scan_employee_file("emplist.dat", r, index, [&] {
        ++visits;
        return scan_action::keep;
    }));
    EXPECT_EQ(visits, 0);
}

}  // namespace

namespace {

TEST(DataFiles, ADirectoryInPlaceOfAFileCannotBeOpenedForReading) {
    temp_work_dir dir;
    std::filesystem::create_directory("emplist.dat");
    std::filesystem::create_directory("printer.cfg");
    employee_record r;
    EXPECT_EQ(open_for_reading("emplist.dat"), nullptr);
    EXPECT_FALSE(for_each_employee_record("emplist.dat", r, [] {}));
    printer_settings s = manager_initial_settings;
    EXPECT_TRUE(load_settings_file("printer.cfg", s));
}

TEST(DataFiles, OnlyARegularFileOpensForReading) {
    temp_work_dir dir;
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    EXPECT_EQ(open_for_reading("pipe"), nullptr);  // never blocks
    EXPECT_EQ(open_for_reading("/dev/zero"), nullptr);
    EXPECT_EQ(open_for_reading("missing"), nullptr);
    write_file_bytes("plain", "abc");
    std::FILE* f = open_for_reading("plain");
    ASSERT_NE(f, nullptr);
    // Four bytes for three read: the last stays zero and ends the string for the comparison.
    char buf[4] = {};
    EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
    EXPECT_STREQ(buf, "abc");
    std::fclose(f);
}

// A scan that rewrites in place opens the file for reading and writing, which
// never blocks on a FIFO; it must still refuse anything but a regular file,
// or its reads would wait for ever (a FIFO) or never end (/dev/zero). The
// FIFO here already holds one record's bytes, so a scan that read it would
// visit that record.
TEST(DataFiles, OnlyARegularFileOpensForAScan) {
    temp_work_dir dir;
    ASSERT_EQ(mkfifo("emplist.dat", 0600), 0);
    // Opened for both ends, so the write below has a reader and the bytes stay in the FIFO. The
    // descriptor must remain open until the loop is done, as a FIFO drops its contents when its
    // last descriptor closes.
    const int fifo = open("emplist.dat", O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    const std::string one_record(employee_record_size, 'A');
    ASSERT_EQ(write(fifo, one_record.data(), one_record.size()), static_cast<ssize_t>(one_record.size()));
    employee_record r;
    for (const char* path : {"emplist.dat", "/dev/zero"}) {
        SCOPED_TRACE(path);
        long long index = 5;
        int visits = 0;
        EXPECT_FALSE(scan_employee_file(path, r, index, [&]() -> scan_action {
            ++visits;
            // Ends the test at the first visit; /dev/zero would otherwise supply records without
            // end.
            throw std::runtime_error("the scan reads a file that is not one");
        }));
        EXPECT_EQ(visits, 0);
    }
    close(fifo);
}

}  // namespace

namespace {

TEST(DataFiles, AnAppendGoesOnlyToARegularFile) {
    temp_work_dir dir;
    employee_record r;
    clear_employee_record(r);
    set_field(r.last_name, "Roe");
    ASSERT_EQ(mkfifo("emplist.dat", 0600), 0);
    EXPECT_FALSE(append_employee_record("emplist.dat", r));  // never blocks, never lost silently
    std::filesystem::remove("emplist.dat");
    ASSERT_TRUE(append_employee_record("emplist.dat", r));  // a missing file is created
    ASSERT_TRUE(append_employee_record("emplist.dat", r));
    // Two records of 221 bytes make 442, so the second append added to the file and did not start
    // it afresh.
    EXPECT_EQ(read_file_bytes("emplist.dat").size(), 2 * employee_record_size);
}

}  // namespace
