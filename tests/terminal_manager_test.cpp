// The manager on a real terminal in tmux: the first start in an empty
// directory (title screen, System Setup, main menu, QUIT), a start with an
// argument, a terminal that is too small, and no terminal at all.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/settings_values.h"
#include "tests/support/test_dir.h"
#include "tests/support/tmux_session.h"
#include "tests/support/utf8_columns.h"

namespace {

// The manager, then the terminal's settings as it left them.
std::string manager_command(const std::string& args) {
    // The shell takes the program's path as $0 and the arguments as "$@". The manager's status is
    // kept in s because stty would overwrite $?, and handing it on with exit lets exit_status()
    // report the manager's result and not that of stty.
    return "sh -c '\"$0\" \"$@\"; s=$?; stty -a > stty.txt; exit $s' " + built_program("ringwell") +
           (args.empty() ? "" : " " + args);
}

// Call this only after wait_for_exit(): the shell writes stty.txt once the manager has ended, and
// ends itself after that.
void expect_terminal_restored() {
    const std::string stty = read_file_bytes("stty.txt");
    // stty puts a minus before a setting that is off, so the leading blank tells " icanon" from
    // "-icanon". The blank after echo also keeps names such as echoe and echok from matching.
    EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
    EXPECT_EQ(stty.find("-icanon"), std::string::npos) << stty;
    EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
}

TEST(TerminalManager, FirstStartTitleSetupThenMenuAndQuit) {
    temp_work_dir dir;
    tmux_session s(manager_command(""), dir.path());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_text("TAVISTEL")) << s.screen_text();
    EXPECT_EQ(utf8_cut(s.screen_line(5), 25, 8), "TAVISTEL");
    EXPECT_EQ(utf8_cut(s.screen_line(6), 25, 14), "      PRESENTS");
    EXPECT_EQ(utf8_cut(s.screen_line(21), 25, 8), "RINGWELL");
    // The cut is counted in screen columns, not bytes: "│1│" fills 3 columns but takes 7 bytes, as
    // each bar is 3 bytes in UTF-8.
    EXPECT_EQ(utf8_cut(s.screen_line(9), 29, 3), "│1│") << s.screen_text();
    EXPECT_EQ(utf8_cut(s.screen_line(18), 29, 3), "│*│") << s.screen_text();
    EXPECT_EQ(utf8_cut(s.screen_line(19), 39, 3), "└─┘") << s.screen_text();

    // Typed while the keys light up: it waits, and ends the title screen
    // once the four keys have lit in turn.
    s.send_text("x");
    // The waits run in this order, one key after another, and a key that does not show its double
    // border in time ends the test with its name and the screen.
    for (const char* lit : {"║0║", "║9║", "║2║", "║4║"})
        ASSERT_TRUE(s.wait_for_text(lit, 3000)) << lit << "\n" << s.screen_text();
    ASSERT_TRUE(s.wait_for_text("System Settings", 15000)) << s.screen_text();
    EXPECT_EQ(s.screen_text().find("TAVISTEL"), std::string::npos);
    EXPECT_NE(s.screen_text().find("Printer: EPSON Comp."), std::string::npos) << s.screen_text();
    EXPECT_NE(s.screen_text().find("Select An Option"), std::string::npos);
    // The file is replaced only when the screen is left.
    EXPECT_FALSE(file_exists("printer.cfg"));

    s.send_text("q");
    // The same key means two things here: this q leaves System Setup, the next one quits from the
    // menu. The menu on screen shows that Setup has been left, so printer.cfg is read only after
    // this wait.
    ASSERT_TRUE(s.wait_for_text("Employee Data Functions")) << s.screen_text();
    EXPECT_EQ(read_file_bytes("printer.cfg"), epson_base_bytes);
    EXPECT_EQ(s.screen_text().find("System Settings"), std::string::npos);

    s.send_text("q");
    ASSERT_TRUE(s.wait_for_exit());
    EXPECT_EQ(s.exit_status(), 0);
    expect_terminal_restored();
    EXPECT_EQ(s.screen_text().find("Employee Data Functions"), std::string::npos) << s.screen_text();
}

