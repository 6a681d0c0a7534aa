// An export's --output never replaces one of the directory's own files,
// whatever name or link leads to it: a slip of the name must not turn the
// directory or its settings into a CSV file.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/shell_command.h"

namespace {

class ExportTarget : public ::testing::Test {
protected:
    temp_work_dir dir;
    void SetUp() override {
        write_file_bytes("emplist.dat", bytes_of({entry("Baker", "Carol", "4102", "SALES")}));
        write_file_bytes("printer.cfg", " 0  1  0  2 50  0  1  0  6  0  0  ");
        write_file_bytes("emplist.lck", "");
        write_file_bytes("emplist.cut", "torn");
    }
};

TEST_F(ExportTarget, TheDirectorysOwnFilesAreRefusedAndKept) {
    ASSERT_EQ(symlink("emplist.dat", "data-link"), 0);
    ASSERT_EQ(mkdir("sub", 0700), 0);
    const std::string kept_data = read_file_bytes("emplist.dat");
    const std::string kept_settings = read_file_bytes("printer.cfg");
    for (const char* name :
         {"emplist.dat", "./emplist.dat", "sub/../emplist.dat", "printer.cfg", "emplist.lck", "emplist.cut"}) {
        for (const char* format : {"csv", "vcard"}) {
            const shell_result r = run_shell({"--export", format, "--output", name});
            EXPECT_EQ(r.status, 1) << name;
            EXPECT_EQ(r.err, std::string("ringwell: ") + name +
                                 ": one of the directory's own files; the export was not written\n")
                << name;
        }
    }
    // The names Delete Marked and System Setup write their replacements
    // under, which their rename would take into the data file's place.
    for (const char* name : {"emplist.tmp", "sub/../printer.cfg.new"}) {
        const shell_result r = run_shell({"--export", "csv", "--output", name});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, std::string("ringwell: ") + name +
                             ": one of the directory's own files; the export was not written\n");
        EXPECT_FALSE(file_exists(name)) << name;
    }
    EXPECT_EQ(run_shell({"--export", "csv", "--output", "sub/emplist.tmp"}).status, 0);
    EXPECT_EQ(read_file_bytes("emplist.dat"), kept_data);
    EXPECT_EQ(read_file_bytes("printer.cfg"), kept_settings);
    EXPECT_EQ(read_file_bytes("emplist.lck"), "");
    EXPECT_EQ(read_file_bytes("emplist.cut"), "torn");
    // A cut file not yet made is refused too, and not made.
    ASSERT_EQ(unlink("emplist.cut"), 0);
    EXPECT_EQ(run_shell({"--export", "csv", "--output", "sub/../emplist.cut"}).status, 1);
    EXPECT_FALSE(file_exists("emplist.cut"));
    // A link of one's own to the data file is only a name: it is replaced,
    // and the data file stays.
    EXPECT_EQ(run_shell({"--export", "csv", "--output", "data-link"}).status, 0);
    EXPECT_EQ(read_file_bytes("emplist.dat"), kept_data);
}

// `ringwell --export csv >> emplist.dat`: the CSV text would be read back
// as records by the next look-up.
TEST_F(ExportTarget, StandardOutputThatIsOneOfTheDirectorysOwnFilesIsRefused) {
    const std::string kept = read_file_bytes("emplist.dat");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--export", "csv"}, {"--export", "vcard", "--output", "-"}}) {
        std::FILE* out = std::fopen("emplist.dat", "a");
        ASSERT_NE(out, nullptr);
        std::FILE* err = std::tmpfile();
        const int status = run_shell_command(args, out, err);
        std::fclose(out);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(read_back(err),
                  "ringwell: standard output: one of the directory's own files; the export was not written\n");
        EXPECT_EQ(read_file_bytes("emplist.dat"), kept);
    }
}

TEST_F(ExportTarget, ADataFileThatIsALinkIsRefusedByEitherName) {
    ASSERT_EQ(mkdir("shared", 0700), 0);
    ASSERT_EQ(rename("emplist.dat", "shared/staff.dat"), 0);
    ASSERT_EQ(symlink("shared/staff.dat", "emplist.dat"), 0);
    const std::string kept = read_file_bytes("shared/staff.dat");
    EXPECT_EQ(run_shell({"--export", "csv", "--output", "shared/staff.dat"}).status, 1);
    EXPECT_EQ(run_shell({"--export", "csv", "--output", "emplist.dat"}).status, 1);
    EXPECT_EQ(read_file_bytes("shared/staff.dat"), kept);
    char target[64] = {};
    ASSERT_GT(readlink("emplist.dat", target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "shared/staff.dat");
}

TEST_F(ExportTarget, ADeviceOrFifoIsRefusedAsNotARegularFile) {
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    for (const char* name : {"/dev/null", "pipe"}) {
        const shell_result r = run_shell({"--export", "csv", "--output", name});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, std::string("ringwell: ") + name + ": not a regular file\n");
    }
}

