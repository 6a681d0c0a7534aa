// The manager on a real terminal, keys as terminals send them: the numeric
// keypad in both its modes (raw SS3 sequences, and tmux's own keypad keys),
// sequences the program does not know, a bracketed paste, at the main
// menu, in a text field, in a number field and at a Y/N question, under
// two terminal types. "emplist.dat" shows what reached the file.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/record.h"
#include "tests/support/case_names.h"
#include "tests/support/manager_texts.h"
#include "tests/support/record_bytes.h"
#include "tests/support/settings_values.h"
#include "tests/support/test_dir.h"
#include "tests/support/tmux_session.h"

namespace {

const char* const accept_prompt = "[Press ENTER or ESCAPE to Accept, any other key to Edit]";

// Raw bytes as tmux send-keys -H takes them.
const char* const kp_0 = "1b 4f 70";
const char* const kp_1 = "1b 4f 71";
const char* const kp_2 = "1b 4f 72";
const char* const kp_4 = "1b 4f 74";
const char* const kp_9 = "1b 4f 79";
const char* const kp_enter = "1b 4f 4d";
const char* const kp_minus = "1b 4f 6d";
const char* const kp_dot = "1b 4f 6e";
const char* const ctrl_q = "1b 5b 31 3b 35 71";   // CSI 1;5 q, ends in q
const char* const ctrl_up = "1b 5b 31 3b 35 41";  // Control-Up
const char* const focus_in = "1b 5b 49";
const char* const focus_out = "1b 5b 4f";
const char* const f5_shift = "1b 5b 31 35 3b 32 7e";  // Shift-F5
const char* const paste_start = "1b 5b 32 30 30 7e";
const char* const paste_end = "1b 5b 32 30 31 7e";
const char* const keypad_home = "1b 4f 48";  // NumLock off: 7
const char* const keypad_end = "1b 4f 46";   // NumLock off: 1

class KeysAsSent : public ::testing::TestWithParam<const char*> {
protected:
    void start(const std::string& employees = "") {
        write_file_bytes("printer.cfg", epson_base_bytes);
        if (!employees.empty()) write_file_bytes("emplist.dat", employees);
        session = std::make_unique<tmux_session>("'" + built_program("ringwell") + "' now", dir.path(), GetParam());
        ASSERT_TRUE(session->started());
        ASSERT_TRUE(session->wait_for_text(menu_heading)) << session->screen_text();
    }
    // Add Employee's fresh form left with Escape, back at the menu.
    void leave_the_fresh_form() {
        session->send_keys("Escape");
        ASSERT_TRUE(session->wait_for_text(menu_heading)) << session->screen_text();
    }
    // The record of a file that should hold one.
    static employee_record the_one_record() {
        const std::string file = read_file_bytes("emplist.dat");
        EXPECT_EQ(file.size(), employee_record_size);
        return record_at(file, 0);
    }
    void quit() {
        session->send_text("q");
        ASSERT_TRUE(session->wait_for_exit()) << session->screen_text();
        EXPECT_EQ(session->exit_status(), 0);
    }

    temp_work_dir dir;
    std::unique_ptr<tmux_session> session;
};

TEST_P(KeysAsSent, AtTheMenuNoSequenceChoosesAnything) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Keypad 1 once quit the manager (ESC O q read as Escape, O and q), and
    // so did a modified key ending in q; the keypad's digits and the other
    // sequences are no hot letters.
    for (const char* seq : {kp_1, ctrl_q, focus_in, focus_out, f5_shift, kp_enter, kp_9}) session->send_hex(seq);
    session->send_keys("KP1 KP9 KPEnter KP- KP.");
    // The menu still answers, and nothing was chosen before.
    session->send_text("a");
    ASSERT_TRUE(session->wait_for_text("DIRECTORY ENTRY")) << session->screen_text();
    EXPECT_FALSE(file_exists("emplist.dat"));
    session->send_keys("Escape");
    ASSERT_TRUE(session->wait_for_text(menu_heading)) << session->screen_text();
    quit();
}

