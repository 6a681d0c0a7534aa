// Letters typed into the manager on a real terminal where only a terminal
// shows what happens: a C locale that still gets UTF-8 from the terminal,
// and the bytes of one letter arriving apart over a slow link.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/record.h"
#include "tests/support/manager_texts.h"
#include "tests/support/record_bytes.h"
#include "tests/support/settings_values.h"
#include "tests/support/test_dir.h"
#include "tests/support/tmux_session.h"

namespace {

const char* const accept_prompt = "[Press ENTER or ESCAPE to Accept, any other key to Edit]";

class LettersTyped : public ::testing::Test {
protected:
    // The manager in Add Employee's fresh form, under the environment given.
    void start_in_the_form(const std::string& environment = "") {
        write_file_bytes("printer.cfg", epson_base_bytes);
        session = std::make_unique<tmux_session>(environment + " '" + built_program("ringwell") + "' now", dir.path());
        ASSERT_TRUE(session->started());
        ASSERT_TRUE(session->wait_for_text(menu_heading)) << session->screen_text();
        session->send_text("a");
        ASSERT_TRUE(session->wait_for_text("First Name   ___")) << session->screen_text();
    }
    // The form accepted from its second field on, the next one left; the
    // one record.
    employee_record accept_and_read() {
        session->send_keys("Enter Enter Enter Enter Enter");
        EXPECT_TRUE(session->wait_for_text(accept_prompt)) << session->screen_text();
        session->send_keys("Enter");
        EXPECT_TRUE(session->wait_for_no_text(accept_prompt)) << session->screen_text();
        session->send_keys("Escape");
        EXPECT_TRUE(session->wait_for_text(menu_heading)) << session->screen_text();
        session->send_text("q");
        EXPECT_TRUE(session->wait_for_exit()) << session->screen_text();
        const std::string file = read_file_bytes("emplist.dat");
        EXPECT_EQ(file.size(), employee_record_size);
        return file.size() == employee_record_size ? record_at(file, 0) : employee_record{};
    }

    temp_work_dir dir;
    std::unique_ptr<tmux_session> session;
};

// Under the C locale (ssh into a server without one, su - user) the
// terminal still sends UTF-8: read as Latin-1, "Müller" was stored as
// "M¼ller". The letters the locale cannot show stand as '?', never as raw
// bytes; a byte that is no UTF-8 rings the bell and stores nothing.
TEST_F(LettersTyped, UnderTheCLocaleUtf8IsStoredAsTypedAndShownAsAStandIn) {
    ASSERT_NO_FATAL_FAILURE(start_in_the_form("env LANG=C LC_ALL=C LC_CTYPE=C"));
    session->send_hex("4d c3 bc 6c 6c 65 72");  // Müller
    ASSERT_TRUE(session->wait_for_text("First Name   M?ller_________")) << session->screen_text();
    EXPECT_FALSE(session->bell_rung());
    session->send_hex("fc");  // ü in Latin-1
    EXPECT_TRUE(session->wait_for_bell());
    session->send_keys("Enter");
    // "éÜñ" pasted.
    session->send_hex("1b 5b 32 30 30 7e c3 a9 c3 9c c3 b1 1b 5b 32 30 31 7e");
    ASSERT_TRUE(session->wait_for_text("Last Name    ???____________")) << session->screen_text();
    for (unsigned char c : session->screen_text()) ASSERT_LT(c, 0x80) << session->screen_text();
    const employee_record r = accept_and_read();
    EXPECT_EQ(field_text(r.first_name), "M\x81ller");
    EXPECT_EQ(field_text(r.last_name), "\x82\x9A\xA4");
}

// Over a slow link the second byte of ü came 300 ms after the first: the
// first was settled as a broken letter after 100 ms, with the bell, and
// the letter was lost.
TEST_F(LettersTyped, TheBytesOfALetterMayArriveApart) {
    ASSERT_NO_FATAL_FAILURE(start_in_the_form());
    session->send_hex("4d c3");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    session->send_hex("bc");
    session->send_text("ller");
    ASSERT_TRUE(session->wait_for_text("First Name   M\u00FCller_________")) << session->screen_text();
    EXPECT_FALSE(session->bell_rung());
    session->send_keys("Enter");
    session->send_text("Bo");
    const employee_record r = accept_and_read();
    EXPECT_EQ(field_text(r.first_name), "M\x81ller");
}

}  // namespace
