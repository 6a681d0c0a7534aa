// Import ASCII File killed at fixed moments of its appending: the old file
// stays, followed by whole imported records in order and at most a piece
// shorter than a record; the lock goes with the process, and the next
// import cuts that piece off and appends after the whole records.
#include <string>

#include "common/employee_file.h"
#include "tests/support/kill_points.h"
#include "tests/support/manager_fixture.h"

namespace {

// More lines than one unit of records holds (the appender's write), so
// that the import writes twice.
constexpr std::size_t lines = pieces_per_unit * records_per_piece + 300;

class KilledAsciiImport : public manager_test {};

TEST_F(KilledAsciiImport, LeavesWholeRecordsAndTheNextImportStartsCleanly) {
    const std::string old = imported_record_bytes("Old", "One", "9");
    std::string text, records;
    for (std::size_t n = 0; n < lines; ++n) {
        const std::string last = "L" + std::to_string(n);
        text += "Ann       " + last + std::string(10 - last.size(), ' ') + "1   \n";
        records += imported_record_bytes("Ann", last, "1");
    }
    write_file_bytes("in.txt", text);
    const kill_point points[] = {
        {"before the first write", 0, -1},
        {"part way through a record of the first piece", 100 * SIZE + 7, -1},
        {"at the end of a record of the second piece", unit_bytes + 20 * SIZE, -1},
        {"part way through the second piece", unit_bytes + 250 * SIZE + 100, -1},
    };
    for (const kill_point& at : points) {
        SCOPED_TRACE(at.name);
        write_file_bytes("emplist.dat", old);
        for (const char* t : {"10", "10", "4", "in.txt"}) script.text(t).key(ENTER);
        script.key(ENTER);
        ASSERT_TRUE(run_killed_at(at, [] { ascii_import(); }));
        const std::string left = file();
        ASSERT_GE(left.size(), old.size());
        const std::size_t whole = (left.size() - old.size()) / SIZE * SIZE;
        EXPECT_EQ(whole, at.bytes / SIZE * SIZE);
        EXPECT_EQ(left, old + records.substr(0, left.size() - old.size()));
        directory_lock lock;
        EXPECT_EQ(lock.acquire("emplist.dat", lock_mode::exclusive), failed::nothing);
        lock.release();
        // The next run, on the keys the child took in its own copy; a torn
        // record the kill left is cut off, kept and said.
        const std::size_t torn = left.size() - old.size() - whole;
        if (torn > 0) script.key('x');
        std::remove("emplist.cut");
        ascii_import();
        EXPECT_EQ(read_file_bytes("emplist.cut"), left.substr(left.size() - torn));
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_TRUE(file() == old + records.substr(0, whole) + records) << file().size() << " bytes";
    }
}

}  // namespace
