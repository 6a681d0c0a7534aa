// The manager on a real terminal in tmux, with the built programs side by
// side: Print Directory and Print Group hand the terminal to the scrivo
// beside ringwell, whose report reaches a stand-in `lp`; a failing spooler
// is reported; Delete Marked, Highlight Dept. and Import ASCII File change
// "emplist.dat" as they should.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/record.h"
#include "tests/support/manager_texts.h"
#include "tests/support/record_bytes.h"
#include "tests/support/settings_values.h"
#include "tests/support/test_dir.h"
#include "tests/support/tmux_session.h"

namespace {

std::string record(const std::string& first, const std::string& last, const std::string& phone, const std::string& dept,
                   char highlight = ' ', char mark = 0) {
    return record_bytes(employee(last, first, phone, dept, highlight, mark));
}

// Polls until the file holds something, up to the timeout.
bool wait_for_file(const std::string& path, int timeout_ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (!read_file_bytes(path).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The report with its date text (MM/DD/YY) masked, so that two runs on
// either side of midnight still compare.
std::string without_date(std::string report) {
    auto digit = [&](std::size_t i) { return report[i] >= '0' && report[i] <= '9'; };
    for (std::size_t i = 0; i + 8 <= report.size(); ++i) {
        if (digit(i) && digit(i + 1) && report[i + 2] == '/' && digit(i + 3) && digit(i + 4) && report[i + 5] == '/' &&
            digit(i + 6) && digit(i + 7))
            report.replace(i, 8, "##/##/##");
    }
    return report;
}

// A working directory with the settings, an employee file and a stand-in
// `lp` (first on PATH). The stand-in waits until the test lets it go (the
// file "go"), so that the test sees the manager's screen handed over; it
// then appends what it is given to lp.out, its arguments to lp.args, and
// ends with `status`.
class files_session {
public:
    explicit files_session(const std::string& employees, int lp_status = 0) {
        write_file_bytes("printer.cfg", epson_base_bytes);
        write_file_bytes("emplist.dat", employees);
        mkdir("bin", 0755);
        const std::string lp = dir.path() + "/bin/lp";
        const std::string d = "'" + dir.path() + "/";
        write_file_bytes(lp,
                         "#!/bin/sh\n"
                         "n=0\n"
                         "while [ ! -e " +
                             d +
                             "go' ] && [ $n -lt 1000 ]; do sleep 0.01; n=$((n+1)); done\n"
                             "cat >> " +
                             d +
                             "lp.out'\n"
                             "printf '%s\\n' \"$*\" >> " +
                             d +
                             "lp.args'\n"
                             "exit " +
                             std::to_string(lp_status) + "\n");
        chmod(lp.c_str(), 0755);
    }

    // The command line that starts the manager with that PATH; the one
    // argument skips the title screen.
    std::string command() const {
        return "env PATH='" + dir.path() + "/bin':\"$PATH\" " + built_program("ringwell") + " x";
    }

    // Runs the built scrivo directly with the same PATH and returns what
    // reached the stand-in `lp`, leaving lp.out as it was.
    std::string direct_report(const std::string& argument) const {
        const std::string saved = read_file_bytes("lp.out");
        std::remove("lp.out");
        write_file_bytes("go", "");
        const std::string cmd = "cd '" + dir.path() + "' && env PATH='" + dir.path() + "/bin':\"$PATH\" " +
                                built_program("scrivo") + " '" + argument + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        const std::string report = read_file_bytes("lp.out");
        write_file_bytes("lp.out", saved);
        std::remove("lp.args");
        std::remove("go");
        return report;
    }

    // Runs one report through the stand-in: waits until the manager has
    // handed the terminal over (its menu gone), lets the spooler go, and
    // waits until it has taken the whole report. The spooler is held again
    // afterwards.
    static void release_spooler(tmux_session& s) {
        ASSERT_TRUE(s.wait_for_no_text(menu_heading)) << s.screen_text();
        write_file_bytes("go", "");
        ASSERT_TRUE(wait_for_file("lp.args")) << s.screen_text();
        EXPECT_EQ(read_file_bytes("lp.args"), "-s -o raw\n");
        std::remove("lp.args");
        std::remove("go");
    }

    temp_work_dir dir;
};

const std::string sample_employees = record("John", "Smith", "4321", "SALES", '*') +
                                     record("Mary", "Jones", "200", "HR") + record("Ann", "Adams", "100", "SALES");

TEST(TerminalFiles, PrintDirectoryAndPrintGroupReachTheSpooler) {
    files_session env(sample_employees);
    tmux_session s(env.command(), env.dir.path());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();

    // Print Directory: the whole directory, as scrivo prints it with "ALL".
    s.send_text("p");
    files_session::release_spooler(s);
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();
    const std::string all = read_file_bytes("lp.out");
    EXPECT_NE(all.find("Smith"), std::string::npos);
    EXPECT_NE(all.find("Jones"), std::string::npos);
    EXPECT_NE(all.find("Adams"), std::string::npos);
    EXPECT_EQ(without_date(all), without_date(env.direct_report("ALL")));
    // Nothing reported: the menu stands on a clean main window.
    EXPECT_EQ(s.screen_text().find("Printer Program"), std::string::npos) << s.screen_text();

    // Print Group with a department code: that department only; then "all"
    // in mixed case, which prints the whole directory.
    std::remove("lp.out");
    s.send_text("g");
    ASSERT_TRUE(s.wait_for_text("DIRECTORY TYPE")) << s.screen_text();
    EXPECT_NE(s.screen_text().find("ESCAPE To Abort"), std::string::npos);
    s.send_text("SALES");
    s.send_keys("Enter");
    files_session::release_spooler(s);
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();
    const std::string sales = read_file_bytes("lp.out");
    EXPECT_NE(sales.find("Smith"), std::string::npos);
    EXPECT_NE(sales.find("Adams"), std::string::npos);
    EXPECT_EQ(sales.find("Jones"), std::string::npos);
    EXPECT_EQ(without_date(sales), without_date(env.direct_report("SALES")));
    EXPECT_EQ(s.screen_text().find("DIRECTORY TYPE"), std::string::npos);

    std::remove("lp.out");
    s.send_text("g");
    ASSERT_TRUE(s.wait_for_text("DIRECTORY TYPE")) << s.screen_text();
    s.send_text("aLl");
    s.send_keys("Enter");
    files_session::release_spooler(s);
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();
    EXPECT_EQ(without_date(read_file_bytes("lp.out")), without_date(all));

    // Escape prints nothing.
    std::remove("lp.out");
    s.send_text("g");
    ASSERT_TRUE(s.wait_for_text("DIRECTORY TYPE")) << s.screen_text();
    s.send_text("HR");
    s.send_keys("Escape");
    ASSERT_TRUE(s.wait_for_no_text("DIRECTORY TYPE")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();

    s.send_text("q");
    ASSERT_TRUE(s.wait_for_exit());
    EXPECT_EQ(s.exit_status(), 0);
    EXPECT_FALSE(file_exists("lp.out"));
    EXPECT_EQ(read_file_bytes("emplist.dat"), sample_employees);  // the printer only reads it
}

TEST(TerminalFiles, APrinterThatFailsIsReported) {
    files_session env(sample_employees, 1);
    tmux_session s(env.command(), env.dir.path());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();

    s.send_text("p");
    files_session::release_spooler(s);
    ASSERT_TRUE(s.wait_for_text("The Printer Program Failed.")) << s.screen_text();
    const std::string line = s.screen_line(12);
    EXPECT_EQ(line.substr(0, 57), std::string(30, ' ') + "The Printer Program Failed.") << line;
    // The spooler was given the report; it refused it.
    EXPECT_FALSE(read_file_bytes("lp.out").empty());
    EXPECT_EQ(s.screen_text().find(menu_heading), std::string::npos);

    s.send_text("x");
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();
    EXPECT_EQ(s.screen_text().find("The Printer Program Failed."), std::string::npos);

    s.send_text("q");
    ASSERT_TRUE(s.wait_for_exit());
    EXPECT_EQ(s.exit_status(), 0);
}

// Stopped with Ctrl-Z from a shell while the printer program runs, and
// continued with fg: the terminal stays the printer program's until it
// ends; only then does the manager's screen come back.
TEST(TerminalFiles, ContinuedAfterCtrlZWhilePrintingTheMenuWaitsForThePrinter) {
    files_session env(sample_employees);
    tmux_session s("env PS1='PROMPT$ ' bash --norc --noprofile -i", env.dir.path());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_text("PROMPT$")) << s.screen_text();
    s.send_text(env.command());
    s.send_keys("Enter");
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();

    s.send_text("p");
    ASSERT_TRUE(s.wait_for_text("Printing Directory...")) << s.screen_text();
    s.send_keys("C-z");
    ASSERT_TRUE(s.wait_for_text("Stopped")) << s.screen_text();
    s.send_text("clear; echo CONTINUED; fg");
    s.send_keys("Enter");
    // The spooler is still held: the printer program has not ended, and
    // the shell's lines stay on the screen.
    constexpr int menu_watch_ms = 1000;
    EXPECT_FALSE(s.wait_for_text(menu_heading, menu_watch_ms)) << s.screen_text();
    EXPECT_TRUE(s.wait_for_text("CONTINUED")) << s.screen_text();
    EXPECT_FALSE(file_exists("lp.args"));

    write_file_bytes("go", "");
    ASSERT_TRUE(wait_for_file("lp.args")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();
    EXPECT_EQ(s.screen_text().find("Printer Program"), std::string::npos) << s.screen_text();
    s.send_text("q");
    ASSERT_TRUE(s.wait_for_text("PROMPT$")) << s.screen_text();
    s.send_text("exit");
    s.send_keys("Enter");
    ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
}

TEST(TerminalFiles, DeleteMarkedAndHighlightDeptRewriteTheEmployeeFile) {
    const std::string kept_1 = record("John", "Smith", "4321", "SALES");
    const std::string marked_1 = record("Mary", "Jones", "200", "HR", ' ', '*');
    const std::string kept_2 = record("Ann", "Adams", "100", "sales");
    const std::string marked_2 = record("Bob", "Brown", "300", "IT", ' ', 1);
    files_session env(kept_1 + marked_1 + kept_2 + marked_2);
    tmux_session s(env.command(), env.dir.path());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();

    s.send_text("d");
    ASSERT_TRUE(s.wait_for_text("Permanantly Delete Marked Records (Y,N)? _")) << s.screen_text();
    s.send_keys("Escape");  // ignored
    s.send_text("y");
    ASSERT_TRUE(s.wait_for_text("Deleting Marked Records...2 Records Deleted.")) << s.screen_text();
    EXPECT_NE(s.screen_text().find(" HIT ANY KEY TO CONTINUE "), std::string::npos);
    EXPECT_EQ(read_file_bytes("emplist.dat"), kept_1 + kept_2);
    EXPECT_FALSE(file_exists("emplist.tmp"));
    s.send_text("x");
    ASSERT_TRUE(s.wait_for_no_text("DELETE RECORDS")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();

    // Highlight Dept. in lower case finds both spellings of the code.
    s.send_text("h");
    ASSERT_TRUE(s.wait_for_text("HIGHLIGHT DEPARTMENT")) << s.screen_text();
    s.send_text("Sales");
    s.send_keys("Enter");
    ASSERT_TRUE(s.wait_for_no_text("HIGHLIGHT DEPARTMENT")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();

    s.send_text("q");
    ASSERT_TRUE(s.wait_for_exit());
    EXPECT_EQ(s.exit_status(), 0);
    std::string expected = kept_1 + kept_2;
    expected[offsetof(employee_record, highlight_flag)] = '*';
    expected[SIZE + offsetof(employee_record, highlight_flag)] = '*';
    EXPECT_EQ(read_file_bytes("emplist.dat"), expected);
}

TEST(TerminalFiles, ImportAppendsOneRecordForEachLine) {
    const std::string existing = record("John", "Smith", "4321", "SALES");
    files_session env(existing);
    write_file_bytes("staff.txt",
                     "mary      Jones     2000 ignored\r\n"
                     "Ann       adams     100 \n");
    tmux_session s(env.command(), env.dir.path());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();

    s.send_text("i");
    ASSERT_TRUE(s.wait_for_text("ENTER FIELD LENGTHS")) << s.screen_text();
    for (const char* t : {"10", "10", "4", "staff.txt"}) {
        s.send_text(t);
        s.send_keys("Enter");
    }
    ASSERT_TRUE(s.wait_for_text("[Press ENTER or ESCAPE to Accept, any other key to Edit]")) << s.screen_text();
    s.send_keys("Enter");
    ASSERT_TRUE(s.wait_for_no_text("ENTER FIELD LENGTHS")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();

    s.send_text("q");
    ASSERT_TRUE(s.wait_for_exit());
    EXPECT_EQ(s.exit_status(), 0);

    const auto imported = imported_record_bytes;
    EXPECT_EQ(read_file_bytes("emplist.dat"),
              existing + imported("Mary", "Jones", "2000") + imported("Ann", "Adams", "100"));
}

}  // namespace
