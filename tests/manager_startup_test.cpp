// Start-up in its order (title screen, settings or the setup screen, the
// main menu) and the main loop, driven through ringwell_main with scripted
// keys.
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/failing_disk.h"
#include "tests/support/manager_fixture.h"
#include "tests/support/settings_values.h"

namespace {

// Which screen a key wait stood on.
std::string screen_name(const wn_frame& f) {
    if (shows(f, 5, 25, "|TAVISTEL|")) return "title";
    const bool setup = frame_has(f, "System Settings");
    const bool menu = frame_has(f, "Employee Data Functions");
    if (setup && !menu) return "setup";
    if (menu && !setup) return "menu";
    return "other";
}

class Startup : public manager_test {
protected:
    void SetUp() override {
        manager_test::SetUp();
        // Start-up opens main_window itself, on a screen it clears.
        wn_clear_screen();
        mgr.main_window = nullptr;
    }
    int run(bool with_argument) {
        char name[] = "ringwell";
        char arg[] = "now";
        char* argv[] = {name, arg, nullptr};
        return ringwell_main(with_argument ? 2 : 1, argv);
    }
    std::vector<std::string> screens() const {
        std::vector<std::string> names;
        for (const wn_frame& f : script.waits) names.push_back(screen_name(f));
        return names;
    }
};

struct order_case {
    bool settings_file;
    bool argument;
    std::vector<std::string> screens;
};

TEST_F(Startup, ScreensComeInStartUpOrder) {
    const order_case cases[] = {
        {false, false, {"title", "setup", "menu"}},
        {false, true, {"setup", "menu"}},
        {true, false, {"title", "menu"}},
        {true, true, {"menu"}},
    };
    const std::string saved = " 1  0  0  3 40  1  0  1  8  2  0 .";
    for (const order_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "file " << c.settings_file << " argument " << c.argument);
        temp_work_dir here;
        wn_clear_screen();
        reset_manager_state();
        script.waits.clear();
        script.pauses.clear();
        if (c.settings_file) write_file_bytes("printer.cfg", saved);
        for (const std::string& s : c.screens) script.key(s == "title" ? 'x' : 'Q');

        EXPECT_EQ(run(c.argument), 0);
        EXPECT_EQ(screens(), c.screens);
        EXPECT_EQ(script.pending(), 0u);
        // The title screen lights its four keys; nothing else pauses.
        EXPECT_EQ(script.pauses.size(), c.argument ? 0u : 4u);
        EXPECT_EQ(std::string(mgr.emp_path), "emplist.dat");
        EXPECT_EQ(mgr.main_window, nullptr);
        // The setup screen created the file; a file that was there is read
        // and left as it was.
        EXPECT_EQ(read_file_bytes("printer.cfg"), c.settings_file ? saved : epson_base_bytes);
        if (c.settings_file) {
            EXPECT_EQ(mgr.settings.printer_hp, 1);
            EXPECT_EQ(mgr.settings.rows_per_page, 40);
            EXPECT_EQ(mgr.settings.left_margin, 2);
            EXPECT_EQ(mgr.settings.pad_char, '.');
        }
    }
}

TEST_F(Startup, TheSetupScreenAtFirstStartShowsTheInitialValues) {
    script.keys({'Q', 'Q'});
    EXPECT_EQ(run(true), 0);
    ASSERT_EQ(script.waits.size(), 2u);
    const wn_frame& f = script.waits[0];
    EXPECT_TRUE(frame_has(f, " Printer: EPSON Comp."));
    EXPECT_TRUE(frame_has(f, " Columns Per Page:  2"));
    EXPECT_TRUE(frame_has(f, " Rows Per Page:    50"));
    EXPECT_TRUE(frame_has(f, " Orientation is Portrait. "));
    EXPECT_TRUE(frame_has(f, " Padding Character Is: ' '"));
    EXPECT_TRUE(frame_has(f, " Display Type: Monochrome"));
    // main_window lies under it.
    EXPECT_TRUE(coloured(f, 1, 1, "|C|"));
}

