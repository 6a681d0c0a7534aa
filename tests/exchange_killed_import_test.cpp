// `ringwell --import` killed at fixed moments of its file work, in a child
// process: the directory holds the entries it held before, or those and
// every imported one, never a part; the next import cleans up after it and
// imports the file once.
#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>

#include "common/employee_file.h"
#include "tests/support/kill_points.h"
#include "tests/support/shell_command.h"

namespace {

// More rows than one staged piece holds, so that staging writes twice.
constexpr std::size_t rows = records_per_piece + 900;

std::set<std::string> names_in_directory() {
    std::set<std::string> names;
    DIR* d = opendir(".");
    while (const dirent* e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    if (d) closedir(d);
    return names;
}

TEST(KilledImport, LeavesTheDirectoryAsItWasOrWithEveryEntry) {
    temp_work_dir dir;
    std::string existing;
    for (int i = 0; i < 700; ++i) existing += record_bytes(entry("Old" + std::to_string(i), "Ann", "1"));
    std::string csv = "Last Name,First Name,Extension\r\n", imported;
    for (std::size_t i = 0; i < rows; ++i) {
        csv += "New" + std::to_string(i) + ",Bob,2\r\n";
        imported += record_bytes(entry("New" + std::to_string(i), "Bob", "2"));
    }
    write_file_bytes("staff.csv", csv);
    const std::size_t staged = imported.size();
    const kill_point points[] = {
        {"before the first write", 0, -1},
        {"part way through a staged record", 100 * SIZE + 7, -1},
        {"part way through the second staged piece", piece_bytes + 20 * SIZE + 3, -1},
        {"part way through the copy of the entries there", staged + 300 * SIZE + 11, -1},
        {"part way through the copy of the new entries", staged + existing.size() + (rows - 10) * SIZE + 5, -1},
        {"before the copy is made durable", static_cast<std::size_t>(-1), 0},
        {"after the rename, before the directory is synced", static_cast<std::size_t>(-1), 1},
    };
    bool some_whole = false;
    for (const kill_point& at : points) {
        SCOPED_TRACE(at.name);
        write_file_bytes("emplist.dat", existing);
        ASSERT_TRUE(run_killed_at(at, [] { run_shell({"--import", "staff.csv"}); }));
        const std::string left = read_file_bytes("emplist.dat");
        const bool whole = left == existing + imported;
        EXPECT_TRUE(left == existing || whole) << left.size() << " bytes, " << existing.size() << " before";
        some_whole = some_whole || whole;
        // The lock went with the process, and the next import leaves no
        // scratch file behind.
        const shell_result r = run_shell({"--import", "staff.csv"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file_bytes("emplist.dat"), left + imported);
        EXPECT_EQ(names_in_directory(), (std::set<std::string>{"emplist.dat", "emplist.lck", "staff.csv"}));
    }
    EXPECT_TRUE(some_whole) << "a kill after the rename leaves every entry";
}

}  // namespace
