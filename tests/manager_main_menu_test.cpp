// The main menu: its window and items, hot letters in the display's
// attribute, the keys and clicks that choose, and the function behind each
// letter.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/manager_fixture.h"

namespace {

// The menu window's interior starts at screen row 3, column 13.
constexpr int top = 3;
constexpr int left = 13;

struct menu_entry {
    int row, col;
    const char* text;
    int attr;
    int hot;  // -1: title or heading
};

const menu_entry entries[] = {
    {1, 24, "Ringwell", 0x4E, -1},
    {3, 2, "Employee Data Functions", 0x4E, -1},
    {5, 2, "  Add Employee       ", 0x17, 2},
    {6, 2, "  Edit Employee      ", 0x17, 2},
    {7, 2, "  Mark/Unmark        ", 0x17, 2},
    {8, 2, "  Delete Marked      ", 0x17, 2},
    {9, 2, "  Import ASCII File  ", 0x17, 2},
    {3, 30, "Highlighting Functions", 0x4E, -1},
    {5, 30, "  Clear Highlights   ", 0x17, 2},
    {6, 30, "  Highlight Dept.    ", 0x17, 2},
    {11, 2, "System Functions", 0x4E, -1},
    {13, 2, "  Setup System       ", 0x17, 2},
    {11, 30, "Output Directories", 0x4E, -1},
    {13, 30, "  Print Directory    ", 0x17, 2},
    {14, 30, "  Print Group        ", 0x17, 8},
    {16, 23, "  QUIT               ", 0x17, 2},
};

// The menu's attributes from row 1, column 11 on a monochrome display: the
// frame in 0x1E with its shadow, the interior in 0x1F, titles and headings
// in 0x4E, items in 0x17 with their hot letters (K) in 0x71; main_window
// around it.
const std::string menu_colours = R"(
        |CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC|
        |CYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYCC|
        |CYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYSS|
        |CYWWWWWWWWWWWWWWWWWWWWWWWWMMMMMMMMWWWWWWWWWWWWWWWWWWWWWWWYSS|
        |CYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYSS|
        |CYWWMMMMMMMMMMMMMMMMMMMMMMMWWWWWMMMMMMMMMMMMMMMMMMMMMMWWWYSS|
        |CYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYSS|
        |CYWWLLKLLLLLLLLLLLLLLLLLLWWWWWWWLLKLLLLLLLLLLLLLLLLLLWWWWYSS|
        |CYWWLLKLLLLLLLLLLLLLLLLLLWWWWWWWLLKLLLLLLLLLLLLLLLLLLWWWWYSS|
        |CYWWLLKLLLLLLLLLLLLLLLLLLWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYSS|
        |CYWWLLKLLLLLLLLLLLLLLLLLLWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYSS|
        |CYWWLLKLLLLLLLLLLLLLLLLLLWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYSS|
        |CYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYSS|
        |CYWWMMMMMMMMMMMMMMMMWWWWWWWWWWWWMMMMMMMMMMMMMMMMMMWWWWWWWYSS|
        |CYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYSS|
        |CYWWLLKLLLLLLLLLLLLLLLLLLWWWWWWWLLKLLLLLLLLLLLLLLLLLLWWWWYSS|
        |CYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWLLLLLLLLKLLLLLLLLLLLLWWWWYSS|
        |CYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYSS|
        |CYWWWWWWWWWWWWWWWWWWWWWWWLLKLLLLLLLLLLLLLLLLLLWWWWWWWWWWWYSS|
        |CYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYSS|
        |CYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYSS|
        |CCCSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS|
    )";

class MainMenu : public manager_test {
protected:
    void SetUp() override {
        manager_test::SetUp();
        mgr.mouse = mo_detect();
        wn_clr(mgr.main_window);
    }
    void use_display(int color) {
        mgr.settings.display_color = static_cast<std::int16_t>(color);
        set_hotkey_attr_from_display();
        apply_menu_hotkey_attr();
    }
};

