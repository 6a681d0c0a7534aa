// Print Directory and Print Group: the DIRECTORY TYPE window and its
// answers, and the printer program run as a child with its one argument,
// here a stand-in script that records what it was given.
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "manager/child_program.h"
#include "tests/support/case_names.h"
#include "tests/support/manager_fixture.h"

namespace {

// Records, besides, at the hand-over of the terminal whether main_window
// was closed and what the screen showed.
struct print_backend : recording_backend {
    std::vector<wn_frame> at_suspend;
    bool main_window_at_suspend = true;
    void suspend() override {
        at_suspend.push_back(wn_screen());
        main_window_at_suspend = mgr.main_window != nullptr;
        recording_backend::suspend();
    }
};

class PrintDirectory : public manager_test_on<print_backend> {
protected:
    void SetUp() override {
        manager_test_on::SetUp();
        program = dir.path() + "/stand-in";
        log = dir.path() + "/argv.txt";
        write_stand_in("exit 0");
        mgr.printer_program = program;
    }

    // A printer program that writes its argument count, $0 and each
    // argument, one a line, and then does `ending`.
    void write_stand_in(const std::string& ending) {
        write_file_bytes(program, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$0\" \"$@\" > '" + log + "'\n" + ending + "\n");
        chmod(program.c_str(), 0755);
    }

    // What the stand-in was started with: "1\n<program>\n<argument>\n".
    std::string started_with(const std::string& argument) const { return "1\n" + program + "\n" + argument + "\n"; }

    std::string logged() const { return read_file_bytes(log); }