TEST(TerminalManager, AnArgumentGoesStraightToTheMainMenu) {
    temp_work_dir dir;
    write_file_bytes("printer.cfg", " 0  1  0  2 50  0  1  0  6  0  1  ");
    tmux_session s(manager_command("now"), dir.path());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_text("Employee Data Functions")) << s.screen_text();
    const std::string screen = s.screen_text();
    EXPECT_EQ(screen.find("TAVISTEL"), std::string::npos);
    // The menu window over rows 2 to 21 and columns 12 to 68.
    EXPECT_EQ(utf8_cut(s.screen_line(2), 12, 1), "╔") << screen;
    EXPECT_EQ(utf8_cut(s.screen_line(21), 68, 1), "╝") << screen;
    // Offsets are written from the window's first inner cell, row 3 and column 13, just inside the
    // corner at row 2 and column 12. The title is thus expected at row 4, column 37.
    EXPECT_EQ(utf8_cut(s.screen_line(3 + 1), 13 + 24, 8), "Ringwell") << screen;
    EXPECT_EQ(utf8_cut(s.screen_line(3 + 5), 13 + 2, 14), "  Add Employee") << screen;
    EXPECT_EQ(utf8_cut(s.screen_line(3 + 16), 13 + 23, 6), "  QUIT") << screen;

    // System Setup and back, then a click on QUIT.
    s.send_text("S");
    ASSERT_TRUE(s.wait_for_text("System Settings")) << s.screen_text();
    EXPECT_NE(s.screen_text().find("Display Type: Color"), std::string::npos);
    s.send_text("Q");
    // A click goes by position alone, so Setup must be gone and the menu back before it is sent.
    ASSERT_TRUE(s.wait_for_no_text("System Settings"));
    ASSERT_TRUE(s.wait_for_text("Employee Data Functions"));
    // Row 19, column 39 lies within the word QUIT, which by the check above starts at column 38,
    // after two blanks.
    s.click(3 + 16, 13 + 26);
    ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
    EXPECT_EQ(s.exit_status(), 0);
    expect_terminal_restored();
}

TEST(TerminalManager, ThePadCharacterPromptTakesAnyKey) {
    temp_work_dir dir;
    write_file_bytes("printer.cfg", epson_base_bytes);
    tmux_session s(manager_command("now"), dir.path());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_text("Employee Data Functions")) << s.screen_text();
    s.send_text("S");
    ASSERT_TRUE(s.wait_for_text("System Settings")) << s.screen_text();
    s.send_text("P");
    ASSERT_TRUE(s.wait_for_text("Enter Pad Character:")) << s.screen_text();
    // A visible pad character is set first, so that the change made by the function key can be
    // seen on the screen and in the file.
    s.send_text(".");
    ASSERT_TRUE(s.wait_for_text("Padding Character Is: '.'")) << s.screen_text();
    // A function key has no character: the pad character becomes 0.
    s.send_text("P");
    ASSERT_TRUE(s.wait_for_text("Enter Pad Character:")) << s.screen_text();
    s.send_keys("F5");
    ASSERT_TRUE(s.wait_for_no_text("Enter Pad Character:")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_no_text("Padding Character Is: '.'")) << s.screen_text();
    s.send_text("Q");
    ASSERT_TRUE(s.wait_for_text("Employee Data Functions")) << s.screen_text();
    // The pad character is the byte at index 33, after 33 bytes that must stay as they were. The
    // zero byte is built with a count because appending the literal "\0" would add nothing.
    EXPECT_EQ(read_file_bytes("printer.cfg"), epson_base_bytes.substr(0, 33) + std::string(1, '\0'));
    s.send_text("Q");
    ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
    EXPECT_EQ(s.exit_status(), 0);
}

TEST(TerminalManager, ASmallTerminalGetsAMessageUntilItIsLargeEnough) {
    temp_work_dir dir;
    write_file_bytes("printer.cfg", epson_base_bytes);
    // Both sides are below the minimum here, 60 against 80 columns and 20 against 25 rows.
    tmux_session s(manager_command("now"), dir.path(), "tmux-256color", 60, 20);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_text("Ringwell needs at least 80x25")) << s.screen_text();
    EXPECT_EQ(s.screen_text().find("Employee Data Functions"), std::string::npos) << s.screen_text();
    // Exactly the minimum size must be enough, and no key is sent: the resize alone has to bring
    // up the menu.
    s.resize(80, 25);
    ASSERT_TRUE(s.wait_for_text("Employee Data Functions")) << s.screen_text();
    EXPECT_EQ(s.screen_text().find("Ringwell needs"), std::string::npos);
    s.send_text("q");
    ASSERT_TRUE(s.wait_for_exit());
    EXPECT_EQ(s.exit_status(), 0);
    expect_terminal_restored();
}

TEST(TerminalManager, WithoutATerminalItSaysSoAndEndsWithStatus1) {
    temp_work_dir dir;
    // Input, output and errors are all redirected, so none of the three standard streams is a
    // terminal, and the message can be read from err.txt.
    const std::string command = built_program("ringwell") + " now < /dev/null > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so it has to be taken apart with these
    // macros. A manager killed by a signal would show as 128 or more from the shell, not as 1.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = read_file_bytes("err.txt");
    EXPECT_NE(err.find("ringwell: "), std::string::npos) << err;
    EXPECT_EQ(err.back(), '\n');
    // The first line end must also be the last byte: "ringwell: x\n" has 12 bytes and its only
    // line end at index 11.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    // The directory started empty, so this shows that the manager gave up without leaving a
    // settings file behind.
    EXPECT_FALSE(file_exists("printer.cfg"));
}

}  // namespace
