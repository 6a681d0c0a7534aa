// Two managers on real terminals (two tmux sessions) in one directory: an
// edit against another's Delete Marked, two Delete Marked at once, two Add
// Employee loops at once, and System Setup while the other prints. Whatever the order, nothing is lost without a
// word and every record stays whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/record.h"
#include "tests/support/manager_texts.h"
#include "tests/support/record_bytes.h"
#include "tests/support/settings_values.h"
#include "tests/support/test_dir.h"
#include "tests/support/tmux_session.h"

namespace {

std::string record(const std::string& first, const std::string& last, const std::string& phone, char mark = 0) {
    return record_bytes(employee(last, first, phone, "", ' ', mark));
}

std::string manager_command() { return built_program("ringwell") + " x"; }

void quit(tmux_session& s) {
    s.send_text("q");
    ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
    EXPECT_EQ(s.exit_status(), 0);
}

TEST(TerminalShared, AnEditIntoAFileAnotherManagerReplacedIsRefusedAndNothingIsLost) {
    temp_work_dir dir;
    write_file_bytes("printer.cfg", epson_base_bytes);
    const std::string ann = record("Ann", "Adams", "100");
    const std::string mary = record("Mary", "Jones", "200", '*');
    // Mary before Ann, so that the deletion moves Ann's entry.
    write_file_bytes("emplist.dat", mary + ann);
    tmux_session a(manager_command(), dir.path());
    tmux_session b(manager_command(), dir.path());
    ASSERT_TRUE(a.started() && b.started());
    ASSERT_TRUE(a.wait_for_text(menu_heading)) << a.screen_text();
    ASSERT_TRUE(b.wait_for_text(menu_heading)) << b.screen_text();

    // A opens Ann Adams for editing and leaves her form open.
    a.send_text("e");
    ASSERT_TRUE(a.wait_for_text("ENTER EMPLOYEE NAME")) << a.screen_text();
    a.send_text("ann");
    a.send_keys("Enter");
    a.send_text("adams");
    a.send_keys("Enter");
    a.send_keys("Enter");
    ASSERT_TRUE(a.wait_for_text("DIRECTORY ENTRY")) << a.screen_text();

    // Meanwhile B deletes the marked entry: a new file takes the name.
    b.send_text("d");
    ASSERT_TRUE(b.wait_for_text("Permanantly Delete Marked Records")) << b.screen_text();
    b.send_text("y");
    ASSERT_TRUE(b.wait_for_text("1 Records Deleted.")) << b.screen_text();
    b.send_text("x");
    ASSERT_TRUE(b.wait_for_text(menu_heading)) << b.screen_text();
    EXPECT_EQ(read_file_bytes("emplist.dat"), ann);

    // A saves into the file it read, her entry no longer where it was in
    // the new one: refused, said, and the look-up ends.
    a.send_keys("Escape");
    ASSERT_TRUE(a.wait_for_text("SAVE CHANGES TO RECORD")) << a.screen_text();
    a.send_text("y");
    ASSERT_TRUE(a.wait_for_text("Entry Changed By Another User: Not Saved.")) << a.screen_text();
    EXPECT_EQ(a.screen_line(12).substr(30, 41), "Entry Changed By Another User: Not Saved.");
    a.send_text("x");
    ASSERT_TRUE(a.wait_for_text(menu_heading)) << a.screen_text();
    EXPECT_EQ(a.screen_text().find("RECORD ACCESS ERROR"), std::string::npos) << a.screen_text();

    // B's deletion stands; looked up again, Ann is marked by A in the new file.
    EXPECT_EQ(read_file_bytes("emplist.dat"), ann);
    a.send_text("m");
    ASSERT_TRUE(a.wait_for_text("ENTER EMPLOYEE NAME")) << a.screen_text();
    a.send_text("Ann");
    a.send_keys("Enter");
    a.send_text("Adams");
    a.send_keys("Enter");
    a.send_keys("Enter");
    ASSERT_TRUE(a.wait_for_text("Mark/Unmark this record for deletion?")) << a.screen_text();
    a.send_text("m");
    ASSERT_TRUE(a.wait_for_text(menu_heading)) << a.screen_text();
    quit(a);
    quit(b);
    EXPECT_EQ(read_file_bytes("emplist.dat"), record("Ann", "Adams", "100", '*'));
}

TEST(TerminalShared, TwoDeleteMarkedAtOnceLeaveOneWholeResult) {
    temp_work_dir dir;
    write_file_bytes("printer.cfg", epson_base_bytes);
    // Large enough that the two copies can meet.
    constexpr int records = 60000;
    std::string before, after;
    int marked = 0;
    for (int n = 0; n < records; ++n) {
        const bool mark = n % 10 == 0;
        const std::string r = record("F" + std::to_string(n), "L" + std::to_string(n), "1", mark ? '*' : 0);
        before += r;
        if (mark)
            ++marked;
        else
            after += r;
    }
    write_file_bytes("emplist.dat", before);
    tmux_session a(manager_command(), dir.path());
    tmux_session b(manager_command(), dir.path());
    ASSERT_TRUE(a.started() && b.started());
    for (tmux_session* s : {&a, &b}) {
        ASSERT_TRUE(s->wait_for_text(menu_heading)) << s->screen_text();
        s->send_text("d");
        ASSERT_TRUE(s->wait_for_text("Permanantly Delete Marked Records")) << s->screen_text();
    }
    a.send_text("y");
    b.send_text("y");
    // Each either deletes (the second finds nothing left to delete) or
    // gives up after its wait, changing nothing.
    int deleted_total = 0;
    for (tmux_session* s : {&a, &b}) {
        std::string screen;
        for (int tries = 0; tries < 300; ++tries) {
            screen = s->screen_text();
            if (screen.find("Records Deleted.") != std::string::npos ||
                screen.find("Directory Busy: Nothing Changed.") != std::string::npos)
                break;
            s->wait_for_text("Records Deleted.", 100);
        }
        const std::size_t at = screen.find(" Records Deleted.");
        if (at != std::string::npos) {
            const std::size_t start = screen.rfind("...", at);
            ASSERT_NE(start, std::string::npos) << screen;
            deleted_total += std::stoi(screen.substr(start + 3, at - start - 3));
        } else {
            ASSERT_NE(screen.find("Directory Busy: Nothing Changed."), std::string::npos) << screen;
        }
        s->send_text("x");
        ASSERT_TRUE(s->wait_for_text(menu_heading)) << s->screen_text();
    }
    EXPECT_EQ(deleted_total, marked);
    EXPECT_TRUE(read_file_bytes("emplist.dat") == after);
    EXPECT_FALSE(file_exists("emplist.tmp"));
    quit(a);
    quit(b);
}

TEST(TerminalShared, TwoAddEmployeeLoopsAtOnceSaveEveryEntryWhole) {
    temp_work_dir dir;
    write_file_bytes("printer.cfg", epson_base_bytes);
    tmux_session a(manager_command(), dir.path());
    tmux_session b(manager_command(), dir.path());
    ASSERT_TRUE(a.started() && b.started());
    for (tmux_session* s : {&a, &b}) {
        ASSERT_TRUE(s->wait_for_text(menu_heading)) << s->screen_text();
        s->send_text("a");
        ASSERT_TRUE(s->wait_for_text("DIRECTORY ENTRY")) << s->screen_text();
    }
    // Entries typed in turn in the two managers, each accepted with Enter.
    constexpr int per_manager = 4;
    std::vector<std::string> expected;
    for (int n = 0; n < per_manager; ++n) {
        for (tmux_session* s : {&a, &b}) {
            const std::string last = std::string(s == &a ? "Aname" : "Bname") + std::to_string(n);
            for (const std::string& field :
                 {std::string("x"), last, std::to_string(n), std::string("n"), std::string(""), std::string("N")}) {
                if (!field.empty()) s->send_text(field);
                s->send_keys("Enter");
            }
            ASSERT_TRUE(s->wait_for_text("[Press ENTER or ESCAPE to Accept")) << s->screen_text();
            s->send_keys("Enter");
            expected.push_back(last);
        }
    }
    for (tmux_session* s : {&a, &b}) {
        // Each form is fresh again: leave it empty with Escape.
        ASSERT_TRUE(s->wait_for_text("Last Name    ____")) << s->screen_text();
        s->send_keys("Escape");
        ASSERT_TRUE(s->wait_for_text(menu_heading)) << s->screen_text();
    }
    quit(a);
    quit(b);
    const std::string file = read_file_bytes("emplist.dat");
    ASSERT_EQ(file.size(), expected.size() * SIZE);
    std::vector<std::string> saved;
    for (std::size_t at = 0; at < file.size(); at += SIZE) {
        employee_record r;
        std::copy(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + SIZE),
                  reinterpret_cast<char*>(&r));
        EXPECT_EQ(field_text(r.first_name), "X");
        saved.push_back(field_text(r.last_name));
    }
    std::sort(saved.begin(), saved.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(saved, expected);
}

// The report scrivo writes now in a directory holding these epson_base_bytes and
// employees (the disk file, "directry.prn").
std::string report_for(const std::string& settings_bytes, const std::string& employees) {
    temp_work_dir other;
    write_file_bytes("printer.cfg", settings_bytes);
    write_file_bytes("emplist.dat", employees);
    const std::string cmd = "cd '" + other.path() + "' && " + built_program("scrivo") + " ALL > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return read_file_bytes("directry.prn");
}

TEST(TerminalShared, SetupWhileAnotherManagerPrintsLeavesBothWhole) {
    temp_work_dir dir;
    const std::string disk_two_columns = " 0  0  1  2 50  0  1  0  6  0  0  ";
    const std::string disk_three_columns = " 0  0  1  3 50  0  1  0  6  0  0  ";
    write_file_bytes("printer.cfg", disk_two_columns);
    std::string employees;
    for (int n = 0; n < 30000; ++n) employees += record("F" + std::to_string(n), "L" + std::to_string(n % 977), "1");
    write_file_bytes("emplist.dat", employees);
    tmux_session a(manager_command(), dir.path());
    tmux_session b(manager_command(), dir.path());
    ASSERT_TRUE(a.started() && b.started());
    ASSERT_TRUE(a.wait_for_text(menu_heading)) << a.screen_text();
    ASSERT_TRUE(b.wait_for_text(menu_heading)) << b.screen_text();
    b.send_text("S");
    ASSERT_TRUE(b.wait_for_text("System Settings")) << b.screen_text();
    b.send_text("C");
    ASSERT_TRUE(b.wait_for_text("║  3  ║")) << b.screen_text();
    // A prints while B leaves Setup with three columns.
    a.send_text("p");
    b.send_text("3");
    b.send_text("Q");
    ASSERT_TRUE(b.wait_for_no_text("System Settings")) << b.screen_text();
    ASSERT_TRUE(b.wait_for_text(menu_heading)) << b.screen_text();
    ASSERT_TRUE(a.wait_for_text(menu_heading)) << a.screen_text();
    EXPECT_EQ(a.screen_text().find("Printer Program"), std::string::npos) << a.screen_text();
    EXPECT_EQ(b.screen_text().find("PRINTER.CFG"), std::string::npos) << b.screen_text();
    quit(a);
    quit(b);
    EXPECT_EQ(read_file_bytes("printer.cfg"), disk_three_columns);
    // The report is whole, laid out by the epson_base_bytes as they were before or
    // after the change.
    const std::string report = read_file_bytes("directry.prn");
    EXPECT_TRUE(report == report_for(disk_two_columns, employees) ||
                report == report_for(disk_three_columns, employees))
        << report.size() << " bytes";
}

}  // namespace
