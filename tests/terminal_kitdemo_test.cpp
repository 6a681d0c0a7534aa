// The kit on a real terminal: kitdemo run in tmux, its screen read back
// with its colours, driven by hot letters, mouse clicks and form keys.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/case_names.h"
#include "tests/support/test_dir.h"
#include "tests/support/tmux_session.h"
#include "tests/support/utf8_columns.h"

#include <sys/types.h>
#include <sys/wait.h>

namespace {

// One cell of the captured screen, with the colours tmux reports for it:
// colour numbers 0-15 in ANSI order (-1: the terminal's default).
struct shown_cell {
    char32_t ch = U' ';
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool reverse = false;
};

using shown_screen = std::vector<std::vector<shown_cell>>;

// Reads capture-pane -e output: UTF-8 text with SGR sequences, whose
// state carries on from line to line.
shown_screen parse_screen(const std::string& ansi) {
    shown_screen screen(1);
    shown_cell pen;
    for (std::size_t i = 0; i < ansi.size();) {
        unsigned char c = static_cast<unsigned char>(ansi[i]);
        if (c == '\n') {
            screen.emplace_back();
            ++i;
            continue;
        }
        if (c == 0x1B && i + 1 < ansi.size() && ansi[i + 1] == '[') {
            std::size_t end = ansi.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
            if (end == std::string::npos) break;
            if (ansi[end] == 'm') {
                std::vector<int> params;
                std::stringstream list(ansi.substr(i + 2, end - i - 2));
                std::string item;
                while (std::getline(list, item, ';')) params.push_back(item.empty() ? 0 : std::stoi(item));
                if (params.empty()) params.push_back(0);
                for (std::size_t p = 0; p < params.size(); ++p) {
                    int v = params[p];
                    if (v == 0) {
                        pen = shown_cell{};
                    } else if (v == 1) {
                        pen.bold = true;
                    } else if (v == 22) {
                        pen.bold = false;
                    } else if (v == 7) {
                        pen.reverse = true;
                    } else if (v == 27) {
                        pen.reverse = false;
                    } else if (v >= 30 && v <= 37) {
                        pen.fg = v - 30;
                    } else if (v >= 90 && v <= 97) {
                        pen.fg = v - 90 + 8;
                    } else if (v == 39) {
                        pen.fg = -1;
                    } else if (v >= 40 && v <= 47) {
                        pen.bg = v - 40;
                    } else if (v >= 100 && v <= 107) {
                        pen.bg = v - 100 + 8;
                    } else if (v == 49) {
                        pen.bg = -1;
                    } else if ((v == 38 || v == 48) && p + 2 < params.size() && params[p + 1] == 5) {
                        (v == 38 ? pen.fg : pen.bg) = params[p + 2];
                        p += 2;
                    }
                }
            }
            i = end + 1;
            continue;
        }
        shown_cell cell = pen;
        cell.ch = take_utf8(ansi, i);
        screen.back().push_back(cell);
    }
    return screen;
}

// Where a text stands on the captured screen, in cells; row -1 if nowhere.
struct place {
    int row = -1;
    int col = -1;
};

place find_text(const std::string& screen_text, const std::string& needle) {
    std::istringstream in(screen_text);
    std::string line;
    std::u32string wanted = utf8_to_u32(needle);
    for (int row = 0; std::getline(in, line); ++row) {
        std::size_t col = utf8_to_u32(line).find(wanted);
        if (col != std::u32string::npos) return {row, static_cast<int>(col)};
    }
    return {};
}

const std::string box_chars[] = {"╔", "═", "╗", "║", "╚", "╝", "┌", "─", "│"};

class KitDemo : public ::testing::Test {
protected:
    void start(const std::string& term = "tmux-256color", int width = 80, int height = 25) {
        session = std::make_unique<tmux_session>("'" + built_program("kitdemo") + "'", dir.path(), term, width, height);
        ASSERT_TRUE(session->started()) << "tmux did not start";
    }
    void start_and_wait() {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_TRUE(session->wait_for_text("Quit")) << session->screen_text();
    }
    shown_cell cell_at(int row, int col) {
        shown_screen screen = parse_screen(session->screen_ansi());
        if (row >= static_cast<int>(screen.size()) || col >= static_cast<int>(screen[row].size()))
            return shown_cell{U'\0'};
        return screen[row][col];
    }
    // The program has ended with the status and left a clean terminal:
    // no window, frame or colour of the kit remains.
    void expect_clean_exit(int status) {
        ASSERT_TRUE(session->wait_for_exit()) << session->screen_text();
        EXPECT_EQ(session->exit_status(), status);
        std::string text = session->screen_text();
        for (const auto& box : box_chars) EXPECT_EQ(text.find(box), std::string::npos) << box;
        EXPECT_EQ(text.find("Kit Demo"), std::string::npos) << text;
        for (const auto& row : parse_screen(session->screen_ansi()))
            for (const auto& cell : row) {
                ASSERT_EQ(cell.bg, -1) << text;
                ASSERT_FALSE(cell.reverse) << text;
            }
    }