TEST_P(KeysAsSent, InTheEntryFormTheKeypadTypesAndEntersAndOtherSequencesDoNothing) {
    ASSERT_NO_FATAL_FAILURE(start());
    session->send_text("a");
    ASSERT_TRUE(session->wait_for_text("First Name   _______________")) << session->screen_text();

    // A text field: sequences the program does not know leave it alone
    // (they once left the form), a paste is typed, keypad Enter goes on.
    session->send_text("An");
    for (const char* seq : {ctrl_up, focus_out, focus_in, f5_shift, ctrl_q}) session->send_hex(seq);
    session->send_hex(std::string(paste_start) + " 6e 65 " + paste_end);  // "ne"
    ASSERT_TRUE(session->wait_for_text("First Name   Anne___________")) << session->screen_text();
    session->send_hex(kp_enter);
    session->send_text("lee");
    session->send_keys("KPEnter");

    // The number field: keypad digits in application mode and in numeric
    // mode, the keypad's dot and minus; NumLock-off Home and End move.
    session->send_hex(kp_4);
    session->send_hex(kp_2);
    session->send_keys("KP0 KP1");
    ASSERT_TRUE(session->wait_for_text("Phone Ext.   4201_____")) << session->screen_text();
    session->send_hex(keypad_home);
    session->send_hex(kp_9);
    session->send_hex(keypad_end);
    session->send_hex(kp_dot);
    session->send_hex(kp_minus);
    session->send_hex(kp_0);
    ASSERT_TRUE(session->wait_for_text("Phone Ext.   9201.-0__")) << session->screen_text();
    session->send_hex(kp_enter);
    session->send_hex(kp_enter);  // Highlight
    session->send_text("SALES");
    session->send_hex(kp_enter);
    session->send_hex(kp_enter);  // Edit Other Information: N
    ASSERT_TRUE(session->wait_for_text(accept_prompt)) << session->screen_text();
    // Keypad Enter accepts, as Enter does (it once chose Mark/Unmark).
    session->send_hex(kp_enter);
    ASSERT_TRUE(session->wait_for_no_text(accept_prompt)) << session->screen_text();
    ASSERT_TRUE(session->wait_for_text("First Name   _______________")) << session->screen_text();
    ASSERT_NO_FATAL_FAILURE(leave_the_fresh_form());

    const employee_record r = the_one_record();
    EXPECT_EQ(field_text(r.first_name), "Anne");
    EXPECT_EQ(field_text(r.last_name), "Lee");
    EXPECT_EQ(field_text(r.phone_ext), "9201.-0");
    EXPECT_EQ(field_text(r.dept_code), "SALES");
    quit();
}

// A paste through the terminal (tmux's paste-buffer -p, as a terminal's
// middle click) comes marked, once the manager asks for that: at the menu
// its letters choose nothing (a pasted "qdy" once quit, or chose Delete
// Marked and said yes), and in a form an escape byte in it leaves nothing.
TEST_P(KeysAsSent, APasteFromTheTerminalChoosesNothingAndLeavesNoForm) {
    ASSERT_NO_FATAL_FAILURE(start());
    session->paste("qdy");
    session->send_text("a");
    ASSERT_TRUE(session->wait_for_text("First Name   _______________")) << session->screen_text();
    session->paste("Ann\x1Bq");
    ASSERT_TRUE(session->wait_for_text("First Name   Annq___________")) << session->screen_text();
    session->send_keys("Tab");
    session->send_text("Lee");
    session->send_keys("Escape");
    ASSERT_TRUE(session->wait_for_text(menu_heading)) << session->screen_text();
    const employee_record r = the_one_record();
    EXPECT_EQ(field_text(r.first_name), "Annq");
    EXPECT_EQ(field_text(r.last_name), "Lee");
    quit();
}

