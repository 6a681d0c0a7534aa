// The printer program in-process, in a temporary working directory: the
// console, the missing files, the disk file, and the print spooler (a
// stand-in `lp` first on PATH).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <regex>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "common/lock.h"
#include "printer/scrivo.h"
#include "printer/selection.h"
#include "tests/support/failing_disk.h"
#include "tests/support/printer_bytes.h"
#include "tests/support/data_files.h"
#include "tests/support/record_bytes.h"
#include "tests/support/test_dir.h"

namespace {

using namespace printer_bytes;

// Runs scrivo_main inside the test process and compares its exit status, its separate output
// streams and the files it leaves with exact expected bytes. A test writes the settings and
// employee files into a temporary working directory, calls the run helper, which hands the program
// temporary files as its streams, and then reads the results back. The Spooler fixture adds a
// shell script named lp as the only program on PATH, and TerminalConsole replaces the console with
// a pseudo-terminal. Data files must be in place before a disk limit, a failing disk or a lock is
// set up, since those affect what follows.
const std::string start_line = "Printing Directory...\n";
const std::string file_not_found = "\nFile not found\n";

// The order is not alphabetical, so a report shows whether it was sorted. Nolast has an empty last
// name and is absent from the expected reports, and Carter's other department shows whether the
// selection works.
const std::vector<employee_record> staff = {
    employee("Baker", "Tom", "7", "SALES", '*'), employee("Anders", "Eva", "101", "SALES"),
    employee("", "Nolast", "9", "SALES"), employee("Carter", "Ann", "44", "OPS")};

// The streams are kept apart so that a test can tell on which one a message appeared, not only
// that it appeared.
struct run_result {
    int status;
    std::string console;
    std::string errors;  // standard error
    std::string out;     // standard output apart from the console
};

// What was written to a temporary stream; closes it.
std::string contents(std::FILE* f) {
    // The stream was last written to, and C requires a flush or a positioning call before the same
    // stream may be read.
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    // The stream is gone after this, so a caller may pass each one only once.
    std::fclose(f);
    return text;
}

// Runs the program with a console that is a plain file (not a terminal).
run_result run(const std::vector<std::string>& args, const std::string& date = "",
               const lock_wait& wait = no_lock_wait) {
    std::vector<std::string> words = {"scrivo"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings' own buffers, so words must not grow or change from here
    // until scrivo_main returns.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    scrivo_context context;
    context.console = std::tmpfile();
    context.errors = std::tmpfile();
    context.out = std::tmpfile();
    context.date = date;
    context.wait_for_lock = wait;
    run_result r;
    r.status = scrivo_main(static_cast<int>(words.size()), argv.data(), context);
    r.console = contents(context.console);
    r.errors = contents(context.errors);
    r.out = contents(context.out);
    return r;
}

// The data files and the report are opened by relative names, so the temporary working directory
// keeps one test's files out of another's.
class Program : public ::testing::Test {
protected:
    temp_work_dir work;
};

// --- Arguments and missing files ---------------------------------------------

TEST_F(Program, WithoutAnArgumentShowsTheUsageOnStandardError) {
    // Both data files are good here, so the missing argument is the only cause for the status.
    write_settings(changed(disk_base, {.columns_per_page = 1}));
    write_employees(staff);
    const run_result r = run({});
    EXPECT_EQ(r.status, 2);
    // The number and the constant are both checked, so changing the constant's value fails the
    // test instead of quietly changing the exit status.
    EXPECT_EQ(r.status, scrivo_exit_usage);
    EXPECT_EQ(r.console, "");
    EXPECT_EQ(r.out, "");
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the usage line. More lines may follow.
    EXPECT_EQ(r.errors.rfind("Usage: scrivo ALL | DEPT\n", 0), 0u) << r.errors;
    EXPECT_FALSE(file_exists("directry.prn"));
}

TEST_F(Program, OptionsTouchNeitherTheScreenNorAFile) {
    write_settings(changed(disk_base, {.columns_per_page = 1}));
    write_employees(staff);
    // The ALL after the option would print a report if the option did not end the run first.
    const run_result help = run({"--help", "ALL"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: scrivo ALL | DEPT\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_EQ(help.errors, "");
    EXPECT_EQ(help.console, "");

    const run_result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(
        version.out, std::regex("scrivo [0-9]+\\.[0-9]+\\.[0-9]+\nCopyright \\(C\\) [^\n]+\nLicense [^\n]+\n(.+\n)+")))
        << version.out;
    EXPECT_EQ(version.errors, "");
    EXPECT_EQ(version.console, "");

    // Longer than any department code: a mistyped option.
    const run_result mistyped = run({"--versio"});
    EXPECT_EQ(mistyped.status, 2);
    EXPECT_EQ(mistyped.errors, "scrivo: unknown option '--versio'\nTry 'scrivo --help' for more information.\n");
    EXPECT_EQ(mistyped.console, "");
    EXPECT_FALSE(file_exists("directry.prn"));

    // Short enough for a department code, so it is one.
    const run_result dept = run({"--he"});
    // No one in staff has this department, so the run succeeds with an empty report. Four
    // characters still pass as a code, while the eight of --versio do not.
    EXPECT_EQ(dept.status, 0);
    EXPECT_EQ(dept.console, start_line);
    EXPECT_EQ(read_file_bytes("directry.prn"), "");
}

TEST_F(Program, AnOptionWhoseOutputCannotBeWrittenSaysSoAndFails) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        // argv needs writable characters, which a string literal does not give, so the option is
        // copied.
        std::string word = option;
        char* argv[] = {const_cast<char*>("scrivo"), word.data(), nullptr};
        scrivo_context context;
        context.console = std::tmpfile();
        context.errors = std::tmpfile();
        // /dev/full can be opened, but writes to it fail with ENOSPC. A stream holds short text in
        // its buffer, so the error may appear only on flushing, and the program has to find it
        // before it returns its status.
        context.out = std::fopen("/dev/full", "w");
        ASSERT_NE(context.out, nullptr);
        const int status = scrivo_main(2, argv, context);
        std::fclose(context.out);
        EXPECT_EQ(status, scrivo_exit_failure);
        EXPECT_EQ(contents(context.errors), "scrivo: standard output: No space left on device\n");
        EXPECT_EQ(contents(context.console), "");
    }
}

TEST_F(Program, AMissingDataFileIsReportedAndIsAFailure) {
    // The two flags say which files exist. With neither there, printer.cfg is the one named, which
    // fixes the order in which the program looks for them.
    struct missing_case {
        const char* name;
        bool settings, employees;
        const char* errors;
    };
    for (const missing_case c :
         {missing_case{"no printer.cfg", false, true, "scrivo: printer.cfg: No such file or directory\n"},
          missing_case{"no emplist.dat", true, false, "scrivo: emplist.dat: No such file or directory\n"},
          missing_case{"neither file", false, false, "scrivo: printer.cfg: No such file or directory\n"}}) {
        SCOPED_TRACE(c.name);
        // Clears what the case before wrote. Removing a name that does not exist is no error for
        // this call.
        std::filesystem::remove("printer.cfg");
        std::filesystem::remove("emplist.dat");
        if (c.settings) write_settings(changed(disk_base, {.columns_per_page = 1}));
        if (c.employees) write_employees(staff);
        const run_result r = run({"ALL"});
        EXPECT_EQ(r.status, scrivo_exit_failure);
        EXPECT_EQ(r.status, 1);
        // The console text is the same whichever file is missing; only standard error names the
        // file.
        EXPECT_EQ(r.console, start_line + file_not_found);
        EXPECT_EQ(r.errors, c.errors);
        EXPECT_FALSE(file_exists("directry.prn"));
    }
    // A FIFO in the employee file's place is no file to read.
    write_settings(changed(disk_base, {.columns_per_page = 1}));
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. That the
    // run returns at all is part of the check.
    ASSERT_EQ(mkfifo("emplist.dat", 0644), 0);
    const run_result r = run({"ALL"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, start_line + file_not_found);
    EXPECT_EQ(r.errors, "scrivo: emplist.dat: Not a regular file\n");
}

// --- The disk file ----------------------------------------------------------

TEST_F(Program, WritesTheDiskFileWholeAndSucceeds) {
    write_settings(changed(disk_base, {.columns_per_page = 1, .pad_char = '.'}));
    write_employees(staff);
    // Old bytes left behind the end of the new report would make the comparison below fail.
    write_file_bytes("directry.prn", std::string(5000, 'x'));  // replaced whole
    const run_result r = run({"ALL"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, start_line);
    // The expected order is by last name, and the entry without a last name is left out.
    EXPECT_TRUE(same_bytes(
        read_file_bytes("directry.prn"),
        disk_line("Anders", "Eva", "101") + disk_line("Baker", "Tom", "7") + disk_line("Carter", "Ann", "44")));
}

TEST_F(Program, WritesTheThreeColumnDiskFileForADepartment) {
    // One row of three columns makes a page of three places. SALES has two entries with a last
    // name, so the third place stays empty, and Carter would show up there if OPS counted too.
    write_settings(changed(disk_base, {.columns_per_page = 3, .rows_per_page = 1, .pad_char = '-'}));
    write_employees(staff);
    const run_result r = run({"SALES", "OPS"});  // only the first argument counts
    EXPECT_EQ(r.status, 0);
    // Written out by hand: the letter stands before the first entry of each initial, Baker's '*'
    // goes into the slot, and the empty third place still takes its full width before the line end
    // and the page end.
    const std::string expected = "A" + slot(' ', filled("Anders, Eva", '-'), "101") + "  " + "B" +
                                 slot('*', filled("Baker, Tom", '-'), "7") + "  " + " " + empty_slot() + "\r\n" +
                                 disk_page_end;
    EXPECT_TRUE(same_bytes(read_file_bytes("directry.prn"), expected));
}

// A department code with a letter beyond ASCII, typed in a UTF-8 shell or
// passed by the manager as its stored bytes, prints that department.
TEST_F(Program, ADepartmentCodeTypedInUtf8PrintsThatDepartment) {
    write_settings(changed(disk_base, {.columns_per_page = 1, .pad_char = '.'}));
    // Baker's department is stored with the byte 8E, which is Ä in code page 437. Anders in plain
    // SALES shows that the letter is not dropped or matched loosely.
    write_employees({employee("Baker", "Tom", "7",
                              "S\x8E"
                              "LES"),
                     employee("Anders", "Eva", "101", "SALES")});
    // The first code holds Ä as the two UTF-8 bytes C3 84, the second as the stored byte 8E. Both
    // must select Baker and no one else.
    for (const std::string code : {"S\xC3\x84LES",
                                   "S\x8E"
                                   "LES"}) {
        const run_result r = run({code});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(same_bytes(read_file_bytes("directry.prn"), disk_line("Baker", "Tom", "7")));
    }
}

TEST_F(Program, AShortSettingsFileKeepsTheStartValues) {
    // Only the printer types are there: columns 0, so the disk file is
    // created and stays empty.
    write_file_bytes("printer.cfg", " 0  0  1");
    write_employees(staff);
    const run_result r = run({"ALL"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(file_exists("directry.prn"));
    EXPECT_EQ(read_file_bytes("directry.prn"), "");
}

TEST_F(Program, ADiskFileThatCannotBeCreatedIsAFailure) {
    write_settings(disk_base);
    write_employees(staff);
    // A directory cannot be opened for writing or replaced by a file, so the run fails on the name
    // itself and not on a write.
    std::filesystem::create_directory("directry.prn");
    const run_result r = run({"ALL"});
    EXPECT_EQ(r.status, 1);
    // The console gets a sentence for the user, and standard error gets the same reason behind the
    // program's name and the file.
    EXPECT_EQ(r.console, start_line + "Can not create directry.prn: Is a directory\n");
    EXPECT_EQ(r.errors, "scrivo: directry.prn: Is a directory\n");
    EXPECT_TRUE(std::filesystem::is_directory("directry.prn"));
}

// Many entries, some with a line feed in the name, so that the disk file
// is several pieces of the stream long and holds CR LF pairs inside rows.
std::vector<employee_record> many_employees(int count) {
    // Multiplying by 7 mixes the order while keeping the numbers distinct, as long as count is no
    // multiple of 7. With count 50, i = 8 gives 56 % 50 = 6, so N6 comes after N49. Each fifth
    // name ends in a line feed.
    std::vector<employee_record> records;
    for (int i = 0; i < count; ++i)
        records.push_back(
            employee("N" + std::to_string(i * 7 % count) + (i % 5 == 0 ? "\n" : ""), "F", std::to_string(i)));
    return records;
}

// The files of the working directory but the data files and the lock file
// beside them: what a run left behind.
std::vector<std::string> left_behind() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (const std::string n = entry.path().filename().string();
            n != "printer.cfg" && n != "emplist.dat" && n != "emplist.lck")
            names.push_back(n);
    // A directory is listed in no fixed order, so the names are sorted before a test compares
    // them.
    std::sort(names.begin(), names.end());
    return names;
}

// A disk that holds only so many bytes per file: writes beyond the limit
// fail with EFBIG (SIGXFSZ ignored) for as long as it is in scope.
class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process, so it has to be ignored before the limit is
        // lowered. Only then does a write past the limit return EFBIG.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The limit goes back before the signal handler does, so there is no moment in which the low
    // limit and the deadly default are in force together.
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    // A copy would restore the limit and the handler a second time, possibly while another object
    // still relies on them.
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// The old report can survive only if the new one is written elsewhere and takes the name once it
// is complete.
TEST_F(Program, AFailedWriteLeavesThePreviousReportWhole) {
    write_settings(changed(disk_base, {.columns_per_page = 1}));
    const std::string previous(3000, 'p');
    // The write fails on the last piece, or on one of many; at a file size
    // limit or on a full disk.
    for (const bool size_limit : {true, false}) {
        for (const auto& records : {staff, many_employees(4000)}) {
            SCOPED_TRACE(testing::Message() << (size_limit ? "size limit, " : "full disk, ") << records.size());
            write_employees(records);
            write_file_bytes("directry.prn", previous);
            run_result r;
            if (size_limit) {
                // The limit holds for every regular file the process writes, the temporary console
                // stream included. The console text is 22 + 43 = 65 bytes, so it still fits in
                // 100. A longer message or a smaller limit would cut it off.
                const file_size_limit limit(100);
                r = run({"ALL"});
            } else {
                // The object lives until the end of this block, so the whole run happens under it
                // and the checks below happen without it.
                const failing_disk full(failing_disk::fails::writes, 100, ENOSPC);
                r = run({"ALL"});
            }
            EXPECT_EQ(r.status, 1);
            const std::string reason = size_limit ? "File too large" : "No space left on device";
            EXPECT_EQ(r.console, start_line + "Can not write directry.prn: " + reason + "\n");
            EXPECT_EQ(r.errors, "scrivo: directry.prn: " + reason + "\n");
            EXPECT_EQ(read_file_bytes("directry.prn"), previous);
            EXPECT_EQ(left_behind(), std::vector<std::string>{"directry.prn"});  // no scratch file
        }
    }
}

TEST_F(Program, TheReplacedReportKeepsItsMode) {
    write_settings(changed(disk_base, {.columns_per_page = 1}));
    write_employees(staff);
    write_file_bytes("directry.prn", "old");
    // A new file gets 0644 under the common umask of 022, so 0640 can be told from a mode that was
    // not carried over.
    ASSERT_EQ(chmod("directry.prn", 0640), 0);
    EXPECT_EQ(run({"ALL"}).status, 0);
    struct stat st {};
    ASSERT_EQ(stat("directry.prn", &st), 0);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Without this, a run that left the old file alone would pass the mode check.
    EXPECT_NE(read_file_bytes("directry.prn"), "old");
}

TEST_F(Program, APlantedLinkIsReplacedAndItsTargetNeverWritten) {
    write_settings(changed(disk_base, {.columns_per_page = 1}));
    write_employees(staff);
    write_file_bytes("someone-elses", "keep");
    // Opening the name for writing would follow the link and change the other file. Renaming a
    // finished file over the name replaces the link itself.
    std::filesystem::create_symlink("someone-elses", "directry.prn");
    const run_result r = run({"ALL"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file_bytes("someone-elses"), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink("directry.prn"));
    EXPECT_TRUE(same_bytes(
        read_file_bytes("directry.prn"),
        disk_line("Anders", "Eva", "101") + disk_line("Baker", "Tom", "7") + disk_line("Carter", "Ann", "44")));
    EXPECT_EQ(left_behind(), (std::vector<std::string>{"directry.prn", "someone-elses"}));
}

TEST_F(Program, AFifoOrSocketInTheDiskFilesPlaceIsRefusedWithoutWaiting) {
    write_settings(changed(disk_base, {.columns_per_page = 1}));
    write_employees(staff);
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "socket");
        // The FIFO of the first pass has to go, because bind fails on a name that exists.
        std::filesystem::remove("directry.prn");
        if (fifo) {
            // Opening a FIFO for writing waits for a reader, so a program that did not look at the
            // file type first would hang here.
            ASSERT_EQ(mkfifo("directry.prn", 0644), 0);
        } else {
            const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(sock, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, "directry.prn");
            // Binding creates the socket's name in the working directory. Closing the descriptor
            // does not remove it, so the name stays behind for the run to find.
            ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            close(sock);
        }
        const run_result r = run({"ALL"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.console, start_line + "Can not create directry.prn: Not a regular file\n");
        EXPECT_EQ(r.errors, "scrivo: directry.prn: Not a regular file\n");
        // The refused FIFO or socket is still there, and no scratch file lies beside it.
        EXPECT_EQ(left_behind(), std::vector<std::string>{"directry.prn"});
    }
}

TEST_F(Program, AReadErrorOfTheEmployeeFileIsAFailureNotAnEmptyDirectory) {
    write_settings(changed(disk_base, {.columns_per_page = 1}));
    // The old report must survive: a read that fails midway may not pass for a short or empty
    // directory.
    write_file_bytes("directry.prn", "previous");
    // The disk fails past what reading the 34-byte settings file asks for
    // (two reads of at most 4 KiB): within the first batch of records, or
    // after a few (the file holds 884,000 bytes).
    for (const std::size_t good_bytes : {std::size_t{10000}, std::size_t{200000}}) {
        SCOPED_TRACE(good_bytes);
        write_employees(many_employees(4000));
        run_result r;
        {
            // The inner block ends the failing disk before directry.prn is read back. The data
            // files were written before it began.
            const failing_disk disk(failing_disk::fails::reads, good_bytes);
            r = run({"ALL"});
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.console, start_line + "Can not read emplist.dat: Input/output error\n");
        EXPECT_EQ(r.errors, "scrivo: emplist.dat: Input/output error\n");
        EXPECT_EQ(read_file_bytes("directry.prn"), "previous");
    }
}

TEST_F(Program, AFileOfMoreRecordsThanTheTableTakesIsRefusedBeforeReading) {
    write_settings(changed(disk_base, {.columns_per_page = 1}));
    write_file_bytes("directry.prn", "previous");
    // A sparse file, which takes no room: nothing of it may be read.
    const std::uint64_t records = std::uint64_t{most_entries} + 1;
    write_file_bytes("emplist.dat", "");
    // truncate lengthens the empty file without writing data. The count has 64 bits, so
    // multiplying it by the record size does not wrap at 32 bits. A file system that cannot hold
    // such a length skips the test, since nothing could be learned there.
    if (truncate("emplist.dat", static_cast<off_t>(records * sizeof(employee_record))) != 0)
        GTEST_SKIP() << "the file system holds no file that large: " << std::strerror(errno);
    const run_result r = run({"ALL"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, start_line + "Can not read emplist.dat: File too large\n");
    EXPECT_EQ(r.errors, "scrivo: emplist.dat: File too large\n");
    EXPECT_EQ(read_file_bytes("directry.prn"), "previous");
}

TEST_F(Program, ReadsUnderTheDirectorysLockAndWaitsForAWriter) {
    write_settings(changed(disk_base, {.columns_per_page = 1}));
    write_employees(staff);
    // This lock belongs to the test and stands for another manager. It is held across both runs
    // until the callback below releases it.
    directory_lock writer;
    ASSERT_EQ(writer.acquire("emplist.dat", lock_mode::exclusive), failed::nothing);

    // A writer that keeps the lock for the whole wait: nothing is printed.
    run_result r = run({"ALL"}, "", no_lock_wait);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, start_line + "Can not read emplist.dat: Another manager is changing the directory\n");
    EXPECT_EQ(r.errors, "scrivo: emplist.dat: Another manager is changing the directory\n");
    EXPECT_FALSE(file_exists("directry.prn"));

    // One that is done after the first try: the report follows.
    std::vector<int> asked;
    // The callback plays the writer finishing its work: it releases the lock and returns true to
    // have the program go on.
    r = run({"ALL"}, "", [&](int failed_tries) {
        asked.push_back(failed_tries);
        writer.release();
        return true;
    });
    EXPECT_EQ(r.status, 0);
    // The callback is asked with 1 after the first failed try and with 0 once the lock has been
    // had. It calls release both times, so release has to bear a call with no lock held.
    EXPECT_EQ(asked, (std::vector<int>{1, 0}));
    EXPECT_EQ(read_file_bytes("directry.prn"),
              disk_line("Anders", "Eva", "101") + disk_line("Baker", "Tom", "7") + disk_line("Carter", "Ann", "44"));
}

TEST_F(Program, ADiskFileOfManyPiecesIsWrittenWhole) {
    // The same settings go into the file and into render_report, so the expected bytes follow any
    // change made here.
    const printer_settings s = changed(disk_base, {.columns_per_page = 3, .pad_char = '.'});
    write_settings(s);
    const std::vector<employee_record> records = many_employees(4000);
    write_employees(records);
    const run_result r = run({"ALL"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, start_line);
    const std::string file = read_file_bytes("directry.prn");
    EXPECT_GT(file.size(), 2u * 64 * 1024);  // more than two pieces of the stream
    // Compared with the rendering in memory, this checks that no piece is lost, doubled or out of
    // order on its way to the disk. The layout itself is spelled out by hand in the smaller tests.
    EXPECT_TRUE(same_bytes(file, render_report(s, records, "ALL", "")));
}

TEST_F(Program, TheInProcessRendererFromFileBytesGivesTheProgramsFile) {
    // A settings file with white space before its pad character and an
    // employee file with a short piece at its end, as the program reads them.
    write_file_bytes("printer.cfg", " 0  0  1  2  3  0  1  0  6  0  0 \n\n  -");
    // The four bytes at the end are shorter than a record. They must not become an entry or an
    // error.
    const std::string employees = bytes_of(many_employees(50)) + "Tail";
    write_file_bytes("emplist.dat", employees);
    const run_result r = run({"ALL"});
    EXPECT_EQ(r.status, 0);
    const std::string file = read_file_bytes("directry.prn");
    EXPECT_TRUE(same_bytes(file, render_report_bytes(read_file_bytes("printer.cfg"), employees, "ALL", "")));
    // The first comparison starts from the raw bytes of both files, this one from parsed settings
    // and exactly 50 records. Together they show that the white space before the pad character is
    // skipped and the short piece is ignored.
    EXPECT_TRUE(same_bytes(
        file, render_report(changed(disk_base, {.rows_per_page = 3, .pad_char = '-'}), many_employees(50), "ALL", "")));
}

// --- The print spooler ---------------------------------------------------------

class Spooler : public Program {
protected:
    // The base class is built first, so work already exists when this path is made from it.
    std::string bin = work.path() + "/bin";
    std::string saved_path;

    void SetUp() override {
        const char* p = std::getenv("PATH");
        // The value is copied because the pointer from getenv may no longer hold once setenv has
        // changed the variable. An unset PATH gives a null pointer, which a string cannot be made
        // from.
        saved_path = p ? p : "";
        std::filesystem::create_directory(bin);
        // PATH holds this directory and nothing else, so a real lp on the machine can never be
        // started. It is also why the script calls cat and readlink by their full paths.
        setenv("PATH", bin.c_str(), 1);
    }
    void TearDown() override { setenv("PATH", saved_path.c_str(), 1); }

    // A stand-in lp: notes its arguments and where its standard output goes,
    // reads its input (unless told not to) and ends as the tail says.
    void stand_in(const std::string& tail, bool reads = true) {
        const std::string dir = work.path();
        // Arguments are appended one to a line, so a second call of lp would show in lp.args.
        // Inside $(...) the variable $$ is still the script's own process, so readlink reports the
        // script's standard output and not the pipe of the substitution. The paths stand in single
        // quotes, so the working directory's name must not contain one.
        std::string script =
            "#!/bin/sh\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
            dir +
            "/lp.args'; done\n"
            "out=$(/bin/readlink /proc/$$/fd/1)\n"
            "printf '%s\\n' \"$out\" > '" +
            dir +
            "/lp.stdout'\n"
            "echo 'request id is stand-in-1 (1 file(s))'\n";
        // Without this line the script ends with its input unread. That closes the last reading
        // end of the pipe, and further writes fail with EPIPE.
        if (reads) script += "/bin/cat > '" + dir + "/lp.stdin'\n";
        script += tail;
        write_file_bytes(bin + "/lp", script);
        // The file must be executable, or looking it up on PATH would not start it.
        chmod((bin + "/lp").c_str(), 0755);
    }
};

TEST_F(Spooler, GetsTheWholeStreamThroughOneRawQuietCall) {
    stand_in("exit 0\n");
    write_settings(changed(generic_base, {.columns_per_page = 1, .left_margin = 2, .pad_char = '.'}));
    write_employees(staff);
    const run_result r = run({"ALL"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, start_line);
    // The option -s keeps lp from printing the request id, and -o raw has the printer bytes passed
    // on unfiltered. Exactly three lines also prove a single call.
    EXPECT_EQ(read_file_bytes("lp.args"), "-s\n-o\nraw\n");
    // The script prints a request id in spite of -s, and it must not reach the console.
    EXPECT_EQ(read_file_bytes("lp.stdout"), "/dev/null\n");
    // Generic, 1 column, margin 2: no sequence, no date.
    const std::string M = "  ";
    // The expected stream is built by hand. A lone carriage return goes back to the start of the
    // row without a feed, so the letter, the rule and the entry are printed over one another on
    // the same row.
    std::string e = row_start + M + "\r" + M;
    e += row_start + M + "A\r" + M + rule() + "\r" + M + " " + slot(' ', filled("Anders, Eva", '.'), "101");
    e += row_start + M + "B\r" + M + rule() + "\r" + M + " " + slot('*', filled("Baker, Tom", '.'), "7");
    e += row_start + M + "C\r" + M + rule() + "\r" + M + " " + slot(' ', filled("Carter, Ann", '.'), "44");
    // A row with an empty slot follows the last entry, and a form feed ends the page.
    e += row_start + M + " " + empty_slot() + "\x0c";
    EXPECT_TRUE(same_bytes(read_file_bytes("lp.stdin"), e));
    EXPECT_FALSE(file_exists("directry.prn"));
}

TEST_F(Spooler, AStreamLargerThanAPipeArrivesWhole) {
    stand_in("exit 0\n");
    const printer_settings s = changed(epson_base, {.condensed = 1, .lines_per_inch = 8, .pad_char = '.'});
    write_settings(s);
    std::vector<employee_record> records;
    // 7 and 4000 have no common factor, so the 4000 names are all different and arrive unsorted.
    for (int i = 0; i < 4000; ++i) records.push_back(employee("N" + std::to_string(i * 7 % 4000), "F", "1"));
    write_employees(records);
    const run_result r = run({"ALL"}, "07/04/26");
    EXPECT_EQ(r.status, 0);
    const std::string stream = read_file_bytes("lp.stdin");
    // A Linux pipe holds 64 KiB by default. More than 100000 bytes cannot wait in it, so the
    // program has to keep writing while lp reads.
    EXPECT_GT(stream.size(), 100000u);
    EXPECT_TRUE(same_bytes(stream, render_report(s, records, "ALL", "07/04/26")));
}

// The tail is the end of the lp script, and reads says whether the script takes its input first.
// The message is what follows the start line on the console, without its line feed, while errors
// is the whole of standard error.
struct refusal_case {
    const char* name;
    std::string tail;
    bool reads;
    std::string message;
    std::string errors;  // standard error
};

// Cases show by their names in test output.
void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.name; }

class SpoolerRefusal : public Spooler, public ::testing::WithParamInterface<refusal_case> {};

TEST_P(SpoolerRefusal, IsReportedAsAFailure) {
    stand_in(GetParam().tail, GetParam().reads);
    write_settings(changed(generic_base, {.columns_per_page = 1}));
    // Larger than a pipe holds, so a spooler that does not read makes the
    // writes fail.
    std::vector<employee_record> records;
    for (int i = 0; i < 3000; ++i) records.push_back(employee("Name" + std::to_string(i), "F", "1"));
    write_employees(records);
    const run_result r = run({"ALL"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, start_line + GetParam().message + "\n");
    EXPECT_EQ(r.errors, GetParam().errors);
}

// A bad exit status wins over the broken pipe it may cause: status 2 without reading is reported
// as a status. Only when lp ends with 0 is the failed write the reason, and the program must
// survive SIGPIPE to say so. In the last case the blank line at the end is passed over and the
// last line with text becomes the reason.
const refusal_case refusal_cases[] = {
    {"NonZeroStatus", "exit 3\n", true, "The print spooler did not accept the job (lp exit status 3).",
     "scrivo: lp: exit status 3\n"},
    {"NonZeroStatusWithoutReading", "exit 2\n", false, "The print spooler did not accept the job (lp exit status 2).",
     "scrivo: lp: exit status 2\n"},
    {"KilledBySignal", "kill -9 $$\n", true, "The print spooler did not accept the job (lp ended by signal 9).",
     "scrivo: lp: ended by signal 9\n"},
    {"StopsReadingButSaysYes", "exit 0\n", false, "Can not send the report to the print spooler (lp): Broken pipe",
     "scrivo: lp: Broken pipe\n"},
    // The spooler's own last line is the reason; what it said before is
    // passed on as it was.
    {"SaysWhy", "echo 'lp: Error - No default destination.' >&2; exit 1\n", true,
     "The print spooler did not accept the job (lp exit status 1).", "scrivo: lp: Error - No default destination.\n"},
    {"SaysMoreThanOneLine", "printf 'lp: warning\\nlp: Error - The printer is gone.\\n\\n' >&2; exit 1\n", true,
     "The print spooler did not accept the job (lp exit status 1).",
     "lp: warning\nscrivo: lp: Error - The printer is gone.\n"},
};

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Spoolers, SpoolerRefusal, ::testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Spooler, WhatAnAcceptingSpoolerSaysIsPassedOn) {
    // The note goes to standard error while the status is 0. It must come through without the
    // program's name before it, because nothing failed.
    stand_in("echo 'lp: warning: a note' >&2\nexit 0\n");
    write_settings(changed(generic_base, {.columns_per_page = 1}));
    write_employees(staff);
    const run_result r = run({"ALL"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, start_line);
    EXPECT_EQ(r.errors, "lp: warning: a note\n");
}

TEST_F(Spooler, NoLpOnPathIsAFailure) {
    write_settings(changed(hp_base, {.columns_per_page = 3, .landscape = 1, .portrait = 0}));
    write_employees(staff);
    const run_result r = run({"ALL"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, start_line + "Can not start the print spooler (lp): No such file or directory\n");
    EXPECT_EQ(r.errors, "scrivo: lp: No such file or directory\n");
}

// --- A console that is a terminal ---------------------------------------------------

class TerminalConsole : public Program {
protected:
    // The test reads from master what the program writes to console, the other end of the same
    // terminal. The start values let TearDown tell what a SetUp that stopped early has opened.
    int master = -1;
    std::FILE* console = nullptr;

    void SetUp() override {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // process.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        // The other end can be opened only after grantpt and unlockpt have succeeded.
        const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);  // no line-end translation on the way out
        tcsetattr(slave, TCSANOW, &t);
        // The stream takes over the descriptor, so closing the stream in TearDown closes both.
        console = fdopen(slave, "w");
        ASSERT_NE(console, nullptr);
    }
    void TearDown() override {
        if (console) std::fclose(console);
        if (master >= 0) close(master);
    }

    // Returns the bytes the terminal received and puts the exit status into status. Nothing reads
    // the master during the run, so the output must fit into the terminal's buffer, or the program
    // would block.
    std::string run_on_terminal(const std::vector<std::string>& args, int& status) {
        std::vector<std::string> words = {"scrivo"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        scrivo_context context;
        context.console = console;
        context.errors = std::tmpfile();
        status = scrivo_main(static_cast<int>(words.size()), argv.data(), context);
        std::fclose(context.errors);
        // Text still in the stream's buffer would not reach the master and would be missing from
        // the result.
        std::fflush(console);
        std::string seen;
        pollfd p{master, POLLIN, 0};
        // The console stays open, so the master never reports an end of file. A pause of 100 ms
        // without new bytes counts as the end.
        while (poll(&p, 1, 100) > 0) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            seen.append(buf, static_cast<std::size_t>(n));
        }
        return seen;
    }
};

// The first sequence erases the whole screen and the second moves the cursor to the top left
// corner.
const std::string clear_screen = "\x1b[2J\x1b[H";
const std::string place_start_line = "\x1b[12;25H";  // row 12, column 25, from 1

TEST_F(TerminalConsole, IsClearedAndTheLinePlaced) {
    write_settings(changed(disk_base, {.columns_per_page = 1}));
    write_employees(staff);
    int status = -1;
    // The screen is cleared once before the line is placed and again after success, so nothing of
    // the run stays visible.
    EXPECT_EQ(run_on_terminal({"ALL"}, status), clear_screen + place_start_line + start_line + clear_screen);
    EXPECT_EQ(status, 0);
}

TEST_F(TerminalConsole, WithoutAnArgumentIsLeftAsItIs) {
    // No data files are written, so the usage error has to be found before the files are looked
    // for and before the screen is cleared.
    int status = -1;
    EXPECT_EQ(run_on_terminal({}, status), "");
    EXPECT_EQ(status, 2);
}

TEST_F(TerminalConsole, KeepsAFailureMessageOnTheScreen) {
    write_employees(staff);
    int status = -1;
    // The second clearing is missing here on purpose: it would wipe the message away before anyone
    // could read it.
    EXPECT_EQ(run_on_terminal({"ALL"}, status), clear_screen + place_start_line + start_line + file_not_found);
    EXPECT_EQ(status, 1);
}

}  // namespace

namespace {

// While SIGCHLD is ignored the system discards the status of ended children, and waiting for one
// fails with ECHILD. The program must deal with a setting inherited from its caller, or status 4
// would be lost.
TEST_F(Spooler, LearnsTheSpoolersStatusEvenWithSigchldIgnored) {
    stand_in("exit 4\n");
    write_settings(changed(generic_base, {.columns_per_page = 1}));
    write_employees(staff);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGCHLD, &ignore, &previous);
    const run_result r = run({"ALL"});
    // The old handling is restored before the checks, since the setting belongs to the whole
    // process and later tests start children too.
    sigaction(SIGCHLD, &previous, nullptr);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, start_line + "The print spooler did not accept the job (lp exit status 4).\n");
}

}  // namespace
