// The printer program as a process: what it hands to the print spooler, what
// it writes to "directry.prn", and how it reports a spooler or a file it
// cannot use. A stand-in `lp`, first on PATH, records its arguments, its
// environment and the bytes it was given.
//
// The page-1 header of the 2- and 3-column printer layouts holds today's
// date. The tests take those eight bytes from the stream that arrived, check
// that they are the local date (read before or after the run, so a run over
// midnight passes too) and then compare the whole stream with the report
// made for that date.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "printer/scrivo.h"
#include "tests/support/settings_values.h"
#include "tests/support/spooler_env.h"
#include "tests/support/test_dir.h"

namespace {

using namespace spooler_env;

constexpr const char* file_not_found = "\nFile not found\n";
constexpr const char* lp_arguments = "-s\n-o\nraw\n--\n";  // one call of lp -s -o raw
constexpr std::size_t pipe_buffer = 65536;                 // Linux's default

// The non-empty console lines of a run other than the start-up line: what
// the printer program said on its console.
std::vector<std::string> own_messages(const run_result& r) {
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \r") == std::string::npos) continue;
        if (line.find("Printing Directory...") != std::string::npos) continue;
        lines.push_back(line);
    }
    return lines;
}

// The lines of a run's standard error.
std::vector<std::string> error_lines(const run_result& r) {
    std::vector<std::string> lines;
    std::istringstream in(r.err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string describe(const run_result& r) {
    std::ostringstream o;
    o << "started " << r.started << ", exited " << r.exited << " with " << r.exit_code << ", signal " << r.signal
      << ", timed out " << r.timed_out << "\nstdout: " << r.out << "\nstderr: " << r.err;
    return o.str();
}

class ScrivoProcess : public ::testing::Test {
protected:
    temp_work_dir work;
    stand_in_lp lp{work.path()};

    // Runs scrivo with the stand-in (or another directory) alone on PATH.
    run_result run(const std::vector<std::string>& args, const std::string& path_dir = "",
                   const std::vector<std::string>& more_env = {}) {
        std::vector<std::string> set{"PATH=" + (path_dir.empty() ? lp.bin : path_dir)};
        set.insert(set.end(), more_env.begin(), more_env.end());
        return run_process(built_program("scrivo"), args, environment_with(set, {"LPDEST", "PRINTER"}));
    }
};

// A small directory with every kind of entry the report treats differently:
// group starts in upper and lower case, highlights, bytes above 127, a
// record with no last name, one marked for deletion, an empty extension, an
// extension ending in the pad character and a name text longer than 27.
std::vector<employee_record> mixed_directory() {
    std::vector<employee_record> r;
    r.push_back(employee("Baker", "Tom", "7", "SALES", '*'));
    r.push_back(employee("Anders", "Eva", "101", "SALES"));
    r.push_back(employee("M\x81ller", "J\x94rg", "2\xe1", "ENG"));
    r.push_back(employee("anders", "lower", "5", "ENG"));
    r.push_back(employee("", "Nolast", "9", "SALES"));
    r.push_back(employee("Castellanos-Ri", "Maximilianus", "123456789", "ENG", '*'));
    r.push_back(employee("Adams", "", "", "OPS"));
    r.push_back(employee("Carter", "Ann", "44.", "OPS"));
    employee_record marked = employee("Dunn", "Lee", "33", "OPS");
    marked.delete_mark = '*';
    r.push_back(marked);
    return r;
}

// Enough entries that the report is many times larger than a pipe's buffer.
std::vector<employee_record> large_directory(int count) {
    std::vector<employee_record> r;
    const char* firsts[] = {"Ann", "Bob", "Cy", "Dee", "Ed"};
    for (int i = 0; i < count; ++i) {
        std::string last(1, static_cast<char>('A' + i % 26));
        last += "name" + std::to_string(i * 7919 % 100000);
        r.push_back(employee(last, firsts[i % 5], std::to_string(100 + i), "ENG", i % 9 == 0 ? '*' : ' '));
    }
    return r;
}

// --- The stream that reaches the spooler ------------------------------------

struct stream_case {
    const char* name;
    printer_settings settings;
    int records;  // 0: the mixed directory; otherwise a large one of that many
};

void PrintTo(const stream_case& c, std::ostream* os) { *os << c.name; }

const stream_case stream_cases[] = {
    {"HpThreeColumnsLandscape",
     changed(
         hp_base,
         {.columns_per_page = 3, .rows_per_page = 4, .landscape = 1, .portrait = 0, .left_margin = 5, .pad_char = '.'}),
     0},
    {"HpTwoColumnsPortrait",
     changed(hp_base, {.rows_per_page = 3, .lines_per_inch = 8, .display_color = 1, .pad_char = '-'}), 0},
    {"EpsonTwoColumnsCondensed",
     changed(epson_base, {.rows_per_page = 2, .condensed = 1, .lines_per_inch = 4, .left_margin = 3, .pad_char = '.'}),
     0},
    {"EpsonOneColumn", changed(epson_base, {.columns_per_page = 1, .left_margin = 2}), 0},
    {"GenericThreeColumns",
     changed(generic_base, {.columns_per_page = 3, .rows_per_page = 5, .left_margin = 1, .pad_char = '.'}), 0},
    {"EpsonTwoColumnsLargerThanAPipe", changed(epson_base, {.pad_char = '.'}), 6000},
    {"HpThreeColumnsLargerThanAPipe",
     changed(
         hp_base,
         {.columns_per_page = 3, .rows_per_page = 60, .landscape = 1, .portrait = 0, .condensed = 1, .pad_char = '.'}),
     6000},
};

class ScrivoStream : public ScrivoProcess, public ::testing::WithParamInterface<stream_case> {};

TEST_P(ScrivoStream, ReachesTheSpoolerUnchangedThroughOneRawCall) {
    const stream_case& c = GetParam();
    const auto records = c.records ? large_directory(c.records) : mixed_directory();
    if (c.records) {
        ASSERT_GT(render_report(c.settings, records, "ALL", "").size(), pipe_buffer * 2);
    }
    write_settings(c.settings);
    write_employees(records);

    const std::string before = local_date_text();
    const run_result r = run({"ALL"});
    const std::string after = local_date_text();

    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exit_code, 0) << describe(r);
    EXPECT_EQ(lp.args(), lp_arguments);
    EXPECT_TRUE(is_report(lp.input(), c.settings, records, "ALL", before, after));
    EXPECT_FALSE(file_exists("directry.prn"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScrivoStream, ::testing::ValuesIn(stream_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrivoProcess, LeavesTheDestinationToTheSpoolerAndItsEnvironment) {
    // No -d: lp takes LPDEST or PRINTER from the environment scrivo passes on.
    write_settings(epson_base);
    write_employees(mixed_directory());
    const run_result r = run({"ALL"}, "", {"LPDEST=rwfront", "PRINTER=rwback"});
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exit_code, 0) << describe(r);
    EXPECT_EQ(lp.args(), lp_arguments);
    EXPECT_EQ(lp.env(), "LPDEST=rwfront PRINTER=rwback\n");
}

// --- Which entries are printed -----------------------------------------------

struct selection_case {
    const char* name;
    const char* argument;
    std::vector<std::string> printed;  // "Last, First" of each entry printed
};

void PrintTo(const selection_case& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> every_entry = {"Anders, Eva", "Baker, Tom", "Carter, Ann",
                                              "Dunn, Lee",   "Evans, Rob", "Fox, Kim"};

const selection_case selection_cases[] = {
    {"AllSelectsEveryEntryWithALastName", "ALL", every_entry},
    {"DepartmentCode", "SALES", {"Anders, Eva"}},
    {"LowerCaseAllIsJustADepartmentCode", "all", {"Baker, Tom"}},
    {"CodesAreCaseSensitive", "sales", {"Fox, Kim"}},
    {"NoEntryOfThatDepartment", "NONE", {}},
};

class ScrivoSelection : public ScrivoProcess, public ::testing::WithParamInterface<selection_case> {};

TEST_P(ScrivoSelection, PrintsExactlyTheChosenEntries) {
    const std::vector<employee_record> records = {
        employee("Anders", "Eva", "101", "SALES"), employee("Baker", "Tom", "7", "all"),
        employee("Carter", "Ann", "22", "ALL"),    employee("Dunn", "Lee", "33", ""),
        employee("", "Nolast", "44", "SALES"),     employee("Evans", "Rob", "55", "SALE"),
        employee("Fox", "Kim", "66", "sales"),
    };
    // Generic printer, one column: the names stand in the stream as plain text.
    const printer_settings s = changed(generic_base, {.columns_per_page = 1});
    write_settings(s);
    write_employees(records);

    const run_result r = run({GetParam().argument});
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exit_code, 0) << describe(r);
    EXPECT_EQ(lp.args(), lp_arguments);
    const std::string stream = lp.input();
    EXPECT_TRUE(is_report(stream, s, records, GetParam().argument, "", ""));
    for (const auto& name : every_entry) {
        const bool wanted =
            std::find(GetParam().printed.begin(), GetParam().printed.end(), name) != GetParam().printed.end();
        EXPECT_EQ(stream.find(name) != std::string::npos, wanted) << name;
    }
    EXPECT_EQ(stream.find("Nolast"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Arguments, ScrivoSelection, ::testing::ValuesIn(selection_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrivoProcess, OnlyTheFirstArgumentSelects) {
    const std::vector<employee_record> records = {employee("Anders", "Eva", "101", "SALES"),
                                                  employee("Baker", "Tom", "7", "OPS")};
    const printer_settings s = changed(generic_base, {.columns_per_page = 1});
    write_settings(s);
    write_employees(records);
    const run_result r = run({"SALES", "OPS"});
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exit_code, 0) << describe(r);
    EXPECT_TRUE(is_report(lp.input(), s, records, "SALES", "", ""));
}

TEST_F(ScrivoProcess, WithoutAnArgumentPrintsNothingAndShowsTheUsage) {
    write_settings(epson_base);
    write_employees(mixed_directory());
    const run_result r = run({});
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exit_code, 2) << describe(r);
    EXPECT_EQ(r.out, "") << describe(r);
    EXPECT_EQ(r.err.rfind("Usage: scrivo ALL | DEPT\n", 0), 0u) << describe(r);
    EXPECT_FALSE(lp.called());
    EXPECT_FALSE(file_exists("directry.prn"));
}

// --- The disk file ------------------------------------------------------------

struct disk_case {
    const char* name;
    printer_settings settings;
};

void PrintTo(const disk_case& c, std::ostream* os) { *os << c.name; }

const disk_case disk_cases[] = {
    {"OneColumn", changed(disk_base, {.columns_per_page = 1, .left_margin = 4, .pad_char = '.'})},
    {"TwoColumns", changed(disk_base, {.rows_per_page = 3, .left_margin = 4, .pad_char = '.'})},
    {"ThreeColumns", changed(disk_base, {.columns_per_page = 3, .rows_per_page = 2, .pad_char = '-'})},
    // The disk wins over a printer type set beside it.
    {"DiskBesideEpsonAndHp", changed(epson_base, {.printer_hp = 1,
                                                  .printer_disk = 1,
                                                  .rows_per_page = 4,
                                                  .landscape = 1,
                                                  .portrait = 0,
                                                  .condensed = 1,
                                                  .lines_per_inch = 8,
                                                  .left_margin = 3,
                                                  .pad_char = '.'})},
};

class ScrivoDisk : public ScrivoProcess, public ::testing::WithParamInterface<disk_case> {};

TEST_P(ScrivoDisk, WritesDirectryPrnAndNeverCallsTheSpooler) {
    const auto records = mixed_directory();
    write_settings(GetParam().settings);
    write_employees(records);
    // An old file is replaced whole.
    write_file_bytes("directry.prn", std::string(100000, 'x'));

    const run_result r = run({"ALL"});
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exit_code, 0) << describe(r);
    EXPECT_FALSE(lp.called());
    EXPECT_TRUE(same_bytes(read_file_bytes("directry.prn"),
                           render_report(GetParam().settings, records, "ALL", local_date_text())));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScrivoDisk, ::testing::ValuesIn(disk_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Failures -----------------------------------------------------------------

TEST_F(ScrivoProcess, MissingDataFilesAreReportedAndNothingIsPrinted) {
    struct missing_case {
        const char* name;
        bool settings, employees;
    };
    for (const missing_case c :
         {missing_case{"no printer.cfg", false, true}, missing_case{"no emplist.dat", true, false},
          missing_case{"neither file", false, false}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(settings_file_name);
        std::filesystem::remove("emplist.dat");
        // The settings ask for the disk file, so a report of either kind
        // would leave a trace.
        if (c.settings) write_settings(disk_base);
        if (c.employees) write_employees(mixed_directory());

        const run_result r = run({"ALL"});
        ASSERT_TRUE(r.exited) << describe(r);
        EXPECT_NE(r.exit_code, 0) << describe(r);
        EXPECT_NE(r.out.find(file_not_found), std::string::npos) << describe(r);
        EXPECT_FALSE(lp.called());
        EXPECT_FALSE(file_exists("directry.prn"));
    }
}

TEST_F(ScrivoProcess, AnUncreatableDiskFileIsReportedAsAFailure) {
    write_settings(changed(disk_base, {.columns_per_page = 3}));
    write_employees(mixed_directory());
    std::filesystem::create_directory("directry.prn");

    const run_result r = run({"ALL"});
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_NE(r.exit_code, 0) << describe(r);
    EXPECT_EQ(own_messages(r).size(), 1u) << describe(r);
    EXPECT_EQ(r.err, "scrivo: directry.prn: Is a directory\n") << describe(r);
    EXPECT_FALSE(lp.called());
    EXPECT_TRUE(std::filesystem::is_directory("directry.prn"));
}

// Started under a file-size limit (`ulimit -f`) with the limit's signal at
// its default, which would end the program at the first write past it: the
// disk file that cannot be written is a failure like any other, said so,
// and the old report stays.
TEST_F(ScrivoProcess, AFileSizeLimitIsAFailedWriteNotAnEnd) {
    write_settings(changed(disk_base, {.columns_per_page = 1}));
    write_employees(large_directory(200));
    const std::string previous(3000, 'p');
    write_file_bytes("directry.prn", previous);

    constexpr rlim_t limit_bytes = 1000;  // far less than the report
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = limit_bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The child starts with SIGXFSZ at its default whatever this process has.
    const auto previous_action = std::signal(SIGXFSZ, SIG_DFL);
    const run_result r = run({"ALL"});
    std::signal(SIGXFSZ, previous_action);
    setrlimit(RLIMIT_FSIZE, &saved);

    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exit_code, 1) << describe(r);
    EXPECT_EQ(r.err, "scrivo: directry.prn: File too large\n") << describe(r);
    EXPECT_EQ(read_file_bytes("directry.prn"), previous);
    EXPECT_FALSE(lp.called());
}

struct refusal_case {
    const char* name;
    bool reads_input;  // whether the spooler reads the job before it gives up
    int records;
};

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.name; }

const refusal_case refusal_cases[] = {
    {"AfterReadingTheJob", true, 0},
    {"WithoutReadingAJobLargerThanAPipe", false, 6000},
};

class ScrivoRefused : public ScrivoProcess, public ::testing::WithParamInterface<refusal_case> {};

TEST_P(ScrivoRefused, ASpoolerThatRefusesTheJobIsAFailure) {
    stand_in_lp refusing(work.path() + "/refusing", 1, GetParam().reads_input);
    const printer_settings s = changed(epson_base, {.pad_char = '.'});
    const auto records = GetParam().records ? large_directory(GetParam().records) : mixed_directory();
    if (GetParam().records) {
        ASSERT_GT(render_report(s, records, "ALL", "").size(), pipe_buffer * 2);
    }
    write_settings(s);
    write_employees(records);

    const run_result r = run({"ALL"}, refusing.bin);
    // It ends by itself with a message, not by a broken pipe; the spooler's
    // last words are the reason.
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_NE(r.exit_code, 0) << describe(r);
    EXPECT_EQ(own_messages(r).size(), 1u) << describe(r);
    EXPECT_EQ(r.err, "scrivo: lp: stand-in lp: job refused\n") << describe(r);
    EXPECT_EQ(refusing.args(), lp_arguments);
}

INSTANTIATE_TEST_SUITE_P(Spooler, ScrivoRefused, ::testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrivoProcess, AMachineWithoutLpGetsAClearMessage) {
    write_settings(changed(hp_base, {.columns_per_page = 3, .landscape = 1, .portrait = 0}));
    write_employees(mixed_directory());
    const std::string empty_bin = work.path() + "/empty-bin";
    std::filesystem::create_directory(empty_bin);

    const run_result r = run({"ALL"}, empty_bin);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_NE(r.exit_code, 0) << describe(r);
    const auto messages = own_messages(r);
    ASSERT_EQ(messages.size(), 1u) << describe(r);
    EXPECT_EQ(error_lines(r), std::vector<std::string>{"scrivo: lp: No such file or directory"}) << describe(r);
    std::string lower = messages[0];
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(lower.find("lp") != std::string::npos || lower.find("spooler") != std::string::npos) << messages[0];
    EXPECT_FALSE(file_exists("directry.prn"));
}

// --- The console ------------------------------------------------------------------

TEST_F(ScrivoProcess, AConsoleThatIsNotATerminalGetsNoControlSequences) {
    write_employees(mixed_directory());
    for (const printer_settings& s :
         {changed(hp_base, {.columns_per_page = 3, .landscape = 1, .portrait = 0, .pad_char = '.'}),
          changed(disk_base, {.pad_char = '.'})}) {
        SCOPED_TRACE(format_settings(s));
        write_settings(s);
        const run_result r = run({"ALL"});
        ASSERT_TRUE(r.exited) << describe(r);
        EXPECT_EQ(r.exit_code, 0) << describe(r);
        EXPECT_NE(r.out.find("Printing Directory..."), std::string::npos) << describe(r);
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << describe(r);
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << describe(r);
        EXPECT_EQ(own_messages(r).size(), 0u) << describe(r);
    }
}

}  // namespace
