// The employee file's operations: the in-place scan in large pieces byte for
// byte, the checked write-back, the buffered append, and each failure they
// must report without tearing or moving a record.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/employee_file.h"
#include "tests/support/byte_compare.h"
#include "tests/support/failing_disk.h"
#include "tests/support/full_disk.h"
#include "tests/support/record_bytes.h"
#include "tests/support/test_dir.h"

namespace {

// Record n of a generated file: every byte depends on n and its place, so
// that a record written to the wrong place or a byte out of step shows.
employee_record numbered(std::size_t n) {
    employee_record r;
    auto* p = reinterpret_cast<unsigned char*>(&r);
    for (std::size_t i = 0; i < SIZE; ++i) p[i] = static_cast<unsigned char>((n * 31 + i * 7) % 251);
    r.highlight_flag = ' ';
    return r;
}

std::string numbered_file(std::size_t records) {
    std::string s;
    s.reserve(records * SIZE);
    for (std::size_t n = 0; n < records; ++n) s += record_bytes(numbered(n));
    return s;
}

// The file with record n's highlight flag set to '*' wherever pick(n).
template <class Pick>
std::string highlighted(std::string file, Pick pick) {
    for (std::size_t n = 0; n < file.size() / SIZE; ++n)
        if (pick(n)) file[n * SIZE + offsetof(employee_record, highlight_flag)] = '*';
    return file;
}

// ---------------------------------------------------------------------------
// The in-place scan

TEST(EmployeeScan, RewritesLandOnTheirRecordsAcrossPiecesAndTheTrailingPieceStays) {
    // Files of many pieces, each with a trailing piece of 220 bytes; the
    // last of 70,000 records rewritten both ways, and patterns of runs on
    // a file of three pieces and more.
    constexpr std::size_t large = 70000;
    constexpr std::size_t pieces = 3 * records_per_piece + 100;
    const std::string tail(SIZE - 1, 'T');
    struct scan_case {
        const char* name;
        std::size_t records;
        scan_locking locking;
        bool (*pick)(std::size_t);
    } cases[] = {
        {"the last record, one at a time", large, scan_locking::checked_records,
         [](std::size_t n) { return n == large - 1; }},
        {"the last record, in runs", large, scan_locking::whole_scan, [](std::size_t n) { return n == large - 1; }},
        {"runs across piece boundaries", pieces, scan_locking::whole_scan,
         [](std::size_t n) { return n % 5 < 3 || (n + 2) % records_per_piece < 4; }},
        {"every record", pieces, scan_locking::whole_scan, [](std::size_t) { return true; }},
        {"near and far apart", pieces, scan_locking::whole_scan,
         [](std::size_t n) { return n % 40 == 0 || n % 40 == 3 || n % 40 == 21; }},
        {"now and then, one at a time", pieces, scan_locking::checked_records,
         [](std::size_t n) { return n % 97 == 0 || (n + 1) % records_per_piece == 0; }},
    };
    for (const scan_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_work_dir dir;
        const std::string before = numbered_file(c.records) + tail;
        write_file_bytes("emplist.dat", before);
        employee_record rec;
        long long index = 7;
        long long visits = 0, out_of_step = 0;
        const failure r = scan_employee_file(
            "emplist.dat", rec, index,
            [&] {
                // Every record in order, as stored.
                if (index != visits || record_bytes(rec) != record_bytes(numbered(static_cast<std::size_t>(index))))
                    ++out_of_step;
                ++visits;
                // A record changed in the buffer but kept never reaches the
                // file, even when it lies between two that are written.
                rec.highlight_flag = '*';
                return c.pick(static_cast<std::size_t>(index)) ? scan_action::rewrite : scan_action::keep;
            },
            c.locking, no_lock_wait);
        EXPECT_EQ(r, failed::nothing);
        EXPECT_EQ(visits, static_cast<long long>(c.records));
        EXPECT_EQ(out_of_step, 0);
        EXPECT_EQ(index, -1);
        EXPECT_TRUE(same_bytes(read_file_bytes("emplist.dat"), highlighted(before, c.pick)));
    }
}

TEST(EmployeeScan, AFailedRewriteStopsTheScanAndTouchesNoOtherRecord) {
    for (scan_locking locking : {scan_locking::whole_scan, scan_locking::checked_records}) {
        temp_work_dir dir;
        const std::string before = numbered_file(10);
        write_file_bytes("emplist.dat", before);
        employee_record rec;
        long long index = -1;
        std::vector<long long> visited;
        failure r;
        {
            failing_disk disk(failing_disk::fails::writes, 0);
            r = scan_employee_file(
                "emplist.dat", rec, index,
                [&] {
                    visited.push_back(index);
                    if (index != 4) return scan_action::keep;
                    rec.highlight_flag = '*';
                    return scan_action::rewrite;
                },
                locking, no_lock_wait);
        }
        EXPECT_EQ(r, failed::write);
        // A whole-file scan writes its piece's changed records at the end of
        // the piece, so it has looked at the rest of the piece (and written
        // nothing for it).
        if (locking == scan_locking::whole_scan)
            EXPECT_EQ(visited, (std::vector<long long>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        else
            EXPECT_EQ(visited, (std::vector<long long>{0, 1, 2, 3, 4}));
        EXPECT_EQ(index, -1);
        EXPECT_TRUE(same_bytes(read_file_bytes("emplist.dat"), before));
    }
}

TEST(EmployeeScan, AReadErrorIsAnErrorNotAnEndOfFile) {
    temp_work_dir dir;
    write_file_bytes("emplist.dat", numbered_file(3));
    employee_record rec;
    long long index = -1;
    int visits = 0;
    failing_disk disk(failing_disk::fails::reads, 0);
    EXPECT_EQ(scan_employee_file(
                  "emplist.dat", rec, index, [&] { return ++visits, scan_action::keep; }, scan_locking::checked_records,
                  no_lock_wait),
              failed::read);
    EXPECT_EQ(visits, 0);
}

TEST(EmployeeScan, AWriteBackOverBytesChangedMeanwhileIsRefused) {
    // Someone else changes the record, or replaces the whole file, while a
    // person has it open: nothing is written, and what they wrote stays.
    struct meanwhile_case {
        const char* name;
        void (*change)();
        std::string (*expected)();
    } cases[] = {
        {"the record rewritten",
         [] {
             std::FILE* f = std::fopen("emplist.dat", "r+b");
             std::fseek(f, static_cast<long>(SIZE + 5), SEEK_SET);
             std::fputc('!', f);
             std::fclose(f);
         },
         [] {
             std::string s = numbered_file(3);
             s[SIZE + 5] = '!';
             return s;
         }},
        {"the file replaced by one without its first record",
         [] {
             write_file_bytes("other", numbered_file(3).substr(SIZE));
             std::rename("other", "emplist.dat");
         },
         [] { return numbered_file(3).substr(SIZE); }},
        {"the file replaced by one that ends before it",
         [] {
             write_file_bytes("other", numbered_file(1));
             std::rename("other", "emplist.dat");
         },
         [] { return numbered_file(1); }},
    };
    for (const meanwhile_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_work_dir dir;
        write_file_bytes("emplist.dat", numbered_file(3));
        employee_record rec;
        long long index = -1;
        std::vector<long long> visited;
        const failure r = scan_employee_file(
            "emplist.dat", rec, index,
            [&] {
                visited.push_back(index);
                if (index != 1) return scan_action::keep;
                c.change();
                rec.delete_mark = '*';
                return scan_action::rewrite;
            },
            scan_locking::checked_records, no_lock_wait);
        EXPECT_EQ(r, failed::changed_meanwhile);
        EXPECT_EQ(visited, (std::vector<long long>{0, 1}));  // the look-up ends there
        EXPECT_TRUE(same_bytes(read_file_bytes("emplist.dat"), c.expected()));
    }
}

// A copy with the record where it was, more after it (what an import puts
// in the file's place), takes the write, and the scan goes on in it.
TEST(EmployeeScan, AWriteBackGoesToACopyThatHoldsTheRecordWhereItWas) {
    temp_work_dir dir;
    write_file_bytes("emplist.dat", numbered_file(2 * records_per_piece));
    employee_record rec;
    long long index = -1;
    long long visits = 0;
    const failure r = scan_employee_file(
        "emplist.dat", rec, index,
        [&] {
            ++visits;
            if (index != 1) return scan_action::keep;
            write_file_bytes("other", numbered_file(3 * records_per_piece));
            std::rename("other", "emplist.dat");
            rec.delete_mark = '*';
            return scan_action::rewrite;
        },
        scan_locking::checked_records, no_lock_wait);
    EXPECT_EQ(r, failed::nothing);
    // Its second piece, and then the copy's third, read from the copy.
    EXPECT_EQ(visits, static_cast<long long>(3 * records_per_piece));
    std::string expected = numbered_file(3 * records_per_piece);
    expected[SIZE + offsetof(employee_record, delete_mark)] = '*';
    EXPECT_TRUE(same_bytes(read_file_bytes("emplist.dat"), expected));
}

TEST(EmployeeScan, ALockHeldElsewhereLeavesTheFileUntouched) {
    temp_work_dir dir;
    const std::string before = numbered_file(4);
    write_file_bytes("emplist.dat", before);
    employee_record rec;
    long long index = -1;
    int visits = 0;
    auto rewrite_all = [&] {
        ++visits;
        rec.highlight_flag = '*';
        return scan_action::rewrite;
    };
    directory_lock other;
    // A reader elsewhere keeps a whole-file writer out.
    ASSERT_EQ(other.acquire("emplist.dat", lock_mode::shared), failed::nothing);
    EXPECT_EQ(scan_employee_file("emplist.dat", rec, index, rewrite_all, scan_locking::whole_scan, no_lock_wait),
              failed::busy);
    EXPECT_EQ(visits, 0);
    // A writer elsewhere that takes the lock while a person looks at the
    // record keeps the write-back out.
    other.release();
    visits = 0;
    EXPECT_EQ(scan_employee_file(
                  "emplist.dat", rec, index,
                  [&] {
                      EXPECT_EQ(other.acquire("emplist.dat", lock_mode::exclusive), failed::nothing);
                      return rewrite_all();
                  },
                  scan_locking::checked_records, no_lock_wait),
              failed::busy);
    EXPECT_EQ(visits, 1);
    EXPECT_TRUE(same_bytes(read_file_bytes("emplist.dat"), before));
}

// ---------------------------------------------------------------------------
// Appending

TEST(EmployeeAppend, AnAppenderWritesItsRecordsWholeAndInOrder) {
    temp_work_dir dir;
    const mode_t old = umask(022);
    {
        employee_appender a("emplist.dat", no_lock_wait);
        EXPECT_EQ(a.flush(), failed::nothing);
    }
    EXPECT_FALSE(file_exists("emplist.dat"));  // nothing to save, no file
    const std::size_t records = 3 * pieces_per_unit * records_per_piece + 5;
    {
        employee_appender a("emplist.dat", no_lock_wait);
        for (std::size_t n = 0; n < records; ++n) ASSERT_EQ(a.add(numbered(n)), failed::nothing);
        ASSERT_EQ(a.flush(), failed::nothing);
    }
    umask(old);
    EXPECT_TRUE(same_bytes(read_file_bytes("emplist.dat"), numbered_file(records)));
    EXPECT_EQ(mode_of("emplist.dat"), 0600u);
}

TEST(EmployeeAppend, AFileReplacedBetweenWritesGetsTheLaterRecords) {
    temp_work_dir dir;
    employee_appender a("emplist.dat", no_lock_wait);
    ASSERT_EQ(a.add(numbered(0)), failed::nothing);
    ASSERT_EQ(a.flush(), failed::nothing);
    // Another manager's Delete Marked puts a new file in place.
    write_file_bytes("new", record_bytes(numbered(9)));
    ASSERT_EQ(std::rename("new", "emplist.dat"), 0);
    ASSERT_EQ(a.add(numbered(1)), failed::nothing);
    ASSERT_EQ(a.flush(), failed::nothing);
    EXPECT_TRUE(same_bytes(read_file_bytes("emplist.dat"), record_bytes(numbered(9)) + record_bytes(numbered(1))));
}

TEST(EmployeeAppend, AShortOrFailedWriteLeavesNoPartOfARecord) {
    for (std::size_t good : {std::size_t{0}, std::size_t{100}, SIZE + 17}) {
        SCOPED_TRACE(good);
        temp_work_dir dir;
        const std::string before = numbered_file(2);
        write_file_bytes("emplist.dat", before);
        employee_appender a("emplist.dat", no_lock_wait);
        for (std::size_t n = 0; n < 3; ++n) ASSERT_EQ(a.add(numbered(n)), failed::nothing);
        failing_disk disk(failing_disk::fails::writes, good, ENOSPC);
        EXPECT_EQ(a.flush(), failed::write);
        EXPECT_TRUE(same_bytes(read_file_bytes("emplist.dat"), before));
    }
}

// The full disk as the file-size limit makes it.
TEST(EmployeeAppend, AFullDiskIsReportedAndTheFileCutBack) {
    temp_work_dir dir;
    const std::string before = numbered_file(2);
    write_file_bytes("emplist.dat", before);
    const int status = run_on_full_disk(before.size() + 300, [] {
        employee_appender a("emplist.dat", no_lock_wait);
        for (std::size_t n = 0; n < 5; ++n) a.add(numbered(n));
        const failure first = a.flush();
        const failure one = append_employee_record("emplist.dat", numbered(7), no_lock_wait);
        const failure full = append_employee_record("emplist.dat", numbered(8), no_lock_wait);
        return first == failed::write && one == failed::nothing && full == failed::write ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    // The five did not fit and left nothing; the one that fitted is there;
    // the next did not fit and left nothing.
    EXPECT_TRUE(same_bytes(read_file_bytes("emplist.dat"), before + record_bytes(numbered(7))));
}

TEST(EmployeeAppend, ALockHeldElsewhereWritesNothing) {
    temp_work_dir dir;
    directory_lock other;
    ASSERT_EQ(other.acquire("emplist.dat", lock_mode::shared), failed::nothing);
    int asked = 0;
    EXPECT_EQ(append_employee_record("emplist.dat", numbered(0), [&](int tries) { return tries != 0 && ++asked < 3; }),
              failed::busy);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(read_file_bytes("emplist.dat"), "");
}

}  // namespace