// The marking is the manager's alone: stopped with Ctrl-Z and after QUIT,
// a shell's program gets a paste as plain text, and continued, the manager
// has it marked again.
TEST(PasteMarking, IsOffWhileTheManagerIsStoppedOrGone) {
    temp_work_dir dir;
    write_file_bytes(dir.path() + "/printer.cfg", epson_base_bytes);
    tmux_session shell("env PS1='$ ' sh -i", dir.path());
    ASSERT_TRUE(shell.started());
    const std::string ringwell = "'" + built_program("ringwell") + "' now";
    shell.send_text(ringwell);
    shell.send_keys("Enter");
    ASSERT_TRUE(shell.wait_for_text(menu_heading)) << shell.screen_text();
    shell.send_keys("C-z");
    ASSERT_TRUE(shell.wait_for_no_text(menu_heading)) << shell.screen_text();
    shell.send_text("cat -v");
    shell.send_keys("Enter");
    shell.paste("stopped");
    shell.send_keys("Enter C-d");
    ASSERT_TRUE(shell.wait_for_text("\nstopped\n")) << shell.screen_text();
    shell.send_text("fg");
    shell.send_keys("Enter");
    ASSERT_TRUE(shell.wait_for_text(menu_heading)) << shell.screen_text();
    shell.paste("q");
    shell.send_text("a");
    ASSERT_TRUE(shell.wait_for_text("First Name   _______________")) << shell.screen_text();
    shell.send_keys("Escape");
    ASSERT_TRUE(shell.wait_for_text(menu_heading)) << shell.screen_text();
    shell.send_text("q");
    ASSERT_TRUE(shell.wait_for_no_text(menu_heading)) << shell.screen_text();
    shell.send_text("cat -v");
    shell.send_keys("Enter");
    shell.paste("gone");
    shell.send_keys("Enter C-d");
    ASSERT_TRUE(shell.wait_for_text("\ngone\n")) << shell.screen_text();
    EXPECT_EQ(shell.screen_text().find("200~"), std::string::npos) << shell.screen_text();
}

// The number fields of Import ASCII File take the keypad's digits in
// both modes, and keypad Enter goes on and accepts.
TEST_P(KeysAsSent, TheImportWidthsTakeTheKeypadsDigits) {
    write_file_bytes("people.txt", "Ann  Lee  1234\n");
    ASSERT_NO_FATAL_FAILURE(start());
    session->send_text("i");
    ASSERT_TRUE(session->wait_for_text("ENTER FIELD LENGTHS")) << session->screen_text();
    session->send_hex(kp_0);
    session->send_hex("1b 4f 75");  // keypad 5
    session->send_hex(kp_enter);
    session->send_keys("KP5 KPEnter");
    session->send_hex("1b 4f 74");  // keypad 4
    session->send_hex(ctrl_up);
    session->send_hex(kp_enter);
    session->send_text("people.txt");
    session->send_hex(kp_enter);
    ASSERT_TRUE(session->wait_for_text(accept_prompt)) << session->screen_text();
    EXPECT_NE(session->screen_text().find("First Name: 05"), std::string::npos) << session->screen_text();
    EXPECT_NE(session->screen_text().find("Phone     : 4_"), std::string::npos) << session->screen_text();
    session->send_hex(kp_enter);
    ASSERT_TRUE(session->wait_for_no_text("ENTER FIELD LENGTHS")) << session->screen_text();
    ASSERT_TRUE(session->wait_for_text(menu_heading)) << session->screen_text();
    const employee_record r = the_one_record();
    EXPECT_EQ(field_text(r.first_name), "Ann");
    EXPECT_EQ(field_text(r.last_name), "Lee");
    EXPECT_EQ(field_text(r.phone_ext), "1234");
    quit();
}

TEST_P(KeysAsSent, AtTheDeleteQuestionTheKeypadNineIsNoYes) {
    employee_record marked;
    clear_employee_record(marked);
    set_field(marked.first_name, "Mary");
    set_field(marked.last_name, "Jones");
    marked.delete_mark = '*';
    const std::string before = record_bytes(marked);
    ASSERT_NO_FATAL_FAILURE(start(before));

    session->send_text("d");
    ASSERT_TRUE(session->wait_for_text("Permanantly Delete Marked Records (Y,N)? _")) << session->screen_text();
    // Keypad 9 (ESC O y) once answered yes and deleted the marked records.
    session->send_hex(kp_9);
    session->send_keys("KP9");
    session->send_hex("1b 5b 31 3b 35 79");  // a modified key ending in y
    session->send_text("n");
    ASSERT_TRUE(session->wait_for_no_text("DELETE RECORDS")) << session->screen_text();
    EXPECT_EQ(read_file_bytes("emplist.dat"), before);
    quit();
}