TEST_F(Startup, HotLettersComeFromTheSettingsFile) {
    // The hot letter of Add Employee: yellow on a colour display, blue on
    // grey on a monochrome one.
    for (auto [file, want] : {std::pair<std::string, const char*>{" 0  1  0  2 50  0  1  0  6  0  1  ", "|LLY|"},
                              {" 0  1  0  2 50  0  1  0  6  0  0  ", "|LLK|"},
                              {"", "|LLK|"}}) {
        SCOPED_TRACE(file);
        temp_work_dir here;
        wn_clear_screen();
        reset_manager_state();
        script.waits.clear();
        write_file_bytes("printer.cfg", file);
        script.key('Q');
        EXPECT_EQ(run(true), 0);
        ASSERT_EQ(screens(), std::vector<std::string>{"menu"});
        EXPECT_TRUE(shows(script.waits[0], 8, 15, "|  Add Employee|"));
        EXPECT_TRUE(coloured(script.waits[0], 8, 15, want));
    }
}

TEST_F(Startup, AnEmptySettingsFileStartsWithTheInitialValues) {
    write_file_bytes("printer.cfg", "");
    script.key('q');
    EXPECT_EQ(run(true), 0);
    EXPECT_EQ(screens(), std::vector<std::string>{"menu"});
    const printer_settings& s = mgr.settings;
    EXPECT_EQ(format_settings(s), epson_base_bytes);
    EXPECT_EQ(read_file_bytes("printer.cfg"), "");
}

TEST_F(Startup, DisplayTypeChangedInSetupShowsOnTheNextMenu) {
    write_file_bytes("printer.cfg", epson_base_bytes);
    // Menu: S; setup: Display Type, Color, QUIT; menu: Q.
    script.keys({'s', 'D', 'C', 'Q', 'Q'});
    EXPECT_EQ(run(true), 0);
    ASSERT_EQ(script.waits.size(), 5u);
    // The hot letter of Add Employee.
    EXPECT_EQ(screen_name(script.waits[0]), "menu");
    EXPECT_TRUE(coloured(script.waits[0], 8, 15, "|LLK|"));
    EXPECT_EQ(screen_name(script.waits[4]), "menu");
    EXPECT_TRUE(coloured(script.waits[4], 8, 15, "|LLY|"));
    EXPECT_EQ(read_file_bytes("printer.cfg"), " 0  1  0  2 50  0  1  0  6  0  1  ");
}

TEST_F(Startup, TheMenuComesBackUntilQuitAndQuitLeavesTheClearedScreen) {
    write_file_bytes("printer.cfg", epson_base_bytes);
    // Something on the screen before start-up, cleared by it.
    wn_window* before = wn_create(WN_STYLE_FRAME, 3, 3, 10, 2, 0x4F, 0x4F);
    ASSERT_NE(before, nullptr);
    wn_puts(before, 0, 0, "left over");
    // Escape, a stray letter and a heading click choose nothing; the menu
    // waits again each time.
    script.keys({WN_KEY_ESC, 'z'}).click(3 + 3, 13 + 5).key('Q');
    EXPECT_EQ(run(true), 0);
    EXPECT_EQ(script.waits.size(), 4u);
    for (const wn_frame& f : script.waits) EXPECT_EQ(screen_name(f), "menu");
    EXPECT_TRUE(same_cells(wn_screen(), blank_screen()));
}

TEST_F(Startup, AMissingSettingsFileThatCannotBeCreatedStillReachesTheMenu) {
    // The working directory has gone: nothing can be created in it.
    temp_work_dir doomed;
    ASSERT_EQ(rmdir(doomed.path().c_str()), 0);
    script.keys({'x', 'Q'});
    EXPECT_EQ(run(true), 0);
    ASSERT_EQ(script.waits.size(), 2u);
    EXPECT_TRUE(shows_message(script.waits[0], "Can Not Open PRINTER.CFG File."));
    EXPECT_EQ(screen_name(script.waits[1]), "menu");
    EXPECT_EQ(format_settings(mgr.settings), epson_base_bytes);
}

TEST_F(Startup, ASettingsFileThatCannotBeReadIsSaidAndKept) {
    const std::string old = " 1  0  0  3 50  0  1  1  6  0  1 *";
    write_file_bytes("printer.cfg", old);
    script.keys({'x', 'Q'});
    {
        failing_disk disk(failing_disk::fails::reads, 0);
        EXPECT_EQ(run(true), 0);
    }
    ASSERT_EQ(script.waits.size(), 2u);
    EXPECT_TRUE(shows_message(script.waits[0], "Can Not Read PRINTER.CFG File."));
    EXPECT_EQ(screen_name(script.waits[1]), "menu");
    EXPECT_EQ(format_settings(mgr.settings), epson_base_bytes);
    EXPECT_EQ(read_file_bytes("printer.cfg"), old);
}

}  // namespace