// A link to a directory (as /dev/fd is one to /proc/self/fd) is refused as
// the directory itself is, and stays: replaced, it took the link's place
// with a CSV file.
TEST_F(ExportTarget, ALinkToADirectoryIsRefusedAndStays) {
    ASSERT_EQ(mkdir("sub", 0700), 0);
    ASSERT_EQ(symlink("sub", "to-dir"), 0);
    EXPECT_EQ(run_shell({"--export", "csv", "--output", "sub"}).status, 1);
    const shell_result r = run_shell({"--export", "csv", "--output", "to-dir"});
    EXPECT_EQ(r.status, 1);
    struct stat st {};
    ASSERT_EQ(lstat("to-dir", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
}

// "/dev/stdout" is a link to the process's standard output (a pipe, a
// terminal): replaced by a regular file, as a link of one's own to a file
// is, it took the system's /dev/stdout for a CSV file. A link to a device
// or a FIFO is refused as the device itself is, and stays.
TEST_F(ExportTarget, ALinkToADeviceOrFifoIsRefusedAndStays) {
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    ASSERT_EQ(symlink("/dev/null", "to-null"), 0);
    ASSERT_EQ(symlink("pipe", "to-pipe"), 0);
    for (const char* name : {"to-null", "to-pipe"}) {
        for (const char* format : {"csv", "vcard"}) {
            const shell_result r = run_shell({"--export", format, "--output", name});
            EXPECT_EQ(r.status, 1) << name;
            EXPECT_EQ(r.err, std::string("ringwell: ") + name + ": not a regular file\n");
            struct stat st {};
            ASSERT_EQ(lstat(name, &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << name << " was replaced";
        }
    }
    struct stat st {};
    ASSERT_EQ(lstat("pipe", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A link that leads to the file standard output writes to ("/dev/stdout",
// "/proc/self/fd/1" when the output goes to a file) is standard output, as
// "-" is: replaced by a regular file, it put the export in the system's
// /dev/stdout and left the real output empty.
TEST_F(ExportTarget, ALinkToStandardOutputsFileWritesToStandardOutput) {
    for (const char* format : {"csv", "vcard"}) {
        SCOPED_TRACE(format);
        std::FILE* out = std::fopen("result.txt", "w+");
        ASSERT_NE(out, nullptr);
        const std::string fd_link = "/proc/self/fd/" + std::to_string(fileno(out));
        ASSERT_EQ(symlink(fd_link.c_str(), "stdout-link"), 0);
        std::FILE* err = std::tmpfile();
        const int status = run_shell_command({"--export", format, "--output", "stdout-link"}, out, err);
        std::fclose(out);
        EXPECT_EQ(read_back(err), "");
        EXPECT_EQ(status, 0);
        struct stat st {};
        ASSERT_EQ(lstat("stdout-link", &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
        const std::string written = read_file_bytes("result.txt");
        EXPECT_EQ(written, run_shell({"--export", format}).out);
        EXPECT_NE(written.find("Baker"), std::string::npos);
        ASSERT_EQ(unlink("stdout-link"), 0);
    }
}

// Standard output and error in one file (">log 2>&1"): a link to it is
// standard output's, and the export goes there as it does when the errors
// go elsewhere.
TEST_F(ExportTarget, ALinkToStandardOutputsFileWritesThereWhenStandardErrorSharesIt) {
    std::FILE* both = std::fopen("log.txt", "w+");
    ASSERT_NE(both, nullptr);
    const std::string fd_link = "/proc/self/fd/" + std::to_string(fileno(both));
    ASSERT_EQ(symlink(fd_link.c_str(), "stdout-link"), 0);
    const int status = run_shell_command({"--export", "csv", "--output", "stdout-link"}, both, both);
    std::fclose(both);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file_bytes("log.txt"), run_shell({"--export", "csv"}).out);
}

TEST_F(ExportTarget, ALinkToStandardErrorsFileIsRefusedAndStays) {
    std::FILE* err = std::fopen("errors.txt", "w+");
    ASSERT_NE(err, nullptr);
    const std::string fd_link = "/proc/self/fd/" + std::to_string(fileno(err));
    ASSERT_EQ(symlink(fd_link.c_str(), "stderr-link"), 0);
    std::FILE* out = std::tmpfile();
    const int status = run_shell_command({"--export", "csv", "--output", "stderr-link"}, out, err);
    std::fclose(err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(read_back(out), "");
    EXPECT_EQ(read_file_bytes("errors.txt"),
              "ringwell: stderr-link: standard error or input; the export was not written\n");
    struct stat st {};
    ASSERT_EQ(lstat("stderr-link", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
}

// An export holds personal data (with --all-fields social security
// numbers): a new one is its owner's alone even in a directory set up for
// a group, where the directory's own new files are the group's.
TEST_F(ExportTarget, ANewExportIsPrivateInAGroupDirectory) {
    ASSERT_EQ(chmod(".", 02770), 0);
    const mode_t old = umask(002);
    const std::vector<std::vector<std::string>> exports = {
        {"--export", "csv", "--all-fields", "--output", "out.csv"},
        {"--export", "vcard", "--output", "out.vcf"},
        {"--export", "ldif", "--base", "dc=example,dc=com", "--output", "out.ldif"},
    };
    for (const auto& args : exports) {
        const shell_result r = run_shell(args);
        EXPECT_EQ(r.status, 0) << args[1] << r.err;
        EXPECT_EQ(mode_of(args.back()), 0600u) << args[1] << " " << std::oct << mode_of(args.back());
    }
    umask(old);
}

}  // namespace