// UTF-8 typed into the terminal is stored as code page 437 and shown back
// as typed; a character the code page lacks stores nothing.
TEST_P(KeysAsSent, AccentedNamesAreStoredAsTheCodePageAndShownAsTyped) {
    ASSERT_NO_FATAL_FAILURE(start());
    session->send_text("a");
    ASSERT_TRUE(session->wait_for_text("First Name   _______________")) << session->screen_text();
    session->send_text("Jos");
    ASSERT_TRUE(session->wait_for_text("First Name   Jos")) << session->screen_text();
    EXPECT_FALSE(session->bell_rung());
    session->send_text("\u20AC");  // the euro sign: the bell, and nothing typed
    EXPECT_TRUE(session->wait_for_bell());
    session->send_text("\u00E9");
    session->send_keys("Enter");
    session->send_text("M\u00FCller-\u00C7a\u00F1\u00E5\u00DF");
    session->send_keys("Enter");
    session->send_text("12");
    session->send_keys("Enter Enter");
    session->send_text("VENT\u00C9");
    session->send_keys("Enter Enter");
    ASSERT_TRUE(session->wait_for_text(accept_prompt)) << session->screen_text();
    EXPECT_NE(session->screen_text().find("First Name   Jos\u00E9___________"), std::string::npos)
        << session->screen_text();
    EXPECT_NE(session->screen_text().find("Last Name    M\u00FCller-\u00C7a\u00F1\u00E5\u00DF___"), std::string::npos)
        << session->screen_text();
    session->send_keys("Enter");
    ASSERT_TRUE(session->wait_for_no_text(accept_prompt)) << session->screen_text();
    ASSERT_NO_FATAL_FAILURE(leave_the_fresh_form());

    const std::string file = read_file_bytes("emplist.dat");
    const employee_record r = the_one_record();
    EXPECT_EQ(field_text(r.first_name), "Jos\x82");
    EXPECT_EQ(field_text(r.last_name),
              "M\x81ller-\x80"
              "a\xA4\x86\xE1");
    EXPECT_EQ(field_text(r.dept_code), "VENT\x90");

    // Found again by its name in lower case, shown as typed, and written
    // back unchanged.
    session->send_text("e");
    ASSERT_TRUE(session->wait_for_text("ENTER EMPLOYEE NAME")) << session->screen_text();
    session->send_text("jos\u00E9");
    session->send_keys("Enter");
    session->send_text("m\u00FCller-\u00C7a\u00F1\u00E5\u00DF");
    session->send_keys("Enter Enter");
    ASSERT_TRUE(session->wait_for_text("First Name   Jos\u00E9___________")) << session->screen_text();
    EXPECT_NE(session->screen_text().find("Dept. Code   VENT\u00C9"), std::string::npos) << session->screen_text();
    session->send_keys("Enter Enter Enter Enter Enter Enter");
    ASSERT_TRUE(session->wait_for_text(accept_prompt)) << session->screen_text();
    session->send_keys("Enter");
    ASSERT_TRUE(session->wait_for_text("DO YOU WISH TO SAVE CHANGES")) << session->screen_text();
    session->send_text("y");
    ASSERT_TRUE(session->wait_for_text(menu_heading)) << session->screen_text();
    ASSERT_TRUE(session->wait_for_no_text("SAVE CHANGES")) << session->screen_text();
    EXPECT_EQ(read_file_bytes("emplist.dat"), file);
    quit();
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeysAsSent, ::testing::Values("tmux-256color", "xterm-256color"),
                         [](const auto& info) { return case_name(info.param); });

}  // namespace
