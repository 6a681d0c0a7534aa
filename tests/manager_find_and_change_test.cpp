// Edit Employee and Mark/Unmark: the name prompt, the lookup by name, the
// save question, the Marking Record window, the not-found window, and the
// records written back to their own places in "emplist.dat".
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/import.h"
#include "tests/support/case_names.h"
#include "tests/support/failing_disk.h"
#include "tests/support/manager_fixture.h"

namespace {

// A stored record: the four directory fields, and every other byte filled
// with a pattern of its own (seed) so that a record out of place, or a byte
// that should have been kept, shows.
std::string stored(const std::string& first, const std::string& last, const std::string& phone, const std::string& dept,
                   char seed, char mark = 0, char highlight = ' ') {
    // The mark defaults to 0, an unmarked record; tests that start from a marked one pass '*'. Two
    // records with the same names still differ byte for byte as long as their seeds differ.
    return record_bytes(patterned_record(
        seed,
        {.first = first, .last = last, .ext = phone, .dept = dept, .highlight = highlight, .group = 0, .mark = mark}));
}

// The helpers here only queue keys in script; nothing is read until run_edit or run_mark is
// called. Keys must therefore be queued in the order the windows will ask for them: first the name
// prompt, then each matching record's form or mark window, then any question or message.
class FindAndChange : public manager_test {
protected:
    // The name prompt: both names typed and the form accepted.
    void ask(const char* first, const char* last) { script.text(first).key(ENTER).text(last).key(ENTER).key(ENTER); }
    // The DIRECTORY ENTRY form of a found record: the phone typed over,
    // everything else kept, accepted.
    void retype_phone(const char* phone) {
        // The first two ENTERs pass over the names. Of the last five, the first leaves the phone
        // field and the others go through the rest of the form and accept it. Typing replaces
        // stored text from its first place, so give a phone at least as long as the stored one, or
        // the old tail stays behind it.
        script.keys({ENTER, ENTER}).text(phone).keys({ENTER, ENTER, ENTER, ENTER, ENTER});
    }
};

// The bytes of a record after the DIRECTORY ENTRY form ran on it with the
// phone retyped: the names and the code hold their text and a NUL, and
// every byte from the employee number on is kept.
void expect_edited(const std::string& after, const std::string& before, const std::string& first,
                   const std::string& last, const std::string& phone, const std::string& dept) {
    using rec = employee_record;
    // The size is asserted before anything is cut out, because substr throws when its start lies
    // beyond the end. A fatal failure here returns from this helper only; the calling test goes
    // on.
    ASSERT_EQ(after.size(), SIZE);
    // Comparing size() + 1 bytes takes in the closing NUL, so a longer leftover text fails. What
    // lies behind the NUL in the slot is not compared.
    EXPECT_EQ(after.substr(offsetof(rec, last_name), last.size() + 1), with_nul(last));
    EXPECT_EQ(after.substr(offsetof(rec, first_name), first.size() + 1), with_nul(first));
    EXPECT_EQ(after.substr(offsetof(rec, phone_ext), phone.size() + 1), with_nul(phone));
    // The department code is rewritten by the form, so the kept bytes are compared in two pieces
    // around it: the 11 bytes of the employee number, then everything from ssn to the end of the
    // record, the delete mark included.
    const std::size_t number = offsetof(rec, employee_number), ssn = offsetof(rec, ssn);
    EXPECT_EQ(after.substr(number, 11), before.substr(number, 11));
    EXPECT_EQ(after.substr(offsetof(rec, dept_code), dept.size() + 1), with_nul(dept));
    EXPECT_EQ(after.substr(ssn), before.substr(ssn));
}

// ---------------------------------------------------------------------------
// The name prompt

TEST_F(FindAndChange, NamePromptWindowAndFields) {
    // Escape as the only key leaves both names empty, so the run ends after the prompt with no
    // lookup and needs no file.
    script.key(ESC);
    run_edit();
    ASSERT_FALSE(script.waits.empty());
    // script.waits holds the screen as it stood at each wait for a key, so the first frame shows
    // the prompt before anything was typed.
    const wn_frame& s = script.waits.front();
    // Frame at row 2, column 15, interior 40 x 4: rows 2 to 7, columns 15 to 56.
    EXPECT_TRUE(shows(s, 2, 15, R"(
        |╔═══════════ENTER EMPLOYEE NAME══════════╗|
        |║                                        ║|
        |║ First Name: _______________            ║|
        |║ Last Name : _______________            ║|
        |║                                        ║|
        |╚════════════════════════════════════════╝|
    )"));
    // One letter stands for the colour of one cell. The fifteen Y cells lie exactly under the
    // underscores of each entry field, starting 14 cells in from the frame's left edge, at column
    // 29.
    EXPECT_TRUE(coloured(s, 2, 15, R"(
        |BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWYYYYYYYYYYYYYYYWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWYYYYYYYYYYYYYYYWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWB|
        |BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB|
    )"));
    // This reads the screen after the run, not the saved frame s.
    EXPECT_EQ(row(2), std::string(80, ' '));  // closed again
}

TEST_F(FindAndChange, NamePromptHelpLines) {
    // F1 in each field, each help line dismissed with a key.
    script.key(WN_KEY_F1).key('x').key(ENTER).key(WN_KEY_F1).key('x').key(ESC);
    // Calling the prompt by itself leaves out the lookup, so neither a file nor keys for later
    // windows are needed.
    ask_employee_name();
    EXPECT_EQ(script.pending(), 0u);
    // Six keys make six waits. Wait 0 is for the first F1, wait 1 has its help line up, wait 2 is
    // for ENTER, wait 3 for the second F1, and wait 4 shows the help line of the last name.
    ASSERT_EQ(script.waits.size(), 6u);
    EXPECT_TRUE(status_line_shows(script.waits[1], "Enter In First Name."));
    EXPECT_TRUE(status_line_shows(script.waits[4], "Enter In Last Name."));
}

TEST_F(FindAndChange, NameKeysAreTrimmedAndTheirFirstLettersUpperCased) {
    // Blanks and underscores go from both ends, so " _john " becomes "john" and then "John". Only
    // the first letter is raised: the n after the apostrophe in "O'neil" stays small. The last
    // name is closed with Escape and is still trimmed and stored.
    script.text(" _john ").key(ENTER).text("o'neil__").key(ESC);
    ask_employee_name();
    EXPECT_STREQ(mgr.first_key, "John");
    EXPECT_STREQ(mgr.last_key, "O'neil");
}

TEST_F(FindAndChange, NameKeysStartEmpty) {
    // Keys left over from an earlier lookup must not come back. Escape in the first field means
    // the last name is never entered, so an empty last_key shows that both keys are cleared
    // whichever fields are visited.
    std::strcpy(mgr.first_key, "Old");
    std::strcpy(mgr.last_key, "Key");
    script.key(ESC);  // the last name is never reached
    ask_employee_name();
    EXPECT_STREQ(mgr.first_key, "");
    EXPECT_STREQ(mgr.last_key, "");
}

// ---------------------------------------------------------------------------
// Finding

struct lookup_case {
    // Typed as given at the prompt, stray blanks and underscores included; the stored record is
    // always John Smith.
    const char* first;
    const char* last;
};

// Both tests below run once for each spelling, so the edit and the mark lookup are held to the
// same matching rule.
class Lookup : public FindAndChange, public ::testing::WithParamInterface<lookup_case> {};

TEST_P(Lookup, EditFindsTheNameWithoutRegardToCase) {
    // Jane Smith shares the last name and stands first, so a lookup that compared last names alone
    // would stop at the wrong record. It also puts the match at index 1, where a write to the
    // start of the file would show.
    const std::string other = stored("Jane", "Smith", "300", "HR", 1);
    const std::string smith = stored("John", "Smith", "100", "SALES", 2);
    write_file_bytes("emplist.dat", other + smith);
    ask(GetParam().first, GetParam().last);
    retype_phone("555");
    script.key('Y');
    run_edit();
    EXPECT_EQ(script.pending(), 0u);

    // The form showed the stored record.
    EXPECT_NE(wait_showing(8, 25, R"(
        |First Name   John___________|
        |Last Name    Smith__________|
    )"),
              nullptr);
    // The file must keep its length: the edited record replaces the old one in place and is not
    // appended.
    const std::string b = file();
    ASSERT_EQ(b.size(), 2 * SIZE);
    EXPECT_EQ(b.substr(0, SIZE), other);
    expect_edited(b.substr(SIZE), smith, "John", "Smith", "555", "SALES");
    // Both lookup fields are back at their resting values once the run is over, so nothing of this
    // match is left for the next lookup.
    EXPECT_EQ(mgr.found_flag, 0);
    EXPECT_EQ(mgr.record_index, -1);
}

TEST_P(Lookup, MarkFindsTheNameWithoutRegardToCase) {
    const std::string smith = stored("John", "Smith", "100", "SALES", 2);
    write_file_bytes("emplist.dat", smith);
    ask(GetParam().first, GetParam().last);
    script.key('m');
    run_mark();
    EXPECT_EQ(script.pending(), 0u);
    // Comparing the whole file with a copy in which one byte differs shows that marking changes
    // the delete mark and nothing else.
    std::string expected = smith;
    expected[offsetof(employee_record, delete_mark)] = '*';
    EXPECT_EQ(file(), expected);
}

// In the last spelling " jOhN_" is trimmed and its first letter raised, giving "JOhN". That still
// differs in case from the stored "John", so the comparison itself has to ignore case.
INSTANTIATE_TEST_SUITE_P(Spellings, Lookup,
                         ::testing::Values(lookup_case{"John", "Smith"}, lookup_case{"john", "smith"},
                                           lookup_case{"JOHN", "SMITH"}, lookup_case{" jOhN_", "_sMiTh  "}));

TEST_F(FindAndChange, StoredNamesInAnyCaseAreFound) {
    // The typed keys are stored with a capital first letter, so a record kept wholly in small
    // letters is found only if case is ignored on the stored side too.
    const std::string lower = stored("john", "smith", "100", "", 3);
    write_file_bytes("emplist.dat", lower);
    ask("JOHN", "SMITH");
    script.key('M');
    run_mark();
    EXPECT_EQ(static_cast<unsigned char>(file()[offsetof(employee_record, delete_mark)]), '*');
}

TEST_F(FindAndChange, WholeNamesAreCompared) {
    // These two cover a prefix match in both directions: "Smithers" begins with the key "Smith",
    // and the key "John" begins with the stored "Jo". A comparison cut to the shorter of the two
    // texts would accept one of them.
    const std::string longer = stored("John", "Smithers", "1", "", 1);
    const std::string shorter = stored("Jo", "Smith", "2", "", 2);
    write_file_bytes("emplist.dat", longer + shorter);
    ask("John", "Smith");
    script.key('k');  // the not-found window
    run_mark();
    EXPECT_EQ(file(), longer + shorter);
    EXPECT_NE(wait_showing(10, 32, "|[ RECORD ACCESS ERROR ]|"), nullptr);
}

TEST_F(FindAndChange, AnEmptyKeyMatchesOnlyAnEmptyField) {
    // The full Ann Lee stands on both sides of the record with no last name. If an empty key
    // matched any last name, all three records would open a window and the single M would not be
    // enough.
    const std::string named = stored("Ann", "Lee", "1", "", 1);
    const std::string first_only = stored("Ann", "", "2", "", 2);
    write_file_bytes("emplist.dat", named + first_only + named);
    ask("ann", "");
    script.key('M');  // asked once only
    run_mark();
    EXPECT_EQ(script.pending(), 0u);
    std::string expected = first_only;
    expected[offsetof(employee_record, delete_mark)] = '*';
    EXPECT_EQ(file(), named + expected + named);
}

TEST_F(FindAndChange, EscapeAtTheNamePromptStillLooksUpTheKeysAsTyped) {
    const std::string rec = stored("Ann", "Lee", "1", "", 1);
    write_file_bytes("emplist.dat", rec);
    // Escape closes the prompt but does not cancel the lookup: what was typed up to then is used
    // as the key. No lookup takes place only when both names are empty.
    script.text("ann").key(ENTER).text("lee").key(ESC);
    script.key('M');
    run_mark();
    EXPECT_EQ(static_cast<unsigned char>(file()[offsetof(employee_record, delete_mark)]), '*');
}

// ---------------------------------------------------------------------------
// Editing

TEST_F(FindAndChange, RecordsWithTheSameNamesAreEachVisitedAndWrittenToTheirOwnPlaces) {
    // Different phones, codes and seeds let the two John Smiths be told apart, and the record
    // between them must come through untouched.
    const std::string first = stored("John", "Smith", "100", "A", 1);
    const std::string between = stored("Mary", "Jones", "900", "B", 2);
    const std::string second = stored("John", "Smith", "200", "C", 3);
    write_file_bytes("emplist.dat", first + between + second);
    // The names are asked for once. Each match then opens its own form and its own save question,
    // so the keys come in pairs of retype_phone and an answer.
    ask("john", "smith");
    retype_phone("111");
    script.key('Y');
    retype_phone("222");
    script.key('Y');
    run_edit();
    EXPECT_EQ(script.pending(), 0u);

    // The forms came in file order: 100 first, then 200.
    std::vector<std::string> phones;
    // One form is on screen for several waits, so the same phone turns up in many frames. A phone
    // is noted only when it differs from the last one noted, which leaves one entry for each form
    // in the order shown. A return to 100 after 200 would add a third entry and fail.
    for (const wn_frame& f : script.waits)
        for (const std::string p : {"100", "200"})
            if (shows(f, 10, 25, "|Phone Ext.   " + p + "|") && (phones.empty() || phones.back() != p))
                phones.push_back(p);
    EXPECT_EQ(phones, (std::vector<std::string>{"100", "200"}));

    const std::string b = file();
    ASSERT_EQ(b.size(), 3 * SIZE);
    expect_edited(b.substr(0, SIZE), first, "John", "Smith", "111", "A");
    // Matched against the original bytes, since a write at a wrong index would most easily land
    // here.
    EXPECT_EQ(b.substr(SIZE, SIZE), between);
    expect_edited(b.substr(2 * SIZE, SIZE), second, "John", "Smith", "222", "C");
}

TEST_F(FindAndChange, OnlyTheRecordsAnsweredYesAreWritten) {
    const std::string first = stored("John", "Smith", "100", "A", 1);
    const std::string second = stored("John", "Smith", "200", "C", 3);
    write_file_bytes("emplist.dat", first + second);
    ask("John", "Smith");
    retype_phone("111");
    // N drops this record's changes but does not end the lookup: the second John Smith is still
    // offered and saved.
    script.key('N');
    retype_phone("222");
    script.key('Y');
    run_edit();
    const std::string b = file();
    EXPECT_EQ(b.substr(0, SIZE), first);
    expect_edited(b.substr(SIZE), second, "John", "Smith", "222", "C");
}

// One answer to the save question that must count as no; label becomes part of the test's name.
struct no_case {
    const char* label;
    int key;
};

class SaveRefused : public FindAndChange, public ::testing::WithParamInterface<no_case> {};

TEST_P(SaveRefused, AnyAnswerButYesLeavesTheFileUnchanged) {
    // Two records are stored so that the comparison also covers a neighbour the edit never opened.
    const std::string before = stored("Ann", "Lee", "100", "A", 4) + stored("Bo", "Ek", "2", "", 5);
    write_file_bytes("emplist.dat", before);
    ask("Ann", "Lee");
    retype_phone("999");
    script.key(GetParam().key);
    run_edit();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(file(), before);
}

// Enter counts as a refusal, even though the prompt shows the Y in angle brackets; only a typed y
// or Y saves. The labels go through case_name because a test name may hold only letters, digits
// and underscores, and names within one suite must be unique.
INSTANTIATE_TEST_SUITE_P(Answers, SaveRefused,
                         ::testing::Values(no_case{"upper N", 'N'}, no_case{"lower n", 'n'}, no_case{"Enter", ENTER},
                                           no_case{"Escape", ESC}, no_case{"F1", WN_KEY_F1}),
                         [](const auto& info) { return case_name(info.param.label); });

TEST_F(FindAndChange, LowerCaseYesSaves) {
    const std::string before = stored("Ann", "Lee", "100", "A", 4);
    write_file_bytes("emplist.dat", before);
    ask("Ann", "Lee");
    retype_phone("999");
    script.key('y');
    run_edit();
    expect_edited(file(), before, "Ann", "Lee", "999", "A");
    // The answer is back at 'N' after the run although y was pressed, so a yes given for one
    // record does not stand as the answer for a later one.
    EXPECT_EQ(mgr.save_answer, 'N');
}

TEST_F(FindAndChange, SaveQuestionWindow) {
    write_file_bytes("emplist.dat", stored("Ann", "Lee", "100", "A", 4));
    ask("Ann", "Lee");
    // Typing the stored phone again changes nothing in the text, yet the question is still asked:
    // it does not depend on a difference being found.
    retype_phone("100");
    script.key('N');
    run_edit();
    // The N is the last key read, so the last saved frame is the one with the question open.
    const wn_frame& q = script.waits.back();
    // Frame at row 10, column 12, interior 55 x 3: rows 10 to 14. The entry
    // form's title row is blank: the form is closed before the question opens.
    EXPECT_TRUE(shows(q, 5, 19, "|                                          |"));
    EXPECT_TRUE(shows(q, 10, 12, R"(
        |╔═══════════════[ SAVE CHANGES TO RECORD ]══════════════╗|
        |║                                                       ║|
        |║ DO YOU WISH TO SAVE CHANGES TO THIS RECORD(<Y>/N):    ║|
        |║                                                       ║|
        |╚═══════════════════════════════════════════════════════╝|
    )"));
    EXPECT_TRUE(coloured(q, 10, 12, R"(
        |AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA|
    )"));
    // Row 12 carried the question's text, so a blank row shows that the window was closed and its
    // place restored.
    EXPECT_EQ(row(12), std::string(80, ' '));
}

TEST_F(FindAndChange, EscapeInTheEntryFormStillAsksAndSavesWhatWasTyped) {
    const std::string before = stored("Ann", "Lee", "100", "A", 4);
    write_file_bytes("emplist.dat", before);
    ask("Ann", "Lee");
    script.keys({ENTER, ENTER}).text("123").key(ESC);  // Escape in Phone Ext.
    script.key('Y');
    run_edit();
    const std::string b = file();
    const std::size_t dept = offsetof(employee_record, dept_code);
    // Four bytes are the three digits and the NUL that ends them.
    EXPECT_EQ(b.substr(offsetof(employee_record, phone_ext), 4), with_nul("123"));
    EXPECT_EQ(b.substr(dept), before.substr(dept));  // never reached: kept byte for byte
}

TEST_F(FindAndChange, EditingTheAdditionalInformationOfAStoredRecord) {
    const std::string before = stored("Ann", "Lee", "100", "A", 4);
    write_file_bytes("emplist.dat", before);
    ask("Ann", "Lee");
    // Five ENTERs pass the first five fields, and the Y typed in the sixth leads on to the
    // additional information, which the next line fills in.
    script.keys({ENTER, ENTER, ENTER, ENTER, ENTER}).text("Y").keys({ENTER, ENTER});
    // The date is typed as six digits, and the form puts in the slashes: 123199 is stored as
    // 12/31/99. Escape in this field ends the form, so the termination date is never reached.
    script.text("E-7").key(ENTER).text("123199").key(ESC);
    script.key('Y');
    run_edit();
    const std::string b = file();
    // Typing goes over the stored text from its first place.
    using rec = employee_record;
    // Offsets are taken from the struct, so the checks below follow the record's layout if fields
    // move.
    const std::size_t number = offsetof(rec, employee_number), hired = offsetof(rec, date_hired),
                      terminated = offsetof(rec, date_terminated), ssn = offsetof(rec, ssn);
    // "E-7" covers the first three of the ten characters in the slot; the seven after it are the
    // stored ones, and a NUL closes the field: 3 + 7 + 1 = 11 bytes.
    EXPECT_EQ(b.substr(number, 11), with_nul("E-7" + before.substr(number + 3, 7)));
    EXPECT_EQ(b.substr(hired, 9), with_nul("12/31/99"));
    // The date takes eight characters and a NUL, nine bytes in all. The four bytes behind it must
    // keep what was stored.
    EXPECT_EQ(b.substr(hired + 9, 4), before.substr(hired + 9, 4));
    EXPECT_EQ(b.substr(terminated), before.substr(terminated));
    // The bytes from ssn up to date_hired lie between the two fields that were typed, and neither
    // entry may spill into them.
    EXPECT_EQ(b.substr(ssn, hired - ssn), before.substr(ssn, hired - ssn));
}

TEST_F(FindAndChange, AFileWithATrailingPieceKeepsItWhenARecordIsRewritten) {
    const std::string rec = stored("Ann", "Lee", "100", "A", 4);
    // Thirteen bytes, too short to be a record. The lookup must not take them for one, and the
    // save must rewrite the record in place: rebuilding the file from whole records alone would
    // lose them.
    const std::string piece = "half a record";
    write_file_bytes("emplist.dat", rec + piece);
    ask("Ann", "Lee");
    retype_phone("777");
    script.key('Y');
    run_edit();
    const std::string b = file();
    ASSERT_EQ(b.size(), SIZE + piece.size());
    expect_edited(b.substr(0, SIZE), rec, "Ann", "Lee", "777", "A");
    EXPECT_EQ(b.substr(SIZE), piece);
}

// ---------------------------------------------------------------------------
// Mark/Unmark

struct mark_case {
    // A mark byte before, the keys pressed in the Marking Record window, and the mark byte
    // expected on disk afterwards.
    const char* label;
    char before;
    std::vector<int> keys;
    char after;
};

class Mark : public FindAndChange, public ::testing::WithParamInterface<mark_case> {};

TEST_P(Mark, TheAnswerSetsTheMarkAndTheRecordIsWrittenAtOnce) {
    const mark_case& c = GetParam();
    // The same record stands before and after Ann Lee, so a write one place too early or too late
    // changes the file where the comparison sees it.
    const std::string other = stored("Bo", "Ek", "2", "", 5);
    const std::string rec = stored("Ann", "Lee", "100", "A", 4, c.before);
    write_file_bytes("emplist.dat", other + rec + other);
    ask("Ann", "Lee");
    for (int k : c.keys) script.key(k);
    run_mark();
    // Each key in the list must have been read. This is what shows that an ignored key was taken
    // by the window and did not close it, and that nothing further was asked.
    EXPECT_EQ(script.pending(), 0u);  // no save question
    std::string expected = rec;
    expected[offsetof(employee_record, delete_mark)] = c.after;
    EXPECT_EQ(file(), other + expected + other);
}

// The keys that set no mark behave in two ways: Escape closes the window and keeps the mark as it
// was, while Y, Enter, F1 and n leave the window waiting. In the last case the M after those four
// is the key that marks. M on a marked record leaves it marked; it does not toggle.
INSTANTIATE_TEST_SUITE_P(
    Answers, Mark,
    ::testing::Values(mark_case{"upper M marks", 0, {'M'}, '*'}, mark_case{"lower m marks", 0, {'m'}, '*'},
                      mark_case{"upper M on marked", '*', {'M'}, '*'}, mark_case{"upper U clears", '*', {'U'}, 0},
                      mark_case{"lower u clears", '*', {'u'}, 0}, mark_case{"Escape_keeps_mark", '*', {ESC}, '*'},
                      mark_case{"Escape_keeps_none", 0, {ESC}, 0},
                      mark_case{"other_keys_ignored", 0, {'Y', ENTER, WN_KEY_F1, 'n', 'M'}, '*'}),
    [](const auto& info) { return case_name(info.param.label); });

TEST_F(FindAndChange, MarkingRecordWindow) {
    // The record is stored as marked, because the title in the bottom border appears only then.
    write_file_bytes("emplist.dat", stored("Ann", "Lee", "4242", "SALES", 4, '*'));
    ask("Ann", "Lee");
    script.key(ESC);
    run_mark();
    // wait_showing gives a null pointer when no saved frame matches, so the result is asserted
    // before it is used.
    const wn_frame* s = wait_showing(7, 29, "|Marking Record|");
    ASSERT_NE(s, nullptr);
    // Frame at row 7, column 7, interior 55 x 8: rows 7 to 16, columns 7 to 63.
    // No shadow: the main window shows to the right and below.
    EXPECT_TRUE(shows(*s, 7, 7, R"(
        |╔═════════════════════Marking Record════════════════════╗|
        |║                                                       ║|
        |║First Name:  Ann                                       ║|
        |║Last Name: Lee                                         ║|
        |║Phone Ext.: 4242                                       ║|
        |║Dept. Code: SALES                                      ║|
        |║                                                       ║|
        |║Mark/Unmark this record for deletion? (M/U):           ║|
        |║                                                       ║|
        |╚═════════════Record is Marked for deletion═════════════╝|
    )"));
    // The colour picture is one column and one row larger than the 57 by 10 frame. The C cells
    // outside the frame are the main window's, which is how a shadow would be noticed.
    EXPECT_TRUE(coloured(*s, 7, 7, R"(
        |BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBC|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBC|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBC|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBC|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBC|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBC|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBC|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBC|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBC|
        |BBBBBBBBBBBBBBAAAAAAAAAAAAAAAAAAAAAAAAAAAAABBBBBBBBBBBBBBC|
        |CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC|
    )"));
    EXPECT_EQ(row(7), std::string(80, ' '));  // closed again
}

TEST_F(FindAndChange, UnmarkedRecordShowsNoBottomTitle) {
    write_file_bytes("emplist.dat", stored("Ann", "Lee", "1", "", 4, 0));
    ask("Ann", "Lee");
    script.key(ESC);
    run_mark();
    const wn_frame* s = wait_showing(7, 29, "|Marking Record|");
    ASSERT_NE(s, nullptr);
    // Row 16 is the bottom border, 7 + 9. It must be drawn unbroken when the mark is 0.
    EXPECT_TRUE(shows(*s, 16, 7, "|╚═══════════════════════════════════════════════════════╝|"));
}

TEST_F(FindAndChange, MarkVisitsEveryRecordWithTheNames) {
    const std::string a = stored("Ann", "Lee", "1", "", 1, 0);
    const std::string b = stored("Ann", "Lee", "2", "", 2, '*');
    write_file_bytes("emplist.dat", a + b);
    ask("Ann", "Lee");
    // One key answers each window, in file order. The first record goes from unmarked to marked
    // and the second the other way, so answers applied to the wrong record would leave the file as
    // it was.
    script.key('M').key('U');
    run_mark();
    std::string ea = a, eb = b;
    ea[offsetof(employee_record, delete_mark)] = '*';
    eb[offsetof(employee_record, delete_mark)] = 0;
    EXPECT_EQ(file(), ea + eb);
}

// ---------------------------------------------------------------------------
// Another manager in the same directory

// A byte of the record that the entry form does not show, changed on disk
// as another manager's edit of it would.
constexpr std::size_t changed_offset = offsetof(employee_record, city);
// Writes one byte straight into the file, past the manager and its lock. "r+b" opens the file
// without emptying it, and the offset is record * SIZE plus the field's place. fclose flushes the
// byte, so a manager in the middle of a lookup finds it on its next read.
void change_on_disk(std::size_t record) {
    std::FILE* f = std::fopen("emplist.dat", "r+b");
    std::fseek(f, static_cast<long>(record * SIZE + changed_offset), SEEK_SET);
    std::fputc('!', f);
    std::fclose(f);
}

// Two entries of Ann Lee, and Mark/Unmark scripted to look her up and mark
// the first (a key more for a message).
const std::string ann_1 = stored("Ann", "Lee", "1", "", 1, 0);
// The same names as ann_1, so one lookup matches both; the phone and the seed tell them apart on
// disk.
const std::string ann_2 = stored("Ann", "Lee", "2", "", 2, 0);

// Plays two managers in one process: the one under test, driven by script, and another that acts
// from on_wait, between the moment a record is read and the moment it is written back.
class SharedDirectoryFindAndChange : public FindAndChange {
protected:
    // With both set, the second Ann Lee is there to show whether the lookup goes on. The M marks
    // the first and the x dismisses a message. There is no key for a second window, and the x
    // stays unread when the save succeeds, so such a test can not expect script.pending() to be 0.
    void mark_first_ann(bool both) {
        write_file_bytes("emplist.dat", both ? ann_1 + ann_2 : ann_1);
        ask("Ann", "Lee");
        script.keys({'M', 'x'});
    }
    // Another manager takes the lock for writing while the Marking Record
    // window is open.
    void other_manager_writes_while_marking() {
        // The lock is taken only once the Marking Record window is up, when the record has already
        // been read, so it is the write-back that meets it and not the lookup. The ASSERT leaves
        // only this callback, not the test.
        script.on_wait = [this] {
            if (frame_has(script.last_frame(), "Marking Record")) {
                ASSERT_EQ(other.acquire("emplist.dat", lock_mode::exclusive), failed::nothing);
            }
        };
    }
    // Held in the fixture so that it is still there after the callback that acquires it has
    // returned, and a test can release it later.
    directory_lock other;
};

TEST_F(SharedDirectoryFindAndChange, AnEntryChangedMeanwhileIsNotSavedAndTheLookUpEnds) {
    const std::string a = ann_1, b = ann_2;
    mark_first_ann(true);
    // on_wait runs at each wait for a key, so the flag limits the change to the first time the
    // window is seen.
    bool changed = false;
    script.on_wait = [&] {
        if (!changed && frame_has(script.last_frame(), "Marking Record")) {
            change_on_disk(0);
            changed = true;
        }
    };
    run_mark();
    EXPECT_EQ(script.pending(), 0u);
    // The last key read was the x, so the last frame is the one with the message. The lookup stops
    // there and must not go on to claim that the name does not exist.
    const wn_frame& f = script.waits.back();
    EXPECT_TRUE(shows_message(f, "Entry Changed By Another User: Not Saved."));
    EXPECT_FALSE(frame_has(f, "RECORD ACCESS ERROR"));
    // The other manager's change stands; the second entry was never shown.
    std::string ea = a;
    ea[changed_offset] = '!';
    EXPECT_EQ(file(), ea + b);
    EXPECT_TRUE(main_window_blank());
    EXPECT_EQ(mgr.record_index, -1);
    EXPECT_EQ(mgr.found_flag, 0);
}

// A colleague's --import while the save question waits puts a copy with
// its new row in the file's place: the edit is saved into that copy, and
// the row stays.
TEST_F(SharedDirectoryFindAndChange, AnEditOpenDuringAnImportIsSaved) {
    // Bo Cox is a bystander: after the import and the edit, the record must still be at index 1,
    // byte for byte.
    const std::string a = ann_1, b = stored("Bo", "Cox", "3", "", 3);
    write_file_bytes("emplist.dat", a + b);
    write_file_bytes("in.csv", "Last Name,First Name,Extension\nCole,Dan,4103\n");
    ask("Ann", "Lee");
    retype_phone("77");
    script.key('Y');
    // Serves as result and as guard: below zero means the import has not run yet, and 0 is the
    // success expected further down.
    int imported = -1;
    script.on_wait = [&] {
        if (imported < 0 && frame_has(script.last_frame(), "SAVE CHANGES TO RECORD")) {
            // The import's messages go to a temporary file, which is removed when it is closed.
            std::FILE* said = std::tmpfile();
            imported = import_csv_file("in.csv", -1, said, said);
            std::fclose(said);
        }
    };
    run_edit();
    ASSERT_EQ(imported, 0);
    // Read by name, so this is the file the import put in place. An edit written through a handle
    // to the earlier file would be missing here. The size is the two old records plus the imported
    // one, and Ann Lee is still at index 0, so the edit fits.
    const std::string now = file();
    ASSERT_EQ(now.size(), 3 * SIZE);
    expect_edited(now.substr(0, SIZE), a, "Ann", "Lee", "77", "");
    EXPECT_EQ(now.substr(SIZE, SIZE), b);
    EXPECT_EQ(now.substr(2 * SIZE + offsetof(employee_record, last_name), 5), with_nul("Cole"));
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(main_window_blank());
}

// A copy put in the file's place that no longer holds the record read at
// its index (a Delete Marked removed a record before it) is not written.
TEST_F(SharedDirectoryFindAndChange, AnEditIntoAFileReplacedMeanwhileIsNotSaved) {
    // This record stands at index 0, so taking it out moves Ann Lee's first entry from index 1 to
    // index 0, while the manager still holds index 1.
    const std::string marked = stored("Bo", "Cox", "3", "", 3, '*');
    const std::string a = ann_1, b = ann_2;
    // In the first case index 1 now holds ann_2, which has the same names, so comparing names
    // alone would overwrite the wrong entry. In the second case index 1 lies past the end of the
    // file, and a write there would make it longer.
    const struct {
        const char* name;
        std::string before;  // Ann Lee's first entry (a) read at index 1
        std::string copy;    // the file put in place: before without its marked record
    } cases[] = {
        {"another entry moved into its place", marked + a + b, a + b},
        {"no entry left at its index", marked + a, a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Frames from the case before would otherwise stay in the list.
        script.waits.clear();
        write_file_bytes("emplist.dat", c.before);
        ask("Ann", "Lee");
        retype_phone("77");
        // Y asks for the save and x dismisses the message. No keys follow, so in the first case
        // the other Ann Lee must not be offered after the refusal.
        script.keys({'Y', 'x'});
        bool replaced = false;
        script.on_wait = [&] {
            if (!replaced && frame_has(script.last_frame(), "SAVE CHANGES TO RECORD")) {
                // The copy is written under another name and renamed over the file, so emplist.dat
                // becomes a different file in one step and is not rewritten in place.
                write_file_bytes("new", c.copy);
                std::rename("new", "emplist.dat");
                replaced = true;
            }
        };
        run_edit();
        // Without this, a question that never opened would leave the file untouched by the other
        // manager, and the checks below would be judging the wrong situation.
        ASSERT_TRUE(replaced);
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_TRUE(shows_message(script.waits.back(), "Entry Changed By Another User: Not Saved."));
        EXPECT_EQ(file(), c.copy);
    }
}

TEST_F(SharedDirectoryFindAndChange, AWriteBackWaitsForAnotherManagerWithAMessage) {
    mark_first_ann(false);
    other_manager_writes_while_marking();
    std::vector<wn_frame> seen;
    // Takes the place of the real pause between two tries for the lock, so the test does not
    // sleep. It keeps the screen at each pause and lets the lock go at the second: two tries fail,
    // the third succeeds, and exactly two screens are kept.
    mgr.lock_pause = [&](std::chrono::milliseconds) {
        seen.push_back(wn_screen());
        if (seen.size() == 2) other.release();
    };
    run_mark();
    ASSERT_EQ(seen.size(), 2u);
    // The message must already be up at the first pause, before any waiting is done.
    EXPECT_TRUE(shows_lock_waiting(seen[0]));
    std::string ea = ann_1;
    ea[offsetof(employee_record, delete_mark)] = '*';
    EXPECT_EQ(file(), ea);
    EXPECT_TRUE(main_window_blank());
}

TEST_F(SharedDirectoryFindAndChange, AManagerThatWaitsInVainSavesNothingAndSaysSo) {
    mark_first_ann(false);
    other_manager_writes_while_marking();
    int pauses = 0;
    // With a limit of 300 ms the manager gives up after three pauses, which fits steps of 100 ms.
    // The pause here returns at once, so the limit has to be counted in pauses and not read from a
    // clock. The other manager never releases its lock.
    mgr.lock_wait_limit = std::chrono::milliseconds(300);
    mgr.lock_pause = [&](std::chrono::milliseconds) { ++pauses; };
    run_mark();
    EXPECT_EQ(pauses, 3);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(shows_message(script.waits.back(), "Directory Busy: Nothing Changed."));
    // The M was pressed, but the record on disk must still be the unmarked one.
    EXPECT_EQ(file(), ann_1);
    EXPECT_TRUE(main_window_blank());
}

TEST_F(SharedDirectoryFindAndChange, AFailedWriteBackIsSaidAndLeavesTheRecordAsItWas) {
    const std::string a = ann_1, b = ann_2;
    mark_first_ann(true);
    {
        // The starting file is written before this block and read back after it, so the failing
        // disk is in force for the run alone.
        failing_disk disk(failing_disk::fails::writes, 100);
        run_mark();
    }
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(shows_message(script.waits.back(), "Can Not Write EMPLIST.DAT File."));
    // Neither the failed record nor the second entry may show any trace of the attempt.
    EXPECT_EQ(file(), a + b);
}

// ---------------------------------------------------------------------------
// Names not found, names empty, no file

TEST_F(FindAndChange, NotFoundWindowNamesTheKeysAsTrimmed) {
    const std::string before = stored("Ann", "Lee", "1", "", 1);
    write_file_bytes("emplist.dat", before);
    // The two ENTERs after the last name leave that field and accept the form. The message must
    // show the names as trimmed and capitalised, "John Doe", not as typed.
    script.text(" john").key(ENTER).text("doe_").key(ENTER).key(ENTER);
    script.key('k');
    run_edit();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(file(), before);

    const wn_frame& s = script.waits.back();
    // Frame at row 10, column 12, interior 60 x 3: rows 10 to 14, columns 12 to 73.
    EXPECT_TRUE(shows(s, 10, 12, R"(
        |╔═══════════════════[ RECORD ACCESS ERROR ]══════════════════╗|
        |║                                                            ║|
        |║  John Doe DOES NOT EXIST, PLEASE TRY AGAIN.                ║|
        |║                                                            ║|
        |╚════════════════════════════════════════════════════════════╝|
    )"));
    // The M cells are the 23 characters of the bracketed title. Twenty border cells stand before
    // them, so the title begins at column 12 + 20 = 32, the place other tests look for it.
    EXPECT_TRUE(coloured(s, 10, 12, R"(
        |AAAAAAAAAAAAAAAAAAAAMMMMMMMMMMMMMMMMMMMMMMMAAAAAAAAAAAAAAAAAAA|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA|
    )"));
    EXPECT_EQ(row(12), std::string(80, ' '));  // closed again
}

TEST_F(FindAndChange, NotFoundMessageIsCutAtTheWindowEdge) {
    write_file_bytes("emplist.dat", "");
    // Two blanks, 15 letters, a blank and 15 letters make 33 places. The 27 characters of " DOES
    // NOT EXIST, PLEASE TRY" bring that to 60, the whole interior, so " AGAIN." is cut and the
    // right border stays intact.
    ask("Bartholomew-Jon", "Fitzgerald-Kean");  // 15 + 15
    script.key('k');
    run_mark();
    const wn_frame& s = script.waits.back();
    EXPECT_TRUE(shows(s, 12, 12, "|║  Bartholomew-Jon Fitzgerald-Kean DOES NOT EXIST, PLEASE TRY║|"));
}

TEST_F(FindAndChange, EmptyFileFindsNothing) {
    // A file with no records is not the same as no file: it leads to the not-found window and not
    // to the message that the file can not be opened.
    write_file_bytes("emplist.dat", "");
    ask("Ann", "Lee");
    script.key('k');
    run_edit();
    EXPECT_NE(wait_showing(12, 13, "|  Ann Lee DOES NOT EXIST|"), nullptr);
    EXPECT_EQ(file(), "");
}

TEST_F(FindAndChange, BothNamesEmptyTouchNoFileAndShowNothing) {
    ask("", "");  // no further key: any window or message would run out of keys
    run_edit();
    // Blanks and underscores alone are trimmed to nothing, so this counts as two empty names just
    // as the run above does.
    ask("  ", "__");
    run_mark();
    EXPECT_EQ(script.pending(), 0u);
    // The file must not even be created by an attempt to open it.
    EXPECT_FALSE(file_exists("emplist.dat"));
    EXPECT_EQ(row(12), std::string(80, ' '));
}

TEST_F(FindAndChange, MissingFileIsReportedOnTheMainWindow) {
    ask("Ann", "Lee");
    // Dismisses the message about the file; no not-found window follows it.
    script.key('k');
    run_edit();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_FALSE(file_exists("emplist.dat"));
    const wn_frame& s = script.waits.back();
    EXPECT_TRUE(shows_message(s, "Can Not Open EMPLIST.DAT File."));
    EXPECT_EQ(row(12), std::string(80, ' '));  // cleared after the key
    EXPECT_EQ(mgr.record_index, -1);
}

// ---------------------------------------------------------------------------
// Damaged records: fields without a NUL

TEST_F(FindAndChange, FieldsWithoutANulAreReadNoFurtherThanTheirWidth) {
    // A record of nothing but 'x', and one whose names are sound but whose
    // extension and code fill their slots with no NUL.
    employee_record full;
    // With no NUL anywhere in the record, a reader that looks for one would run on from field to
    // field and out of the record.
    std::memset(&full, 'x', sizeof full);
    employee_record ann = patterned_record(3);
    set_field(ann.first_name, "Ann");
    set_field(ann.last_name, "Lee");
    // Ten and six bytes are copied without the NUL that ends each literal, so both slots are full
    // to the last byte. The names keep their NUL, so the lookup can still match this record.
    std::memcpy(ann.phone_ext, "0123456789", 10);
    std::memcpy(ann.dept_code, "ABCDEF", 6);
    // Set to 0 so that the record starts unmarked and the '*' expected later can only come from
    // the M.
    ann.delete_mark = 0;
    const std::string before = record_bytes(full) + record_bytes(ann);
    write_file_bytes("emplist.dat", before);

    // Fifteen x's are not the sixteen of the damaged slot.
    ask("xxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxx");
    script.key('k');
    run_mark();
    EXPECT_EQ(script.pending(), 0u);
    // The damaged record was read and passed over without being repaired or rewritten.
    EXPECT_EQ(file(), before);
    EXPECT_NE(wait_showing(10, 32, "|[ RECORD ACCESS ERROR ]|"), nullptr);

    ask("Ann", "Lee");
    script.key('M');
    run_mark();
    EXPECT_EQ(script.pending(), 0u);
    const wn_frame* s = wait_showing(7, 29, "|Marking Record|");
    ASSERT_NE(s, nullptr);
    // The blank after the last character shows that the text stops at the width of its slot: a
    // longer read would bring the bytes of the following field onto the line.
    EXPECT_TRUE(shows(*s, 11, 7, R"(
        |║Phone Ext.: 0123456789 |
        |║Dept. Code: ABCDEF |
    )"));
    std::string expected = before;
    // Ann Lee is the second record, so the offset of the mark is counted from SIZE.
    expected[SIZE + offsetof(employee_record, delete_mark)] = '*';
    EXPECT_EQ(file(), expected);
}

// ---------------------------------------------------------------------------
// Files of more than 32,767 records

class LargeFile : public FindAndChange {
protected:
    // The last record has index 32,769. A signed 16-bit index would hold that as -32,767, so a
    // record number kept in such a type would send the write to a wrong place.
    static constexpr int count = 32770;

    void SetUp() override {
        FindAndChange::SetUp();
        const std::string filler = stored("Filler", "Person", "1", "F", 7);
        last_ = stored("Last", "Record", "100", "L", 9);
        std::string bytes;
        bytes.reserve(count * SIZE);
        // Adds 32,769 copies of the filler; the record under test follows them and makes the count
        // full.
        for (int i = 0; i < count - 1; ++i) bytes += filler;
        bytes += last_;
        write_file_bytes("emplist.dat", bytes);
        // The bytes are on disk by now, so the string can be moved instead of copied.
        before_ = std::move(bytes);
    }

    std::string last_;
    // The whole file as it was first written, kept to check that only the last record changes.
    std::string before_;
};

TEST_F(LargeFile, EditOfTheLastRecordLandsOnItsOwnPlace) {
    ask("Last", "Record");
    retype_phone("555");
    script.key('Y');
    run_edit();
    const std::string b = file();
    ASSERT_EQ(b.size(), before_.size());
    const std::size_t last_offset = (count - 1) * SIZE;
    // A true or false check, so that a failure does not print two very large files.
    EXPECT_TRUE(b.compare(0, last_offset, before_, 0, last_offset) == 0);
    expect_edited(b.substr(last_offset), last_, "Last", "Record", "555", "L");
}

TEST_F(LargeFile, MarkOfTheLastRecordLandsOnItsOwnPlace) {
    ask("Last", "Record");
    script.key('M');
    run_mark();
    std::string expected = before_;
    // The delete mark is the last byte of a record, so the last byte of the file is the mark of
    // the last record.
    expected[expected.size() - 1] = '*';
    const std::string b = file();
    ASSERT_EQ(b.size(), expected.size());
    EXPECT_TRUE(b == expected);
}

}  // namespace
