// The manager's screen at every moment, on a real terminal in tmux: a
// terminal made too small shows the "needs at least 80x25" message at once
// and the whole screen again as soon as it is large enough, during the
// title screen's one-second pauses, in a form and while a question waits;
// what was typed and the keys waiting survive it. A terminal that cannot
// place the cursor is refused at start like an unknown one.
#include <sys/wait.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/record.h"
#include "tests/support/manager_texts.h"
#include "tests/support/record_bytes.h"
#include "tests/support/settings_values.h"
#include "tests/support/test_dir.h"
#include "tests/support/tmux_session.h"

namespace {

const char* const too_small = "Ringwell needs at least 80x25; this terminal is 60x20.";
// The title screen's pauses last four seconds in all; the message and the
// screen must come back well within one of them.
constexpr int within_a_pause_ms = 900;

class ScreenAtEveryMoment : public ::testing::Test {
protected:
    void start(const std::string& arguments) {
        write_file_bytes("printer.cfg", epson_base_bytes);
        session = std::make_unique<tmux_session>("'" + built_program("ringwell") + "'" + arguments, dir.path());
        ASSERT_TRUE(session->started());
    }
    // Makes the terminal too small and large again, checking both screens.
    void shrink_and_grow(const std::string& shown_again, int timeout_ms = 10000) {
        session->resize(60, 20);
        ASSERT_TRUE(session->wait_for_text(too_small, timeout_ms)) << session->screen_text();
        EXPECT_EQ(session->screen_text().find(shown_again), std::string::npos);
        session->resize(80, 25);
        ASSERT_TRUE(session->wait_for_text(shown_again, timeout_ms)) << session->screen_text();
        EXPECT_EQ(session->screen_text().find("needs at least"), std::string::npos);
    }

    temp_work_dir dir;
    std::unique_ptr<tmux_session> session;
};

TEST_F(ScreenAtEveryMoment, DuringTheTitlePausesTheMessageAndTheTitleShowAtOnce) {
    ASSERT_NO_FATAL_FAILURE(start(""));
    ASSERT_TRUE(session->wait_for_text("TAVISTEL")) << session->screen_text();
    // A key typed now waits for the end of the title screen.
    session->send_text("x");
    ASSERT_NO_FATAL_FAILURE(shrink_and_grow("TAVISTEL", within_a_pause_ms));
    // Still in a pause: one key is lit, in its double frame.
    EXPECT_NE(session->screen_text().find("\u2554\u2550\u2557"), std::string::npos) << session->screen_text();
    ASSERT_TRUE(session->wait_for_text(menu_heading)) << session->screen_text();
    session->send_text("q");
    ASSERT_TRUE(session->wait_for_exit());
    EXPECT_EQ(session->exit_status(), 0);
}

TEST_F(ScreenAtEveryMoment, AFormKeepsWhatWasTypedAndAQuestionStillWaits) {
    ASSERT_NO_FATAL_FAILURE(start(" now"));
    ASSERT_TRUE(session->wait_for_text(menu_heading)) << session->screen_text();
    session->send_text("a");
    session->send_text("Ann");
    ASSERT_TRUE(session->wait_for_text("First Name   Ann")) << session->screen_text();
    ASSERT_NO_FATAL_FAILURE(shrink_and_grow("First Name   Ann____________"));
    // Typing goes on where it stood.
    session->send_text("e");
    session->send_keys("Enter");
    session->send_text("Lee");
    session->send_keys("Enter Enter Enter Enter Enter");
    ASSERT_TRUE(session->wait_for_text("[Press ENTER or ESCAPE to Accept")) << session->screen_text();
    session->send_keys("Enter");
    ASSERT_TRUE(session->wait_for_text("First Name   _______________")) << session->screen_text();
    session->send_keys("Escape");
    ASSERT_TRUE(session->wait_for_text(menu_heading)) << session->screen_text();
    const employee_record r = record_at(read_file_bytes("emplist.dat"), 0);
    EXPECT_EQ(field_text(r.first_name), "Anne");
    EXPECT_EQ(field_text(r.last_name), "Lee");

    // A question: the resize answers nothing, and the question waits on.
    session->send_text("d");
    const char* question = "Permanantly Delete Marked Records (Y,N)? _";
    ASSERT_TRUE(session->wait_for_text(question)) << session->screen_text();
    ASSERT_NO_FATAL_FAILURE(shrink_and_grow(question));
    session->send_text("n");
    ASSERT_TRUE(session->wait_for_no_text("DELETE RECORDS")) << session->screen_text();
    session->send_text("q");
    ASSERT_TRUE(session->wait_for_exit());
    EXPECT_EQ(session->exit_status(), 0);
}

// TERM=dumb has a description, but one that cannot place the cursor; a
// type the system does not know, or none, cannot be drawn on either. The
// manager names which, and writes no file.
TEST_F(ScreenAtEveryMoment, ATerminalThatCannotPlaceTheCursorIsRefused) {
    const std::pair<std::string, std::string> cases[] = {
        {"TERM=dumb", "ringwell: no usable terminal: TERM 'dumb' cannot place the cursor\n"},
        {"TERM=no-such-terminal",
         "ringwell: no usable terminal: TERM 'no-such-terminal' is not a terminal type this system knows\n"},
        {"-u TERM", "ringwell: no usable terminal: TERM is not set\n"},
    };
    for (const auto& [term, message] : cases) {
        session.reset();
        session = std::make_unique<tmux_session>("env " + term + " '" + built_program("ringwell") + "' 2>err.txt",
                                                 dir.path());
        ASSERT_TRUE(session->started());
        ASSERT_TRUE(session->wait_for_exit()) << term << "\n" << session->screen_text();
        EXPECT_EQ(session->exit_status(), 1) << term;
        EXPECT_EQ(read_file_bytes(dir.path() + "/err.txt"), message) << term;
        EXPECT_FALSE(file_exists(dir.path() + "/emplist.dat"));
    }
}

}  // namespace
