// The employee entry forms: DIRECTORY ENTRY and Additional Information,
// driven through the test backend on current_record.
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/case_names.h"
#include "tests/support/manager_fixture.h"

namespace {

// The text of a field and its NUL, as the bytes at the field's offset must
// begin; the bytes after the NUL carry no meaning.
template <std::size_t N>
std::string terminated(const char (&field)[N]) {
    const void* nul = std::memchr(field, '\0', N);
    const std::size_t n = nul ? static_cast<const char*>(nul) - field + 1 : N;
    return std::string(field, n);
}

// A field's bytes exactly: the text, blanks to `input` places, a NUL, and
// whatever else the slot held (zero bytes in an emptied record).
std::string padded(const std::string& s, std::size_t input, std::size_t slot) {
    std::string b = s + std::string(input - s.size(), ' ');
    b.push_back('\0');
    return b + std::string(slot - b.size(), '\0');
}
template <std::size_t N>
std::string whole(const char (&field)[N]) {
    return std::string(field, N);
}

class EntryForm : public manager_test {
protected:
    void SetUp() override {
        manager_test::SetUp();
        clear_employee_record(mgr.current_record);
    }

    // Types the DIRECTORY ENTRY fields from the first, each followed by Enter.
    void type_fields(std::initializer_list<const char*> fields) {
        for (const char* f : fields) script.text(f).key(ENTER);
    }
};

// ---------------------------------------------------------------------------
// The DIRECTORY ENTRY screen

TEST_F(EntryForm, DirectoryEntryWindowShowsFrameTitlesPromptsAndInputAreas) {
    set_field(mgr.current_record.first_name, "Ann");
    script.key(ESC);
    EXPECT_EQ(edit_entry_form(), WN_FORM_ESCAPED);
    ASSERT_FALSE(script.waits.empty());
    const wn_frame& s = script.waits.front();

    // The frame at row 5, column 19, interior 40 x 10, the prompts from
    // interior column 5, and the input areas of the first five fields all
    // from interior column 18.
    EXPECT_TRUE(shows(s, 5, 19, R"(
        |╔════════════ DIRECTORY ENTRY ═══════════╗|
        |║                                        ║|
        |║     Directory Information              ║|
        |║     First Name   Ann____________       ║|
        |║     Last Name    _______________       ║|
        |║     Phone Ext.   _________             ║|
        |║     Highlight    _                     ║|
        |║     Dept. Code   _____                 ║|
        |║                                        ║|
        |║     Edit Other Information: N          ║|
        |║                                        ║|
        |╚════════════ ESCAPE To Exit ════════════╝|
    )"));
    EXPECT_TRUE(coloured(s, 5, 19, R"(
        |BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWB|
        |BWWWWWHHHHHHHHHHHHHHHHHHHHHWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWYYYYYYYYYWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWYWWWWWWWWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWYYYYYWWWWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWB|
        |BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB|
    )"));

    // Closed again: the main window lies bare.
    EXPECT_EQ(row(5), std::string(80, ' '));
    EXPECT_TRUE(coloured(wn_screen(), 5, 19, "|CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC|"));
}

// F1 in each field: its help line on row 24 in 0x70, or nothing at all
// where the field has none.
struct help_case {
    bool additional;  // a field of the Additional Information form
    int slot;
    const char* help;  // empty: F1 shows nothing
};

class HelpLine : public EntryForm, public ::testing::WithParamInterface<help_case> {};

TEST_P(HelpLine, F1ShowsTheFieldsHelp) {
    const help_case& c = GetParam();
    std::size_t before = 0;  // keys before those that reach the field
    if (c.additional) {
        script.keys({ENTER, ENTER, ENTER, ENTER, ENTER}).text("Y").keys({ENTER, ENTER});
        before = 8;
    }
    for (int i = 0; i < c.slot; ++i) script.key(ENTER);
    script.key(WN_KEY_F1).key(ESC).key(ESC).key(ESC);
    EXPECT_EQ(edit_entry_form(), WN_FORM_ESCAPED);
    // The screen at the wait after F1.
    const std::size_t at = before + static_cast<std::size_t>(c.slot) + 1;
    ASSERT_GT(script.waits.size(), at);
    const wn_frame& f = script.waits[at];
    if (c.help[0] == '\0')
        EXPECT_EQ(row_of(f, 24), std::string(80, ' '));
    else
        EXPECT_TRUE(status_line_shows(f, c.help));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, HelpLine,
    ::testing::Values(help_case{false, 0, "Enter In First Name."}, help_case{false, 1, "Enter In Last Name."},
                      help_case{false, 2, "Enter In Phone Number Or Extension."},
                      help_case{false, 3, "Enter In A 'Y' To Highlight This Name On The Phone Directory."},
                      help_case{false, 4, "Enter In 5 Character Department Code."},
                      help_case{false, 5, "Enter A 'Y' To Edit Employment And Personal Information."},
                      help_case{true, 0, ""}, help_case{true, 1, ""}, help_case{true, 3, ""}, help_case{true, 8, ""},
                      help_case{true, 9, ""}, help_case{true, 10, "Enter In First Name."}));

TEST_F(EntryForm, MarkedForDeletionShowsOnTheBottomRowAndStays) {
    mgr.current_record.delete_mark = '*';
    script.key(ESC);
    edit_entry_form();
    const wn_frame& s = script.waits.front();
    // Interior row 9, centred in the 40 interior columns.
    EXPECT_TRUE(shows(s, 15, 20, "|           Marked For Deletion          |"));
    EXPECT_TRUE(coloured(s, 15, 20, "|WWWWWWWWWWWMMMMMMMMMMMMMMMMMMMWWWWWWWWWW|"));
    EXPECT_EQ(mgr.current_record.delete_mark, '*');
}

TEST_F(EntryForm, UnmarkedRecordShowsNoMark) {
    script.key(ESC);
    edit_entry_form();
    EXPECT_TRUE(shows(script.waits.front(), 15, 20, "|                                        |"));
}

// ---------------------------------------------------------------------------
// What the DIRECTORY ENTRY form stores

TEST_F(EntryForm, AcceptStoresTheFourFieldsAndReturnsOne) {
    type_fields({"John", "Smith", "4321", "", "SALES", ""});
    script.key(ENTER);  // the accept line
    EXPECT_EQ(edit_entry_form(), WN_FORM_ACCEPTED);
    const employee_record& r = mgr.current_record;
    EXPECT_EQ(terminated(r.first_name), with_nul("John"));
    EXPECT_EQ(terminated(r.last_name), with_nul("Smith"));
    EXPECT_EQ(terminated(r.phone_ext), with_nul("4321"));
    EXPECT_EQ(terminated(r.dept_code), with_nul("SALES"));
    EXPECT_EQ(r.highlight_flag, ' ');
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(EntryForm, TrimsBlanksAndUnderscoresAndUpperCasesTheNames) {
    type_fields({"_ann_", "  jones  ", " 12_", "", " ab_", ""});
    script.key(ENTER);
    EXPECT_EQ(edit_entry_form(), WN_FORM_ACCEPTED);
    const employee_record& r = mgr.current_record;
    EXPECT_EQ(terminated(r.first_name), with_nul("Ann"));
    EXPECT_EQ(terminated(r.last_name), with_nul("Jones"));
    EXPECT_EQ(terminated(r.phone_ext), with_nul("12"));
    EXPECT_EQ(terminated(r.dept_code), with_nul("ab"));  // codes keep their case
}

TEST_F(EntryForm, OnlyTheLettersAToZAreUpperCased) {
    // Names as an import may leave them: code page 437 bytes above 127 are
    // no letters to upper-case, whatever the terminal's locale.
    set_field(mgr.current_record.first_name, "\x82lise");
    set_field(mgr.current_record.last_name, "\xE9ric");
    type_fields({"", "", "", "", "", ""});
    script.key(ENTER);
    EXPECT_EQ(edit_entry_form(), WN_FORM_ACCEPTED);
    EXPECT_EQ(terminated(mgr.current_record.first_name), with_nul("\x82lise"));
    EXPECT_EQ(terminated(mgr.current_record.last_name), with_nul("\xE9ric"));
}

TEST_F(EntryForm, EmptyNamesStayEmpty) {
    type_fields({"", "", "", "", "", ""});
    script.key(ENTER);
    EXPECT_EQ(edit_entry_form(), WN_FORM_ACCEPTED);
    EXPECT_EQ(mgr.current_record.first_name[0], '\0');
    EXPECT_EQ(mgr.current_record.last_name[0], '\0');
}

struct highlight_case {
    char flag_before;
    const char* shown;      // what the Highlight field shows
    std::vector<int> keys;  // typed into the field before Enter
    char flag_after;
};

class HighlightAnswer : public EntryForm, public ::testing::WithParamInterface<highlight_case> {};

TEST_P(HighlightAnswer, FlagFollowsTheAnswer) {
    const highlight_case& c = GetParam();
    mgr.current_record.highlight_flag = c.flag_before;
    script.keys({ENTER, ENTER, ENTER});
    for (int k : c.keys) script.key(k);
    script.keys({ENTER, ENTER, ENTER, ENTER});
    EXPECT_EQ(edit_entry_form(), WN_FORM_ACCEPTED);
    EXPECT_EQ(mgr.current_record.highlight_flag, c.flag_after);
    EXPECT_TRUE(shows(script.waits.front(), 11, 25, std::string("|Highlight    ") + c.shown + "|"));
}

INSTANTIATE_TEST_SUITE_P(Answers, HighlightAnswer,
                         ::testing::Values(highlight_case{'*', "Y", {}, '*'},               // kept
                                           highlight_case{'*', "Y", {WN_KEY_DELETE}, ' '},  // cleared
                                           highlight_case{'\0', "_", {'y'}, '*'},           // lower-case y
                                           highlight_case{' ', "_", {'Y'}, '*'}, highlight_case{' ', "_", {'n'}, ' '},
                                           highlight_case{'\0', "_", {}, ' '},  // never set
                                           highlight_case{'*', "Y", {'X'}, ' '}));

TEST_F(EntryForm, EscapeInTheFirstFieldLeavesUnreachedFieldsByteForByte) {
    employee_record& r = mgr.current_record;
    std::memset(&r, 'q', sizeof r);
    std::memcpy(r.last_name, "Smith\0zzzzzzzzz", 16);
    std::memcpy(r.phone_ext, "55\0abcdefg", 10);
    std::memcpy(r.dept_code, "HR\0xyz", 6);
    std::memcpy(r.first_name, "Jo\0", 3);
    r.highlight_flag = '*';
    const employee_record before = r;

    script.key(ESC);
    EXPECT_EQ(edit_entry_form(), WN_FORM_ESCAPED);
    // The first field was reached: its text, blanks and a NUL.
    EXPECT_EQ(terminated(r.first_name), with_nul("Jo"));
    EXPECT_EQ(whole(r.last_name), whole(before.last_name));
    EXPECT_EQ(whole(r.phone_ext), whole(before.phone_ext));
    EXPECT_EQ(whole(r.dept_code), whole(before.dept_code));
    const std::size_t unreached = offsetof(employee_record, employee_number);
    EXPECT_EQ(record_bytes(r).substr(unreached), record_bytes(before).substr(unreached));
}

TEST_F(EntryForm, NoInOtherInformationLeavesTheElevenFieldsExactly) {
    employee_record& r = mgr.current_record;
    std::memset(&r, 0x5A, sizeof r);
    using rec = employee_record;
    for (std::size_t i = offsetof(rec, employee_number); i < offsetof(rec, highlight_flag); ++i)
        reinterpret_cast<char*>(&r)[i] = static_cast<char>(i);
    r.employee_number[3] = '\0';
    set_field(r.first_name, "Ann");
    set_field(r.last_name, "Lee");
    set_field(r.phone_ext, "1");
    set_field(r.dept_code, "IT");
    const std::string before = record_bytes(r);

    type_fields({"", "", "", "", "", ""});
    script.key(ENTER);
    EXPECT_EQ(edit_entry_form(), WN_FORM_ACCEPTED);
    const std::string after = record_bytes(r);
    const std::size_t number = offsetof(rec, employee_number), ssn = offsetof(rec, ssn),
                      flag = offsetof(rec, highlight_flag), group = offsetof(rec, group_mark);
    EXPECT_EQ(after.substr(number, 11), before.substr(number, 11));
    EXPECT_EQ(after.substr(ssn, flag - ssn), before.substr(ssn, flag - ssn));  // ssn to reserved_3
    EXPECT_EQ(after.substr(group), before.substr(group));                      // group_mark, delete_mark
}

// ---------------------------------------------------------------------------
// The name-length loop

TEST_F(EntryForm, NamesOfMoreThanTwentyFiveRunTheFormAgain) {
    // 11 + 15 = 26: refused. The form runs again from its first field with
    // the names shown, and the last name loses one character: 25.
    type_fields({"Christopher", "Vanderbilt-Kays", "1", "", "", ""});
    script.key(ENTER);
    script.key(ENTER).key(WN_KEY_END).key(WN_KEY_BACKSPACE).key(ENTER);
    script.keys({ENTER, ENTER, ENTER, ENTER, ENTER});

    EXPECT_EQ(edit_entry_form(), WN_FORM_ACCEPTED);
    EXPECT_EQ(terminated(mgr.current_record.first_name), with_nul("Christopher"));
    EXPECT_EQ(terminated(mgr.current_record.last_name), with_nul("Vanderbilt-Kay"));
    EXPECT_EQ(script.pending(), 0u);

    // Before the refusal the bottom frame reads " ESCAPE To Exit "; after
    // it, the message stands there in its place, until the window closes.
    EXPECT_TRUE(shows(script.waits.front(), 16, 19, "|╚════════════ ESCAPE To Exit ════════════╝|"));
    const wn_frame& last = script.waits.back();
    EXPECT_TRUE(shows(last, 8, 19, R"(
        |║     First Name   Christopher____       ║|
        |║     Last Name    Vanderbilt-Kay_       ║|
    )"));
    EXPECT_TRUE(shows(last, 16, 19, "|╚══NAMES MUST BE LESS THAN 26 CHARACTERS═╝|"));
    EXPECT_TRUE(coloured(last, 16, 19, "|BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB|"));
}

TEST_F(EntryForm, TwentyFiveCharactersPassAtOnce) {
    type_fields({"Christophe", "Vanderbilt-Kays", "", "", "", ""});  // 10 + 15
    script.key(ENTER);
    EXPECT_EQ(edit_entry_form(), WN_FORM_ACCEPTED);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(shows(script.waits.back(), 16, 19, "|╚════════════ ESCAPE To Exit ════════════╝|"));
}

TEST_F(EntryForm, LengthIsCountedAfterTrimming) {
    // 13 + 15 as typed, 10 + 15 once the blanks are gone.
    type_fields({"  Christophe ", "Vanderbilt-Kays", "", "", "", ""});
    script.key(ENTER);
    EXPECT_EQ(edit_entry_form(), WN_FORM_ACCEPTED);
    EXPECT_EQ(terminated(mgr.current_record.first_name), with_nul("Christophe"));
}

TEST_F(EntryForm, EscapeLeavesOverLongNamesAsTheyAre) {
    type_fields({"Christopher", "Vanderbilt-Kays", "", "", "", ""});
    script.key(ENTER);
    script.key(ESC);  // in the first field of the second run
    EXPECT_EQ(edit_entry_form(), WN_FORM_ESCAPED);
    EXPECT_EQ(terminated(mgr.current_record.first_name), with_nul("Christopher"));
    EXPECT_EQ(terminated(mgr.current_record.last_name), with_nul("Vanderbilt-Kays"));
}

TEST_F(EntryForm, EscapeOnTheAcceptLineWithOverLongNamesEndsTheLoop) {
    type_fields({"Christopher", "Vanderbilt-Kays", "", "", "", ""});
    script.key(ESC);
    EXPECT_EQ(edit_entry_form(), WN_FORM_ESCAPED);
    EXPECT_EQ(script.pending(), 0u);
}

// ---------------------------------------------------------------------------
// Additional Information

TEST_F(EntryForm, AdditionalInformationWindowAndFields) {
    type_fields({"Ann", "Lee", "", "", "", "y"});
    script.key(ENTER);
    script.key(ESC);  // in the first field of the second form
    EXPECT_EQ(edit_entry_form(), WN_FORM_ESCAPED);

    // The screen as the second form waits for its first key.
    const wn_frame* s = wait_showing(5, 34, "| Additional Information |");
    ASSERT_NE(s, nullptr);

    // The DIRECTORY ENTRY window now stands at the top-left corner, and the
    // second frame at row 5, column 20, interior 50 x 16: rows 5 to 22,
    // columns 20 to 71.
    EXPECT_TRUE(shows(*s, 0, 0, R"(
        |╔════════════ DIRECTORY ENTRY ═══════════╗|
        |║                                        ║|
        |║     Directory Information              ║|
        |║     First Name   Ann____________       ║|
    )"));
    EXPECT_TRUE(shows(*s, 5, 20, R"(
        |╔═════════════ Additional Information ═════════════╗|
        |║                                                  ║|
        |║     Employment Information                       ║|
        |║     Employee Number   __________                 ║|
        |║     Date Hired        __/__/__                   ║|
        |║     Date Terminated   __/__/__                   ║|
        |║                                                  ║|
        |║     Personal Information                         ║|
        |║     SSN            ___-__-____                   ║|
        |║     Home Address   _________________________     ║|
        |║     City           ___________________           ║|
        |║     State          __                            ║|
        |║     Zip Code       ___________                   ║|
        |║     Home Phone     (___) ___-____                ║|
        |║     Marital Status _                             ║|
        |║     Spouse's Name  _______________               ║|
        |║                                                  ║|
        |╚══════════════════════════════════════════════════╝|
    )"));
    EXPECT_TRUE(coloured(*s, 5, 20, R"(
        |BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWB|
        |BWWWWWHHHHHHHHHHHHHHHHHHHHHHWWWWWWWWWWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYWWWWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYWWWWWWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYWWWWWWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWB|
        |BWWWWWHHHHHHHHHHHHHHHHHHHHWWWWWWWWWWWWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYYYYYYYWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYWWWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYWWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWB|
        |BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB|
    )"));

    // Both windows are closed.
    EXPECT_EQ(row(0), std::string(80, ' '));
    EXPECT_EQ(row(5), std::string(80, ' '));
}

TEST_F(EntryForm, AdditionalInformationIsStoredAsEntered) {
    type_fields({"Ann", "Lee", "", "", "", "Y"});
    script.key(ENTER);
    for (const char* f : {"E-1042", "011599", "", "123456789", "12 Elm Street", "Springfield", "il", "62701-1234",
                          "2175551234", "m", "Bob"})
        script.text(f).key(ENTER);
    script.key(ENTER);
    EXPECT_EQ(edit_entry_form(), WN_FORM_ACCEPTED);

    const employee_record& r = mgr.current_record;
    EXPECT_EQ(whole(r.employee_number), padded("E-1042", 10, 11));
    EXPECT_EQ(whole(r.date_hired), padded("01/15/99", 8, 13));
    EXPECT_EQ(whole(r.date_terminated), padded("  /  /  ", 8, 13));
    EXPECT_EQ(whole(r.ssn), padded("123-45-6789", 11, 12));
    EXPECT_EQ(whole(r.home_address), padded("12 Elm Street", 25, 26));
    EXPECT_EQ(whole(r.city), padded("Springfield", 19, 21));
    EXPECT_EQ(whole(r.state), padded("IL", 2, 3));
    EXPECT_EQ(whole(r.zip_code), padded("62701-1234", 11, 12));
    EXPECT_EQ(whole(r.home_phone), padded("(217) 555-1234", 14, 18));
    EXPECT_EQ(whole(r.marital_status), padded("M", 1, 2));
    EXPECT_EQ(whole(r.spouse_name), padded("Bob", 15, 16));
    // No form reaches the reserved stretches.
    EXPECT_EQ(whole(r.reserved_1), std::string(13, '\0'));
    EXPECT_EQ(whole(r.reserved_2), std::string(7, '\0'));
    EXPECT_EQ(whole(r.reserved_3), std::string(3, '\0'));
}

TEST_F(EntryForm, AdditionalFieldsNeverReachedStayEmpty) {
    type_fields({"Ann", "Lee", "", "", "", "Y"});
    script.key(ENTER);
    script.text("77").key(ENTER).text("0203").key(ESC);  // Escape in Date Hired
    EXPECT_EQ(edit_entry_form(), WN_FORM_ESCAPED);
    const employee_record& r = mgr.current_record;
    EXPECT_EQ(whole(r.employee_number), padded("77", 10, 11));
    EXPECT_EQ(whole(r.date_hired), padded("02/03/  ", 8, 13));  // Escape skips the check
    EXPECT_EQ(whole(r.date_terminated), std::string(13, '\0'));
    EXPECT_EQ(whole(r.ssn), std::string(12, '\0'));
    EXPECT_EQ(whole(r.home_phone), std::string(18, '\0'));
    EXPECT_EQ(whole(r.spouse_name), std::string(16, '\0'));
}

TEST_F(EntryForm, MonthThirteenIsRefusedAndTheFieldEditedAgain) {
    type_fields({"Ann", "Lee", "", "", "", "Y"});
    script.key(ENTER);
    script.key(ENTER);                 // Employee Number
    script.text("131599").key(ENTER);  // refused: still in Date Hired
    script.text("12").key(ENTER);      // the month typed over
    script.key(ESC);                   // in Date Terminated
    EXPECT_EQ(edit_entry_form(), WN_FORM_ESCAPED);
    EXPECT_EQ(whole(mgr.current_record.date_hired), padded("12/15/99", 8, 13));
    EXPECT_EQ(whole(mgr.current_record.date_terminated), padded("  /  /  ", 8, 13));
    EXPECT_EQ(script.pending(), 0u);
}

struct pattern_case {
    const char* label;
    int field;          // slot in the Additional Information form
    const char* typed;  // digits
    bool accepted;
};

class PatternCheck : public EntryForm, public ::testing::WithParamInterface<pattern_case> {};

TEST_P(PatternCheck, FieldIsCheckedWhenLeft) {
    const pattern_case& c = GetParam();
    type_fields({"Ann", "Lee", "", "", "", "Y"});
    script.key(ENTER);
    for (int i = 0; i < c.field; ++i) script.key(ENTER);
    script.text(c.typed).key(ENTER);
    script.key(ESC);  // in whichever field the cursor then stands
    EXPECT_EQ(edit_entry_form(), WN_FORM_ESCAPED);
    // Accepted: Escape in the next field, which it reaches; refused: the
    // same field again, so the next one is never reached.
    const employee_record& r = mgr.current_record;
    const char* next = c.field == 1   ? r.date_terminated
                       : c.field == 2 ? r.ssn
                       : c.field == 3 ? r.home_address
                                      : r.marital_status;
    EXPECT_EQ(next[0] != '\0', c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, PatternCheck,
    ::testing::Values(pattern_case{"date ok", 1, "123199", true}, pattern_case{"month 13", 1, "130199", false},
                      pattern_case{"month 0", 1, "000199", false}, pattern_case{"day 32", 1, "013299", false},
                      pattern_case{"day 0", 1, "010099", false}, pattern_case{"year 00", 2, "010100", true},
                      pattern_case{"date empty", 2, "", true}, pattern_case{"date half", 2, "0101", false},
                      pattern_case{"ssn ok", 3, "000000000", true}, pattern_case{"ssn empty", 3, "", true},
                      pattern_case{"ssn short", 3, "12345", false}, pattern_case{"phone ok", 8, "2125551234", true},
                      pattern_case{"phone empty", 8, "", true}, pattern_case{"phone short", 8, "212555", false}),
    [](const auto& info) { return case_name(info.param.label); });

TEST_F(EntryForm, EscapeInAdditionalInformationReturnsMinusTwoAfterAnAcceptedFirstForm) {
    type_fields({"Ann", "Lee", "7", "y", "ops", "Y"});
    script.key(ENTER);  // first form accepted
    script.key(ESC);
    EXPECT_EQ(edit_entry_form(), WN_FORM_ESCAPED);
    // The first form's fields are still finished off.
    EXPECT_EQ(terminated(mgr.current_record.dept_code), with_nul("ops"));
    EXPECT_EQ(mgr.current_record.highlight_flag, '*');
}

TEST_F(EntryForm, YesBeforeAnEscapeStillOpensTheSecondFormWhoseResultCounts) {
    type_fields({"Ann", "Lee", "", "", ""});
    script.text("Y").key(ESC);  // Escape in Edit Other Information
    for (int i = 0; i < 11; ++i) script.key(ENTER);
    script.key(ENTER);  // accept line of the second form
    EXPECT_EQ(edit_entry_form(), WN_FORM_ACCEPTED);
    EXPECT_EQ(whole(mgr.current_record.ssn), padded("   -  -    ", 11, 12));
    EXPECT_EQ(script.pending(), 0u);
}

}  // namespace