    temp_work_dir dir;
    std::unique_ptr<tmux_session> session;
};

TEST_F(KitDemo, ShowsFramedWindowsWithTitlesAndLinesInTheirColours) {
    ASSERT_NO_FATAL_FAILURE(start_and_wait());
    std::string text = session->screen_text();

    // The framed window at (3, 4): its double frame, the title centred on
    // the top row, and the code page 437 text inside.
    EXPECT_EQ(session->screen_line(3).rfind("    ╔", 0), 0u) << text;
    place title = find_text(text, " Kit Demo ");
    EXPECT_EQ(title.row, 3) << text;
    EXPECT_NE(text.find("Double frame ╔═╦═╗   Single lines ┌─┬─┐"), std::string::npos) << text;
    EXPECT_NE(text.find("║ ║ ║"), std::string::npos) << text;
    EXPECT_NE(text.find("╚═╩═╝"), std::string::npos) << text;
    EXPECT_NE(text.find("└─┴─┘"), std::string::npos) << text;
    EXPECT_NE(text.find("Shades ░▒▓█   Letters Müller, Straße"), std::string::npos) << text;
    EXPECT_EQ(session->screen_line(13).rfind("    ╚", 0), 0u) << text;

    // The full-screen window in 0x31, blue on cyan.
    shown_cell blank = cell_at(1, 0);
    EXPECT_EQ(blank.fg, 4);
    EXPECT_EQ(blank.bg, 6);
    // The framed window's text in 0x1F, bright white on blue, its frame in
    // 0x1E, yellow on blue.
    place words = find_text(text, "Windows with frames");
    ASSERT_EQ(words.row, 4) << text;
    shown_cell letter = cell_at(words.row, words.col);
    EXPECT_EQ(letter.ch, U'W');
    EXPECT_EQ(letter.fg, 15);
    EXPECT_EQ(letter.bg, 4);
    shown_cell corner = cell_at(3, 4);
    EXPECT_EQ(corner.ch, U'╔');
    EXPECT_EQ(corner.fg, 11);
    EXPECT_EQ(corner.bg, 4);
    // Its shadow, black, two columns right and one row down.
    EXPECT_EQ(cell_at(4, 52).bg, 0);
    EXPECT_EQ(cell_at(4, 53).bg, 0);
    EXPECT_EQ(cell_at(14, 6).bg, 0);
    EXPECT_EQ(cell_at(14, 5).bg, 6);
    EXPECT_EQ(cell_at(3, 52).bg, 6);

    // The menu: its heading and items, the hot letter in yellow on red.
    for (const char* item : {"Demo", "Form", "Show", "Quit"}) EXPECT_NE(text.find(item), std::string::npos) << item;
    place form = find_text(text, "Form");
    shown_cell hot = cell_at(form.row, form.col);
    EXPECT_EQ(hot.fg, 11);
    EXPECT_EQ(hot.bg, 1);
    shown_cell rest = cell_at(form.row, form.col + 1);
    EXPECT_EQ(rest.fg, 15);
    EXPECT_EQ(rest.bg, 1);
}

TEST_F(KitDemo, HotLetterRunsTheFormAndTheResultsShowWhatWasTyped) {
    ASSERT_NO_FATAL_FAILURE(start_and_wait());
    session->send_text("f");  // either case chooses
    ASSERT_TRUE(session->wait_for_text("Name: ")) << session->screen_text();
    // The chosen item stays shown in 0x70 while its function runs.
    place item = find_text(session->screen_text(), "Form");
    shown_cell chosen = cell_at(item.row, item.col + 1);
    EXPECT_EQ(chosen.fg, 0);
    EXPECT_EQ(chosen.bg, 7);

    session->send_text("Ann Lee");
    session->send_keys("Tab");
    session->send_text("oslo");
    session->send_keys("Tab");
    session->send_text("122599");
    session->send_keys("Enter");
    ASSERT_TRUE(session->wait_for_text("[Press ENTER or ESCAPE to Accept, any other key to Edit]"))
        << session->screen_text();
    EXPECT_NE(session->screen_text().find("OSLO"), std::string::npos) << session->screen_text();
    session->send_keys("Enter");
    ASSERT_TRUE(session->wait_for_text("Accepted with Enter (1)")) << session->screen_text();
    std::string text = session->screen_text();
    EXPECT_NE(text.find("Name: Ann Lee"), std::string::npos) << text;
    EXPECT_NE(text.find("Town: OSLO"), std::string::npos) << text;
    EXPECT_NE(text.find("Date: 12/25/99"), std::string::npos) << text;

    // A key closes the results; the menu answers again.
    session->send_keys("Enter");
    ASSERT_TRUE(session->wait_for_no_text("Accepted with Enter")) << session->screen_text();
    session->send_text("Q");
    expect_clean_exit(0);
}

// The numeric keypad in application mode (ESC O p to y, ESC O M) fills
// the date's digit places and leaves the field; a modified key between them
// does nothing.
TEST_F(KitDemo, KeypadDigitsFillTheDateField) {
    ASSERT_NO_FATAL_FAILURE(start("xterm-256color"));
    ASSERT_TRUE(session->wait_for_text("Quit")) << session->screen_text();
    session->send_text("F");
    ASSERT_TRUE(session->wait_for_text("Name: ")) << session->screen_text();
    session->send_keys("Tab Tab");
    for (const char* hex :
         {"1b 4f 71", "1b 4f 72", "1b 5b 31 3b 32 43", "1b 4f 72", "1b 4f 75", "1b 4f 79", "1b 4f 79", "1b 4f 4d"})
        session->send_hex(hex);
    ASSERT_TRUE(session->wait_for_text("[Press ENTER or ESCAPE to Accept")) << session->screen_text();
    session->send_hex("1b 4f 4d");
    ASSERT_TRUE(session->wait_for_text("Accepted with Enter (1)")) << session->screen_text();
    EXPECT_NE(session->screen_text().find("Date: 12/25/99"), std::string::npos) << session->screen_text();
}

TEST_F(KitDemo, CursorAndEditingKeysReachTheForm) {
    ASSERT_NO_FATAL_FAILURE(start_and_wait());
    session->send_text("F");
    ASSERT_TRUE(session->wait_for_text("Name: ")) << session->screen_text();
    // Home, Right, End, Delete, Backspace inside the name.
    session->send_text("Bxrn");
    session->send_keys("Home Right");
    session->send_text("a");
    session->send_keys("End");
    session->send_text("ey");
    session->send_keys("Home DC End BSpace");
    // F1 shows the field's help on the bottom row until a key.
    session->send_keys("F1");
    ASSERT_TRUE(session->wait_for_text("Any name, up to 20 characters.")) << session->screen_text();
    EXPECT_NE(session->screen_line(24).find("Any name"), std::string::npos) << session->screen_text();
    session->send_keys("Left");
    ASSERT_TRUE(session->wait_for_no_text("Any name")) << session->screen_text();
    // Down, Up and Shift-Tab move between the fields.
    session->send_keys("Down");
    session->send_text("x");
    session->send_keys("Up Down End");
    session->send_text("y");
    session->send_keys("Tab");
    session->send_text("010203");
    session->send_keys("BTab End");
    session->send_text("z");
    session->send_keys("Tab Enter");
    ASSERT_TRUE(session->wait_for_text("[Press ENTER or ESCAPE to Accept")) << session->screen_text();
    session->send_keys("Enter");
    ASSERT_TRUE(session->wait_for_text("Accepted with Enter (1)")) << session->screen_text();
    std::string text = session->screen_text();
    EXPECT_NE(text.find("Name: arne "), std::string::npos) << text;
    EXPECT_NE(text.find("Town: XYZ "), std::string::npos) << text;
    EXPECT_NE(text.find("Date: 01/02/03"), std::string::npos) << text;
}

TEST_F(KitDemo, EscapeAnswersAtOnce) {
    // The environment asks curses for a five-second Escape delay; the kit
    // sets its own short one, so Escape must arrive long before that.
    session = std::make_unique<tmux_session>("env ESCDELAY=5000 '" + built_program("kitdemo") + "'", dir.path());
    ASSERT_TRUE(session->started()) << "tmux did not start";
    ASSERT_TRUE(session->wait_for_text("Quit")) << session->screen_text();
    session->send_text("F");
    ASSERT_TRUE(session->wait_for_text("Name: ")) << session->screen_text();
    session->send_text("Bo");
    session->send_keys("Escape");
    ASSERT_TRUE(session->wait_for_text("Left with Escape (-2)", 3000)) << session->screen_text();
    EXPECT_NE(session->screen_text().find("Name: Bo"), std::string::npos);
}

TEST_F(KitDemo, LocaleWithoutUnicodeDrawsFramesWithTheTerminalsLineCharacters) {
    session = std::make_unique<tmux_session>("env LANG=C LC_ALL=C '" + built_program("kitdemo") + "'", dir.path());
    ASSERT_TRUE(session->started());
    ASSERT_TRUE(session->wait_for_text("Kit Demo")) << session->screen_text();
    std::string text = session->screen_text();
    // tmux reads the line-drawing set back as its VT100 letters.
    EXPECT_EQ(session->screen_line(3).rfind("    lqqqq", 0), 0u) << text;
    EXPECT_NE(text.find("Double frame lqwqk   Single lines lqwqk"), std::string::npos) << text;
    EXPECT_NE(text.find("Shades aaa0   Letters M?ller, Stra?e"), std::string::npos) << text;
    for (const auto& box : box_chars) EXPECT_EQ(text.find(box), std::string::npos) << box;
    session->send_text("q");
    ASSERT_TRUE(session->wait_for_exit());
    EXPECT_EQ(session->exit_status(), 0);
}

class KitDemoMouse : public KitDemo, public ::testing::WithParamInterface<const char*> {};

TEST_P(KitDemoMouse, ClickOnAnItemChoosesIt) {
    ASSERT_NO_FATAL_FAILURE(start(GetParam()));
    ASSERT_TRUE(session->wait_for_text("Quit")) << session->screen_text();
    place show = find_text(session->screen_text(), "Show");
    ASSERT_GE(show.row, 0);
    session->click(show.row, show.col + 2);
    ASSERT_TRUE(session->wait_for_text("Press any key.")) << session->screen_text();
    std::string text = session->screen_text();
    // Code page 437 beyond ASCII and the control bytes' glyphs.
    EXPECT_NE(text.find("Signs   ☺☻♥♦♣♠ ►◄ ↑↓→← ♫ ⌂"), std::string::npos) << text;
    EXPECT_NE(text.find("Letters Çüéâäàå ñÑ ß µ Ω ½¼ £¥"), std::string::npos) << text;
    EXPECT_NE(text.find("Blocks  ░▒▓█▄▀▌▐■"), std::string::npos) << text;
    session->send_text("x");
    ASSERT_TRUE(session->wait_for_no_text("Press any key.")) << session->screen_text();

    // Quit by a click too.
    place quit = find_text(session->screen_text(), "Quit");
    session->click(quit.row, quit.col);
    expect_clean_exit(0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KitDemoMouse, ::testing::Values("tmux-256color", "xterm-256color"));

TEST_F(KitDemo, CtrlCRestoresTheTerminal) {
    ASSERT_NO_FATAL_FAILURE(start_and_wait());
    session->send_keys("C-c");
    expect_clean_exit(130);
}

class KitDemoSignal : public KitDemo, public ::testing::WithParamInterface<int> {};

TEST_P(KitDemoSignal, SignalRestoresTheTerminalAndEndsTheProgram) {
    const int sig = GetParam();
    // The shell writes its process id and becomes kitdemo.
    session = std::make_unique<tmux_session>(
        "sh -c 'echo $$ > kitdemo.pid; exec \"$0\"' '" + built_program("kitdemo") + "'", dir.path());
    ASSERT_TRUE(session->started());
    ASSERT_TRUE(session->wait_for_text("Quit")) << session->screen_text();
    const pid_t pid = static_cast<pid_t>(std::stol(read_file_bytes(dir.path() + "/kitdemo.pid")));
    ASSERT_GT(pid, 1);
    ASSERT_EQ(kill(pid, sig), 0);
    expect_clean_exit(128 + sig);
}

INSTANTIATE_TEST_SUITE_P(Signals, KitDemoSignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGHUP"; });

TEST_F(KitDemo, SmallTerminalShowsAMessageUntilItIsLargeEnough) {
    ASSERT_NO_FATAL_FAILURE(start("tmux-256color", 60, 20));
    ASSERT_TRUE(session->wait_for_text("Ringwell needs at least 80x25; this terminal is 60x20."))
        << session->screen_text();
    EXPECT_EQ(session->screen_line(0).rfind("Ringwell needs", 0), 0u);
    EXPECT_EQ(session->screen_text().find("Kit Demo"), std::string::npos);
    // Keys typed meanwhile are dropped: Q does not quit.
    session->send_text("Q");
    EXPECT_FALSE(session->wait_for_exit(300));

    session->resize(80, 25);
    ASSERT_TRUE(session->wait_for_text("Kit Demo")) << session->screen_text();
    EXPECT_EQ(session->screen_text().find("Ringwell needs"), std::string::npos);
    EXPECT_EQ(session->screen_line(3).rfind("    ╔", 0), 0u) << session->screen_text();

    session->resize(70, 25);
    ASSERT_TRUE(session->wait_for_text("this terminal is 70x25.")) << session->screen_text();
    session->resize(90, 30);
    ASSERT_TRUE(session->wait_for_text("Kit Demo")) << session->screen_text();
    session->send_text("q");
    ASSERT_TRUE(session->wait_for_exit());
    EXPECT_EQ(session->exit_status(), 0);
}

// Stopped with Ctrl-Z from a shell, resized while stopped, continued: the
// size is looked at again, and the keys work on.
TEST_F(KitDemo, ContinuedAfterCtrlZItLooksAtTheSizeAgain) {
    session = std::make_unique<tmux_session>("env PS1='PROMPT$ ' bash --norc --noprofile -i", dir.path());
    ASSERT_TRUE(session->started());
    ASSERT_TRUE(session->wait_for_text("PROMPT$")) << session->screen_text();
    session->send_text("'" + built_program("kitdemo") + "'");
    session->send_keys("Enter");
    ASSERT_TRUE(session->wait_for_text("Quit")) << session->screen_text();
    session->send_keys("C-z");
    ASSERT_TRUE(session->wait_for_text("Stopped")) << session->screen_text();
    session->resize(60, 20);
    session->send_text("fg");
    session->send_keys("Enter");
    ASSERT_TRUE(session->wait_for_text("Ringwell needs at least 80x25; this terminal is 60x20."))
        << session->screen_text();
    session->resize(80, 25);
    ASSERT_TRUE(session->wait_for_text("Kit Demo")) << session->screen_text();
    session->send_text("q");
    ASSERT_TRUE(session->wait_for_no_text("Kit Demo")) << session->screen_text();
    session->send_text("exit");
    session->send_keys("Enter");
    ASSERT_TRUE(session->wait_for_exit()) << session->screen_text();
}

TEST_F(KitDemo, ResizeInTheMiddleOfAFormKeepsWhatWasTyped) {
    ASSERT_NO_FATAL_FAILURE(start_and_wait());
    session->send_text("F");
    ASSERT_TRUE(session->wait_for_text("Name: ")) << session->screen_text();
    session->send_text("Ann");
    ASSERT_TRUE(session->wait_for_text("Name: Ann_")) << session->screen_text();
    session->resize(50, 10);
    // The message is cut to the terminal's width.
    ASSERT_TRUE(session->wait_for_text("Ringwell needs at least 80x25; this terminal is 50")) << session->screen_text();
    session->resize(100, 30);
    ASSERT_TRUE(session->wait_for_text("Name: Ann_")) << session->screen_text();
    EXPECT_EQ(session->screen_text().find("Ringwell needs"), std::string::npos);
    // Editing goes on where it stood.
    session->send_text("e");
    session->send_keys("Enter Enter Enter");
    ASSERT_TRUE(session->wait_for_text("[Press ENTER or ESCAPE to Accept")) << session->screen_text();
    session->send_keys("Enter");
    ASSERT_TRUE(session->wait_for_text("Accepted with Enter (1)")) << session->screen_text();
    EXPECT_NE(session->screen_text().find("Name: Anne "), std::string::npos) << session->screen_text();
}

// The colours of the framed window's text (0x1F) and of the main window
// (0x31) on terminals with 256, 8 and no colours.
struct colour_case {
    const char* term;
    shown_cell text;  // a letter in 0x1F
    shown_cell main;  // a blank in 0x31
};

class KitDemoColours : public KitDemo, public ::testing::WithParamInterface<colour_case> {};

TEST_P(KitDemoColours, AttributesMapToTheTerminalsColours) {
    const colour_case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(c.term));
    ASSERT_TRUE(session->wait_for_text("Windows with frames")) << session->screen_text();
    place words = find_text(session->screen_text(), "Windows with frames");
    shown_cell letter = cell_at(words.row, words.col);
    EXPECT_EQ(letter.fg, c.text.fg);
    EXPECT_EQ(letter.bg, c.text.bg);
    EXPECT_EQ(letter.bold, c.text.bold);
    EXPECT_EQ(letter.reverse, c.text.reverse);
    shown_cell blank = cell_at(1, 0);
    EXPECT_EQ(blank.fg, c.main.fg);
    EXPECT_EQ(blank.bg, c.main.bg);
    EXPECT_EQ(blank.bold, c.main.bold);
    EXPECT_EQ(blank.reverse, c.main.reverse);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KitDemoColours,
                         ::testing::Values(
                             // 16 colours and more: bright white is colour 15.
                             colour_case{"tmux-256color", {U'W', 15, 4, false, false}, {U' ', 4, 6, false, false}},
                             // 8 colours: bright is bold.
                             colour_case{"tmux", {U'W', 7, 4, true, false}, {U' ', 4, 6, false, false}},
                             // No colours: a dark background stays plain, a light one reverses,
                             // bright is bold.
                             colour_case{"vt100", {U'W', -1, -1, true, false}, {U' ', -1, -1, false, true}}),
                         [](const auto& info) { return case_name(info.param.term); });

const char* const no_terminal_message = "kitdemo: no usable terminal: standard input and output must be a terminal\n";

TEST(KitDemoWithoutTerminal, SaysSoOnStandardErrorAndEndsWithStatusOne) {
    temp_work_dir dir;
    std::string line = "'" + built_program("kitdemo") + "' </dev/null >out.txt 2>err.txt";
    int rc = std::system(line.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    EXPECT_EQ(read_file_bytes("out.txt"), "");
    EXPECT_EQ(read_file_bytes("err.txt"), no_terminal_message);
}

TEST_F(KitDemo, UnknownTerminalTypeIsSaidSoAndEndsWithStatusOne) {
    session = std::make_unique<tmux_session>("env TERM=no-such-terminal '" + built_program("kitdemo") + "' 2>err.txt",
                                             dir.path());
    ASSERT_TRUE(session->started());
    ASSERT_TRUE(session->wait_for_exit()) << session->screen_text();
    EXPECT_EQ(session->exit_status(), 1);
    EXPECT_EQ(read_file_bytes(dir.path() + "/err.txt"),
              "kitdemo: no usable terminal: TERM 'no-such-terminal' is not a terminal type this system knows\n");
}

}  // namespace
