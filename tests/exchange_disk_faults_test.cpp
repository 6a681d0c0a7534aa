// The shell commands on a full disk (a file size limit, as the kernel
// enforces it), on a disk whose reads or writes fail, on an output that
// cannot be written, and killed part way through an import: each says so,
// and "emplist.dat" and an export's file keep whole contents.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/failing_disk.h"
#include "tests/support/full_disk.h"
#include "tests/support/kill_points.h"
#include "tests/support/shell_command.h"

namespace {

constexpr std::size_t SIZE = employee_record_size;

const std::string existing = bytes_of({entry("Adams", "Ann", "100", "HR")});
const std::string staff_csv = "Last Name,First Name,Extension\nBaker,Carol,4102\nCole,Dan,4103\nDay,Eve,4104\n";
const std::string imported =
    bytes_of({entry("Baker", "Carol", "4102"), entry("Cole", "Dan", "4103"), entry("Day", "Eve", "4104")});

// The names in the working directory, but "." and ".." and the
// directory's lock file.
std::vector<std::string> names_here() {
    std::vector<std::string> names;
    DIR* d = opendir(".");
    while (dirent* e = d ? readdir(d) : nullptr) {
        const std::string n = e->d_name;
        if (n != "." && n != ".." && n != "emplist.lck") names.push_back(n);
    }
    if (d) closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

class ShellDiskFaults : public ::testing::Test {
protected:
    temp_work_dir dir;
    void SetUp() override {
        write_file_bytes("emplist.dat", existing);
        write_file_bytes("staff.csv", staff_csv);
    }
    // Both exports to "out.csv" on a disk of the limit: said with the file and
    // the reason, the old file kept, no scratch file left.
    void expect_exports_fail_on_full_disk(std::size_t limit) {
        write_file_bytes("out.csv", "old");
        const std::vector<std::string> before = names_here();
        for (const char* format : {"csv", "vcard"}) {
            SCOPED_TRACE(format);
            std::string err;
            EXPECT_EQ(run_on_full_disk_of(limit, {"--export", format, "--output", "out.csv"}, err), 1);
            EXPECT_EQ(err, "ringwell: out.csv: File too large\n");
            EXPECT_EQ(read_file_bytes("out.csv"), "old");
            EXPECT_EQ(names_here(), before);  // no scratch file left
        }
    }
    // The command run in a child whose files may not grow past `limit`
    // bytes; its status, and its standard error in err (through a pipe,
    // which the limit does not touch; standard output is thrown away).
    int run_on_full_disk_of(std::size_t limit, const std::vector<std::string>& args, std::string& err) {
        int fds[2];
        if (pipe(fds) != 0) return -1;
        const int status = run_on_full_disk(limit, [&] {
            std::FILE* to_pipe = fdopen(fds[1], "w");
            std::FILE* nowhere = std::fopen("/dev/null", "w");
            const int s = run_shell_command(args, nowhere, to_pipe);
            std::fclose(to_pipe);
            std::fclose(nowhere);
            return s;
        });
        close(fds[1]);
        err.clear();
        char buf[512];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) err.append(buf, static_cast<std::size_t>(n));
        close(fds[0]);
        return status;
    }
};

TEST_F(ShellDiskFaults, AnImportOnAFullDiskIsSaidAndAppendsNothing) {
    // Room for one imported record and a half.
    std::string err;
    const int status = run_on_full_disk_of(existing.size() + SIZE + SIZE / 2, {"--import", "staff.csv"}, err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "ringwell: emplist.dat: File too large\nringwell: staff.csv: nothing imported\n");
    EXPECT_EQ(read_file_bytes("emplist.dat"), existing);
}

TEST_F(ShellDiskFaults, AnImportOnAFailingDiskIsSaidAndAppendsNothing) {
    for (const int error : {EIO, ENOSPC}) {
        SCOPED_TRACE(error);
        shell_result r;
        {
            failing_disk disk(failing_disk::fails::writes, SIZE + 9, error);
            r = run_shell({"--import", "staff.csv"});
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("ringwell: emplist.dat: ") + std::strerror(error) +
                             "\nringwell: staff.csv: nothing imported\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file_bytes("emplist.dat"), existing);
    }
}

TEST_F(ShellDiskFaults, AnExportOnAFullDiskIsSaidAndLeavesTheOldFile) { expect_exports_fail_on_full_disk(10); }

// An export larger than the file's write buffer meets the full disk while
// it is still being written, not at its end: the message names the file
// and the reason as it does when the last write fails.
TEST_F(ShellDiskFaults, AnExportThatFillsTheDiskPartWayNamesTheFileAndTheReason) {
    std::vector<employee_record> many;
    for (int i = 0; i < 60000; ++i) many.push_back(entry("Baker" + std::to_string(i), "Carol", "4102", "SALES"));
    write_file_bytes("emplist.dat", bytes_of(many));
    expect_exports_fail_on_full_disk(100000);
}

TEST_F(ShellDiskFaults, AResultThatCannotBeWrittenOutIsAFailure) {
    // Standard output on a full device.
    const std::string full = "ringwell: standard output: No space left on device\n";
    struct output_case {
        std::vector<std::string> args;
        int status;
        std::string said;
    } cases[] = {
        {{"--find", "ann"}, 2, full},
        {{"--export", "csv"}, 1, full},
        {{"--export", "vcard"}, 1, full},
        {{"--help"}, 1, full},
        {{"--version"}, 1, full},
        // The entries went in: said, so that the file is not imported twice.
        {{"--import", "staff.csv"}, 1, full + "ringwell: staff.csv: 3 entries imported all the same\n"},
    };
    for (const output_case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        std::FILE* out = std::fopen("/dev/full", "w");
        ASSERT_NE(out, nullptr);
        std::FILE* err = std::tmpfile();
        const int status = run_shell_command(c.args, out, err);
        std::fclose(out);
        const std::string said = read_back(err);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(said, c.said);
    }
}

TEST_F(ShellDiskFaults, AReadErrorOfTheDirectoryIsAnErrorNotAShortList) {
    std::string many;
    for (int n = 0; n < 40; ++n) many += record_bytes(entry("Lee" + std::to_string(n), "Ann", "1"));
    write_file_bytes("emplist.dat", many);
    write_file_bytes("out.csv", "old");
    struct read_case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"--find", "ann"}, 2},
        {{"--export", "csv"}, 1},
        {{"--export", "vcard", "--output", "out.csv"}, 1},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        for (const std::size_t good_bytes : {std::size_t{0}, 7 * SIZE + 5}) {
            shell_result r;
            {
                failing_disk disk(failing_disk::fails::reads, good_bytes);
                r = run_shell(c.args);
            }
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.err, "ringwell: emplist.dat: Input/output error\n");
            EXPECT_EQ(read_file_bytes("out.csv"), "old");
            EXPECT_EQ(read_file_bytes("emplist.dat"), many);
        }
    }
}

// Killed at each step of its append, an import leaves the old file with
// whole imported records after it, in order, and at most a piece shorter
// than a record, which the next import cuts off before it appends.
TEST_F(ShellDiskFaults, AKilledImportLeavesWholeRecordsAndTheNextOneStartsCleanly) {
    const kill_point points[] = {
        {"before the first write", 0, -1},
        {"part way through the first record", 100, -1},
        {"part way through the second record", SIZE + 7, -1},
        {"part way through the last record", 2 * SIZE + 200, -1},
    };
    for (const kill_point& at : points) {
        SCOPED_TRACE(at.name);
        write_file_bytes("emplist.dat", existing);
        ASSERT_TRUE(run_killed_at(at, [] { run_shell({"--import", "staff.csv"}); }));
        const std::string left = read_file_bytes("emplist.dat");
        ASSERT_GE(left.size(), existing.size());
        const std::size_t whole = (left.size() - existing.size()) / SIZE * SIZE;
        EXPECT_EQ(left.substr(0, existing.size() + whole), existing + imported.substr(0, whole));
        // The next import appends after the whole records.
        const shell_result r = run_shell({"--import", "staff.csv"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file_bytes("emplist.dat"), existing + imported.substr(0, whole) + imported);
    }
}

}  // namespace