TEST_F(MainMenu, WindowAndEveryItemStandInTheirPlaces) {
    use_display(0);
    script.key('q');
    EXPECT_EQ(run_main_menu(), 'Q');
    ASSERT_EQ(script.waits.size(), 1u);
    const wn_frame& f = script.waits[0];

    // Frame over rows 2 to 21 and columns 12 to 68, in 0x1E, with its
    // shadow; the interior in 0x1F, titles and headings in 0x4E, items in
    // 0x17 with their hot letters in 0x71; main_window around it.
    EXPECT_TRUE(shows(f, 1, 11, R"(
        |                                                            |
        | ╔═══════════════════════════════════════════════════════╗  |
        | ║                                                       ║  |
        | ║                        Ringwell                       ║  |
        | ║                                                       ║  |
        | ║  Employee Data Functions     Highlighting Functions   ║  |
        | ║                                                       ║  |
        | ║    Add Employee                Clear Highlights       ║  |
        | ║    Edit Employee               Highlight Dept.        ║  |
        | ║    Mark/Unmark                                        ║  |
        | ║    Delete Marked                                      ║  |
        | ║    Import ASCII File                                  ║  |
        | ║                                                       ║  |
        | ║  System Functions            Output Directories       ║  |
        | ║                                                       ║  |
        | ║    Setup System                Print Directory        ║  |
        | ║                                Print Group            ║  |
        | ║                                                       ║  |
        | ║                         QUIT                          ║  |
        | ║                                                       ║  |
        | ╚═══════════════════════════════════════════════════════╝  |
        |                                                            |
    )"));
    EXPECT_TRUE(coloured(f, 1, 11, menu_colours));
    // The window is closed after the choice.
    EXPECT_TRUE(main_window_blank());
}

TEST_F(MainMenu, HotLettersFollowTheDisplaySetting) {
    for (auto [color, want] : {std::pair{0, 0x71}, {1, 0x1E}, {0, 0x71}}) {
        SCOPED_TRACE(color);
        use_display(color);
        EXPECT_EQ(mgr.attrs.hotkey_attr, want);
        // Every entry of the table carries it, headings and the end entry too.
        int n = 0;
        for (const wn_menu_item* item = main_menu.items;; ++item) {
            ++n;
            EXPECT_EQ(item->hot_attr, want);
            if (item->row == WN_MENU_END_ROW) break;
        }
        EXPECT_EQ(n, 17);

        script.waits.clear();
        script.key('Q');
        ASSERT_EQ(run_main_menu(), 'Q');
        const wn_frame& f = script.waits.at(0);
        std::string colours = menu_colours;
        if (want == 0x1E) std::replace(colours.begin(), colours.end(), 'K', 'Y');
        EXPECT_TRUE(coloured(f, 1, 11, colours));
    }
}

TEST_F(MainMenu, AResetPutsTheTableBackAsAtLoad) {
    use_display(1);
    reset_manager_state();
    EXPECT_EQ(mgr.attrs.hotkey_attr, 0x71);
    const wn_menu_item* item = main_menu.items;
    for (const menu_entry& e : entries) {
        SCOPED_TRACE(e.text);
        EXPECT_EQ(item->hot_attr, e.hot < 0 ? -1 : 0x1E);
        ++item;
    }
    EXPECT_EQ(item->row, WN_MENU_END_ROW);
    EXPECT_EQ(item->hot_attr, 0);
    EXPECT_EQ(main_menu.window, nullptr);
    EXPECT_EQ(main_menu.open, 0);
    EXPECT_EQ(main_menu.exit_index, 9);
}

TEST_F(MainMenu, EveryHotLetterChoosesInEitherCase) {
    const std::string letters = "AEMDICHSPGQ";
    for (char upper : letters) {
        for (int ch : {static_cast<int>(upper), upper + 0x20}) {
            SCOPED_TRACE(static_cast<char>(ch));
            script.key(ch);
            EXPECT_EQ(run_main_menu(), upper);
            EXPECT_EQ(script.pending(), 0u);
            EXPECT_TRUE(main_window_blank());  // closed again
        }
    }
}

TEST_F(MainMenu, EscapeAndOtherKeysChooseNothing) {
    script.keys({WN_KEY_ESC, 'x', 'Z', '1', WN_KEY_ENTER, WN_KEY_F1, WN_KEY_DOWN, ' ', 'e'});
    EXPECT_EQ(run_main_menu(), 'E');
    EXPECT_EQ(script.waits.size(), 9u);
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(MainMenu, AClickOnAnItemChoosesItAndHeadingsDoNot) {
    ASSERT_NE(mgr.mouse, nullptr);
    // Title, a heading, a blank interior cell, the frame, outside the window.
    script.click(top + 1, left + 26)
        .click(top + 3, left + 5)
        .click(top + 11, left + 33)
        .click(top + 2, left + 10)
        .click(2, 30)
        .click(23, 5)
        .click(top + 14, left + 35);  // "Print Group"
    EXPECT_EQ(run_main_menu(), 'G');
    EXPECT_EQ(script.pending(), 0u);

    script.click(top + 5, left + 10);  // "Add Employee", away from its letter
    EXPECT_EQ(run_main_menu(), 'A');
    script.click(top + 16, left + 24);  // "QUIT"
    EXPECT_EQ(run_main_menu(), 'Q');
}

TEST_F(MainMenu, QuitClosesMainWindow) {
    dispatch_menu_choice('Q');
    EXPECT_EQ(mgr.main_window, nullptr);
    EXPECT_TRUE(same_cells(wn_screen(), blank_screen()));
}

TEST_F(MainMenu, OtherValuesDoNothing) {
    wn_puts(mgr.main_window, 3, 3, "mark");
    const wn_frame before = wn_screen();
    for (int letter : {99, 0, int{'Z'}, int{'q'}, int{'a'}, int{'1'}}) {
        dispatch_menu_choice(letter);
        EXPECT_EQ(script.waits.size(), 0u) << letter;
        EXPECT_NE(mgr.main_window, nullptr);
        EXPECT_TRUE(same_cells(wn_screen(), before)) << letter;
    }
    EXPECT_EQ(mgr.edit_mode, 0);
    EXPECT_EQ(mgr.mark_mode, 0);
}

TEST_F(MainMenu, SetupSystemThenTheNewHotAttribute) {
    use_display(0);
    script.keys({'D', 'C', 'Q'});  // Display Type: Color, QUIT
    dispatch_menu_choice('S');
    ASSERT_FALSE(script.waits.empty());
    EXPECT_TRUE(frame_has(script.waits[0], "System Settings"));
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(read_file_bytes("printer.cfg"), " 0  1  0  2 50  0  1  0  6  0  1  ");
    for (const wn_menu_item* item = main_menu.items;; ++item) {
        EXPECT_EQ(item->hot_attr, 0x1E);
        if (item->row == WN_MENU_END_ROW) break;
    }
    EXPECT_NE(mgr.main_window, nullptr);
    EXPECT_TRUE(main_window_blank());  // the setup screen has gone
}

// Each letter reaches its function: the first screen it waits on is that
// function's, with the mode flags set as the main menu sets them. Then the
// function is led out with Escape and N.
struct reach_case {
    int letter;
    const char* screen_text;
    int edit_mode;
    int mark_mode;
};

TEST_F(MainMenu, EachLetterReachesItsFunction) {
    const reach_case cases[] = {
        {'A', "DIRECTORY ENTRY", 0, 0},      {'E', "ENTER EMPLOYEE NAME", 1, 0}, {'M', "ENTER EMPLOYEE NAME", 0, 1},
        {'D', "DELETE RECORDS", 0, 0},       {'I', "ENTER FIELD LENGTHS", 0, 0}, {'C', " Yes ", 0, 0},
        {'H', "HIGHLIGHT DEPARTMENT", 0, 0}, {'G', "DIRECTORY TYPE", 0, 0},      {'S', "System Settings", 0, 0},
    };
    for (const reach_case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.letter));
        script.waits.clear();
        int edit = -1, mark = -1;
        // When the script runs out, keys that leave any screen (Escape and N
        // in turn), so that the function returns by itself.
        int leave_keys = 40;
        script.on_wait = [&] {
            if (script.waits.size() == 1) {
                edit = mgr.edit_mode;
                mark = mgr.mark_mode;
            }
            if (script.pending() == 0 && leave_keys > 0) {
                script.key(leave_keys % 2 == 0 ? WN_KEY_ESC : 'N');
                --leave_keys;
            }
        };
        if (c.letter == 'S') script.key('Q');
        dispatch_menu_choice(c.letter);
        script.on_wait = nullptr;
        ASSERT_FALSE(script.waits.empty());
        EXPECT_TRUE(frame_has(script.waits[0], c.screen_text));
        EXPECT_EQ(edit, c.edit_mode);
        EXPECT_EQ(mark, c.mark_mode);
        EXPECT_EQ(mgr.edit_mode, 0);
        EXPECT_EQ(mgr.mark_mode, 0);
        EXPECT_NE(mgr.main_window, nullptr);
    }
}

TEST_F(MainMenu, PrintDirectoryRunsThePrinterProgramWithAll) {
    write_file_bytes("printer-stub", "#!/bin/sh\nprintf '%s' \"$*\" > printed-with\n");
    ASSERT_EQ(chmod("printer-stub", 0755), 0);
    mgr.printer_program = dir.path() + "/printer-stub";
    dispatch_menu_choice('P');
    EXPECT_EQ(read_file_bytes("printed-with"), "ALL");
    EXPECT_EQ(script.suspends, 1);
    EXPECT_EQ(script.resumes, 1);
    ASSERT_NE(mgr.main_window, nullptr);
    EXPECT_TRUE(main_window_blank());
    EXPECT_EQ(script.waits.size(), 0u);
}

}  // namespace