    // After the run: main_window open again as start-up opens it, blank.
    void expect_main_window_back() {
        EXPECT_NE(mgr.main_window, nullptr);
        EXPECT_TRUE(same_cells(wn_screen(), blank_screen(0x31)));
    }
    std::string program;
    std::string log;
};

// ---------------------------------------------------------------------------
// Print Directory

TEST_F(PrintDirectory, PrintDirectoryRunsThePrinterWithAll) {
    print_directory();

    EXPECT_EQ(logged(), started_with("ALL"));
    EXPECT_EQ(script.suspends, 1);
    EXPECT_EQ(script.resumes, 1);
    // The terminal was handed over with main_window closed: the screen that
    // lay under it, the cleared one, showed.
    EXPECT_FALSE(script.main_window_at_suspend);
    ASSERT_EQ(script.at_suspend.size(), 1u);
    EXPECT_TRUE(same_cells(script.at_suspend[0], blank_screen(0x07)));
    expect_main_window_back();
    EXPECT_EQ(script.pending(), 0u);  // nothing to report
}

TEST_F(PrintDirectory, ThePrinterRunsInTheCurrentDirectory) {
    write_stand_in("pwd > where.txt");
    print_directory();
    EXPECT_EQ(read_file_bytes("where.txt"), std::filesystem::canonical(dir.path()).string() + "\n");
}

TEST_F(PrintDirectory, ThePrinterBesideTheManagerIsTheDefault) {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const std::string path(self, static_cast<std::size_t>(n));
    EXPECT_EQ(program_beside_self("scrivo"), path.substr(0, path.rfind('/') + 1) + "scrivo");
}

// ---------------------------------------------------------------------------
// Failures of the printer program

struct failure_case {
    const char* name;
    const char* ending;  // the stand-in's last line; nullptr: no program
    bool executable;
    const char* message;
};

class PrintFailure : public PrintDirectory, public ::testing::WithParamInterface<failure_case> {};

TEST_P(PrintFailure, IsReportedOnTheReopenedMainWindow) {
    const failure_case& c = GetParam();
    if (c.ending == nullptr)
        mgr.printer_program = dir.path() + "/no-such-program";
    else
        write_stand_in(c.ending);
    if (!c.executable) chmod(program.c_str(), 0644);
    script.key('x');
    print_directory();

    EXPECT_EQ(script.pending(), 0u);
    ASSERT_EQ(script.waits.size(), 1u);
    EXPECT_TRUE(shows_message(script.waits[0], c.message));
    EXPECT_EQ(script.suspends, 1);
    EXPECT_EQ(script.resumes, 1);
    expect_main_window_back();  // cleared after the key
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, PrintFailure,
    ::testing::Values(failure_case{"missing", nullptr, true, "Can Not Run The Printer Program."},
                      // No execute permission stops even the superuser.
                      failure_case{"not_executable", "exit 0", false, "Can Not Run The Printer Program."},
                      failure_case{"status_one", "exit 1", true, "The Printer Program Failed."},
                      failure_case{"status_three", "exit 3", true, "The Printer Program Failed."},
                      failure_case{"killed", "kill -KILL $$", true, "The Printer Program Failed."}),
    by_case_name);

TEST_F(PrintDirectory, ThePrinterProgramsReasonShowsUnderTheFailure) {
    const struct {
        const char* ending;
        const char* rows;  // screen rows 12 and 13, whole
    } cases[] = {
        // The last line written on standard error, at the message's column.
        {"echo 'Printing...' >&2; printf 'lp: Error - No default destination.\\n\\n' >&2; exit 1", R"(
            |                              The Printer Program Failed.                       |
            |                              lp: Error - No default destination.               |
        )"},
        // A long one as far left as it must go.
        {"printf '%078d\\n' 7 >&2; exit 1", R"(
            |                              The Printer Program Failed.                       |
            | 000000000000000000000000000000000000000000000000000000000000000000000000000007 |
        )"},
        // One longer than a row is wrapped onto the rows below, at a blank,
        // and a word longer than a row where the row ends.
        {"printf 'scrivo: lp: Error - The printer or class does not exist, or the destination '"
         "'\"Office-Laser\" is not accepting jobs; %090d end\\n' 7 >&2; exit 1",
         R"(
            |                              The Printer Program Failed.                       |
            | scrivo: lp: Error - The printer or class does not exist, or the destination    |
            | "Office-Laser" is not accepting jobs;                                          |
            | 000000000000000000000000000000000000000000000000000000000000000000000000000000 |
            | 000000000007 end                                                               |
            |                                                                                |
        )"},
        // Characters the screen's code page lacks show as '?'.
        {"printf 'scrivo: directry.prn: no r\\303\\251ponse \\342\\202\\254\\n' >&2; exit 1", R"(
            |                              The Printer Program Failed.                       |
            |                              scrivo: directry.prn: no réponse ?                |
        )"},
        // Nothing written: nothing under the message.
        {"exit 1", R"(
            |                              The Printer Program Failed.                       |
            |                                                                                |
        )"},
    };
    for (const auto& c : cases) {
        write_stand_in(c.ending);
        script.key('x');
        print_directory();
        ASSERT_EQ(script.waits.size(), 1u) << c.ending;
        EXPECT_TRUE(shows(script.waits[0], 12, 0, c.rows)) << c.ending;
        expect_main_window_back();
        script.waits.clear();
    }
}

TEST_F(PrintDirectory, AReasonLongerThanTheScreenEndsOnItsLastRow) {
    // 4,000 bytes of "word ": the twelve rows under the message are filled,
    // the last ending in "...".
    write_stand_in("i=0; while [ $i -lt 800 ]; do printf 'word ' >&2; i=$((i+1)); done; echo >&2; exit 1");
    script.key('x');
    print_directory();
    ASSERT_EQ(script.waits.size(), 1u);
    std::string row = " word word word word word word word word word word word word word word word     ";
    std::string last = " word word word word word word word word word word word word word word word... ";
    EXPECT_TRUE(shows(script.waits[0], 13, 0,
                      "|" + row + "|\n|" + row + "|\n|" + row + "|\n|" + row + "|\n|" + row + "|\n|" + row + "|\n|" +
                          row + "|\n|" + row + "|\n|" + row + "|\n|" + row + "|\n|" + row + "|\n|" + last + "|\n"));
    expect_main_window_back();
}

TEST_F(PrintDirectory, ADefaultPrinterThatIsNotThereIsReported) {
    // The test program's own directory holds no printer program.
    mgr.printer_program.clear();
    ASSERT_FALSE(file_exists(program_beside_self("scrivo")));
    script.key('x');
    print_directory();
    EXPECT_TRUE(shows_message(script.waits.at(0), "Can Not Run The Printer Program."));
}

TEST_F(PrintDirectory, AnInterruptWhilePrintingReachesThePrinterAlone) {
    // The stand-in interrupts its parent and then itself: the manager lives
    // on, and its own handling of the signal comes back afterwards.
    struct sigaction before {};
    sigaction(SIGINT, nullptr, &before);
    write_stand_in("kill -INT $PPID; kill -INT $$; exit 0");
    script.key('x');
    print_directory();

    EXPECT_TRUE(shows_message(script.waits.at(0), "The Printer Program Failed."));
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    expect_main_window_back();
}

// ---------------------------------------------------------------------------
// Print Group

TEST_F(PrintDirectory, PrintGroupAsksInTheDirectoryTypeWindow) {
    script.key(WN_KEY_F1).key('x').key(ESC);
    print_group();

    ASSERT_EQ(script.waits.size(), 3u);
    const wn_frame& f = script.waits[0];
    // Frame at row 10, column 25, interior 35 x 3; the field in border_attr.
    EXPECT_TRUE(shows(f, 10, 25, R"(
        |╔═══════════DIRECTORY TYPE══════════╗|
        |║                                   ║|
        |║ Enter Dept. Code: _____           ║|
        |║                                   ║|
        |╚══════════ESCAPE To Abort══════════╝|
    )"));
    EXPECT_TRUE(coloured(f, 10, 25, R"(
        |BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWBBBBBWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWB|
        |BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB|
    )"));
    const std::string help = "Enter ALL For Entire Directory Or 5 Character Code For Department Only.";
    EXPECT_TRUE(status_line_shows(script.waits[1], help));
}

struct group_case {
    const char* name;
    std::vector<int> keys;  // typed into the window, Enter included
    const char* argument;   // what the printer program gets
};

std::vector<int> typed(const std::string& text) {
    std::vector<int> k(text.begin(), text.end());
    k.push_back(ENTER);
    return k;
}

std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class PrintGroup : public PrintDirectory, public ::testing::WithParamInterface<group_case> {};

TEST_P(PrintGroup, TheAnswerIsTheArgument) {
    for (int k : GetParam().keys) script.key(k);
    print_group();

    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(logged(), started_with(GetParam().argument));
    EXPECT_EQ(script.suspends, 1);
    EXPECT_EQ(script.resumes, 1);
    EXPECT_FALSE(script.main_window_at_suspend);
    ASSERT_EQ(script.at_suspend.size(), 1u);
    EXPECT_TRUE(same_cells(script.at_suspend[0], blank_screen(0x07)));  // the window closed first
    expect_main_window_back();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PrintGroup,
    ::testing::Values(group_case{"code", typed("SALES"), "SALES"},
                      group_case{"lower_case_code_kept", typed("sales"), "sales"},
                      group_case{"short_code_trimmed", typed("HR"), "HR"}, group_case{"all_upper", typed("ALL"), "ALL"},
                      group_case{"all_lower", typed("all"), "ALL"}, group_case{"all_mixed", typed("aLl"), "ALL"},
                      group_case{"all_then_blanks", typed("all  "), "ALL"},
                      group_case{"longer_than_all", typed("allx"), "allx"},
                      // Passed as it is: nothing in it is interpreted.
                      group_case{"shell_characters", typed("a;b|c"), "a;b|c"},
                      group_case{"dollar_and_quote", typed("$(x)'"), "$(x)'"},
                      // An empty answer is asked again.
                      group_case{"empty_asked_again", join({ENTER, ENTER}, typed("IT")), "IT"},
                      // A leading blank or underscore is asked again with the answer
                      // shown; Delete takes it away.
                      group_case{"leading_blank_asked_again", join(typed(" IT"), {WN_KEY_DELETE, ENTER}), "IT"},
                      group_case{"leading_underscore_asked_again", join(typed("_all"), {WN_KEY_DELETE, ENTER}), "ALL"},
                      group_case{"left_with_tab", {'I', 'T', WN_KEY_TAB}, "IT"}),
    by_case_name);

TEST_F(PrintDirectory, AnEmptyAnswerIsAskedAgainInTheSameWindow) {
    script.keys({ENTER, ENTER, ESC});
    print_group();
    ASSERT_EQ(script.waits.size(), 3u);
    // Asked again with the answer shown: the blanks it left.
    EXPECT_TRUE(shows(script.waits[0], 12, 25, "|║ Enter Dept. Code: _____           ║|"));
    EXPECT_TRUE(shows(script.waits[1], 12, 25, "|║ Enter Dept. Code:                 ║|"));
    EXPECT_TRUE(shows(script.waits[2], 12, 25, "|║ Enter Dept. Code:                 ║|"));
    EXPECT_FALSE(file_exists(log));
    EXPECT_EQ(script.suspends, 0);
}

TEST_F(PrintDirectory, ALeadingBlankOrUnderscoreIsAskedAgainWithTheAnswerShown) {
    // The field shows its empty places as '_', so a typed one at the start
    // stands for a blank as well.
    for (const char lead : {' ', '_'}) {
        SCOPED_TRACE(lead);
        script.waits.clear();
        script.keys({lead, 'A', 'L', 'L', ENTER, ESC});
        print_group();
        EXPECT_EQ(script.pending(), 0u);
        ASSERT_EQ(script.waits.size(), 6u);
        EXPECT_TRUE(shows(script.waits[5], 12, 25, std::string("|║ Enter Dept. Code: ") + lead + "ALL|"));
        EXPECT_FALSE(file_exists(log));
        EXPECT_EQ(script.suspends, 0);
    }
    // A lone underscore never reaches the printer as an empty code.
    script.waits.clear();
    script.keys({'_', ENTER, ESC});
    print_group();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(script.waits.size(), 3u);
    EXPECT_EQ(script.suspends, 0);
}

TEST_F(PrintDirectory, EscapeAfterTypingPrintsNothingAndKeepsMainWindowOpen) {
    wn_window* const before = mgr.main_window;
    script.keys({'S', 'A', 'L', ESC});
    print_group();

    EXPECT_EQ(script.pending(), 0u);
    EXPECT_FALSE(file_exists(log));
    EXPECT_EQ(script.suspends, 0);
    EXPECT_EQ(script.resumes, 0);
    EXPECT_EQ(mgr.main_window, before);
    EXPECT_TRUE(same_cells(wn_screen(), blank_screen(0x31)));  // the window is closed
}

TEST_F(PrintDirectory, PrintGroupReportsAFailingPrinterToo) {
    write_stand_in("exit 2");
    script.keys({'H', 'R', ENTER, 'x'});
    print_group();
    EXPECT_EQ(logged(), started_with("HR"));
    EXPECT_TRUE(shows_message(script.waits.back(), "The Printer Program Failed."));
    EXPECT_EQ(script.pending(), 0u);
    expect_main_window_back();
}

}  // namespace
