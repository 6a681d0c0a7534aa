// Letters as a terminal types them into the manager: text in the locale's
// character set (the C locale, where terminals send UTF-8 all the same),
// decomposed letters, and the terminal's string replies, which choose
// nothing at the menu and leave no form.
#include <string>

#include "tests/support/manager_fixture.h"

namespace {

using TypedLetters = manager_test;

const char* const dcs_reply = "\x1BP1+r524742=382F382F38\x1B\\";
const char* const osc_colour_reply = "\x1B]11;rgb:0000/0000/0000\x1B\\";

// Read as Escape and letters, the reply started Print Directory.
TEST_F(TypedLetters, AStringReplyAtTheMainMenuChoosesNothing) {
    script.bytes(dcs_reply).bytes("\x1B]10;rgb:ffff/ffff/ffff\x07").bytes("\x1B_Gi=1;OK\x1B\\");
    script.key('q');
    EXPECT_EQ(run_main_menu(), 'Q');
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(script.suspends, 0);
}

// First name, a reply in the middle of the last name, in a paste too; the
// rest of the form; accepted; the next form left with Escape.
TEST_F(TypedLetters, AStringReplyInAFormLeavesNeitherTheFormNorLetters) {
    script.bytes("Ann\rBa").bytes(osc_colour_reply).bytes("\x1B[200~ke").bytes(dcs_reply);
    script.bytes("r\x1B[201~\r4321\r\rSALES\r\r\r").bytes("\x1B");
    add_employees();
    ASSERT_EQ(file().size(), SIZE);
    const employee_record r = record_at(file(), 0);
    EXPECT_EQ(field_text(r.first_name), "Ann");
    EXPECT_EQ(field_text(r.last_name), "Baker");
    EXPECT_EQ(field_text(r.dept_code), "SALES");
    EXPECT_EQ(script.pending(), 0u);
}

// A locale of plain ASCII read UTF-8 as Latin-1: "Müller" became "M¼ller"
// with a bell, a pasted "éÜñ" a lone "±".
TEST_F(TypedLetters, UnderTheCLocaleUtf8IsTakenAndNothingElse) {
    script.charset(wn_input_charset("ANSI_X3.4-1968"));
    script.bytes("M\xC3\xBCller\xFC\r").bytes("\x1B[200~\xC3\xA9\xC3\x9C\xC3\xB1\x1B[201~\r");
    script.bytes("1\r\rX\r\r\r").bytes("\x1B");
    add_employees();
    ASSERT_EQ(file().size(), SIZE);
    const employee_record r = record_at(file(), 0);
    EXPECT_EQ(field_text(r.first_name), "M\x81ller");
    EXPECT_EQ(field_text(r.last_name), "\x82\x9A\xA4");
    EXPECT_EQ(script.bells, 1);  // the Latin-1 ü, which is no UTF-8
}

// Input methods and pastes of decomposed text send a letter and then its
// combining mark.
TEST_F(TypedLetters, ALetterAndItsCombiningMarkAreStoredAsOneLetter) {
    script.bytes("jose\xCC\x81\r").bytes("\x1B[200~mu\xCC\x88ller\x1B[201~\r");
    script.bytes("1\r\rvente\xCC\x81\r\r\r").bytes("\x1B");
    add_employees();
    ASSERT_EQ(file().size(), SIZE);
    const employee_record r = record_at(file(), 0);
    EXPECT_EQ(field_text(r.first_name), "Jos\x82");
    EXPECT_EQ(field_text(r.last_name), "M\x81ller");
    EXPECT_EQ(field_text(r.dept_code), "vent\x82");
    EXPECT_EQ(script.bells, 0);
}

}  // namespace
