// Add Employee: the loop of empty forms, the EMPTY RECORD question and the
// append to "emplist.dat", checked byte for byte.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/failing_disk.h"
#include "tests/support/manager_fixture.h"

namespace {

struct entry {
    std::string first, last, phone, dept;
    char highlight;
};

// A record as Add Employee writes it from the DIRECTORY ENTRY form alone:
// each of the four text fields holds its text and a NUL (what follows the
// NUL carries no meaning), the highlight flag '*' or a blank, and every
// other byte is as the emptied record had it, zero.
void expect_new_record(const std::string& b, const entry& e) {
    using rec = employee_record;
    ASSERT_EQ(b.size(), SIZE);
    EXPECT_EQ(b.substr(offsetof(rec, last_name), e.last.size() + 1), with_nul(e.last));
    EXPECT_EQ(b.substr(offsetof(rec, first_name), e.first.size() + 1), with_nul(e.first));
    EXPECT_EQ(b.substr(offsetof(rec, phone_ext), e.phone.size() + 1), with_nul(e.phone));
    EXPECT_EQ(b.substr(offsetof(rec, employee_number), 11), std::string(11, '\0'));
    EXPECT_EQ(b.substr(offsetof(rec, dept_code), e.dept.size() + 1), with_nul(e.dept));
    // ssn to reserved_3
    const std::size_t ssn = offsetof(rec, ssn), flag = offsetof(rec, highlight_flag);
    EXPECT_EQ(b.substr(ssn, flag - ssn), std::string(flag - ssn, '\0'));
    EXPECT_EQ(b[flag], e.highlight);
    EXPECT_EQ(b[offsetof(rec, group_mark)], '\0');
    EXPECT_EQ(b[offsetof(rec, delete_mark)], '\0');
}

class AddEmployee : public manager_test {
protected:
    // Types the six DIRECTORY ENTRY fields of an empty form, each followed
    // by Enter; the accept line comes next.
    void type_entry(std::initializer_list<const char*> fields) {
        for (const char* f : fields) script.text(f).key(ENTER);
    }
};

TEST_F(AddEmployee, EnterSavesTheEntryAndOpensAFreshForm) {
    type_entry({"john", "smith", "4321", "y", "SALES", "N"});
    script.key(ENTER);  // accepted: saved, and an empty form follows
    script.key(ESC);    // left empty: nothing more is saved
    add_employees();

    expect_new_record(file(), {"John", "Smith", "4321", "SALES", '*'});
    EXPECT_EQ(script.pending(), 0u);

    // The fresh form shows empty fields.
    const wn_frame& fresh = script.waits.back();
    EXPECT_TRUE(shows(fresh, 8, 19, R"(
        |║     First Name   _______________       ║|
        |║     Last Name    _______________       ║|
        |║     Phone Ext.   _________             ║|
        |║     Highlight    _                     ║|
        |║     Dept. Code   _____                 ║|
        |║                                        ║|
        |║     Edit Other Information: N          ║|
    )"));
    // Back at the menu: no window left on the main window.
    EXPECT_EQ(row(8), std::string(80, ' '));
}

// A paste is text: the escape bytes a pasted text may hold (a lone ESC,
// one that starts a cursor key's sequence) are neither Escape, which left
// the form with what was typed so far, nor a key; the letters after them
// are typed in the field instead of choosing at the menu (a pasted
// "ESC d y" once reached Delete Marked and answered it). Line breaks in a
// paste are Enter, as typed.
TEST_F(AddEmployee, APastedEscapeIsNoKeyAndThePasteStaysText) {
    script.bytes(
        "\x1B[200~jo\x1B"
        "dy\x1B[Ahn\x1BOB\x1B[201~");
    script.bytes("\r").bytes("\x1B[200~smith\r4321\x1B\x1B[201~\r");
    type_entry({"y", "SALES", "N"});
    script.key(ENTER);
    script.key(ESC);
    add_employees();

    expect_new_record(file(), {"Jodyhn", "Smith", "4321", "SALES", '*'});
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(AddEmployee, EscapeAfterANameSavesTheEntryAndEnds) {
    script.key(ENTER).text("Jones").key(ESC);
    add_employees();
    expect_new_record(file(), {"", "Jones", "", "", ' '});
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(AddEmployee, EscapeInAnEmptyFormSavesNothing) {
    script.key(ESC);
    add_employees();
    EXPECT_FALSE(file_exists("emplist.dat"));
}

TEST_F(AddEmployee, EscapeOnTheAcceptLineStillSaves) {
    type_entry({"Ann", "Lee", "", "", "", ""});
    script.key(ESC);
    add_employees();
    expect_new_record(file(), {"Ann", "Lee", "", "", ' '});
}

TEST_F(AddEmployee, SeveralEntriesAreAppendedInTheOrderTyped) {
    type_entry({"Ann", "Lee", "1", "", "A", ""});
    script.key(ENTER);
    type_entry({"Bob", "Ray", "2", "Y", "B", ""});
    script.key(ENTER);
    script.text("Cy").key(ENTER).text("Orr").key(ESC);
    add_employees();

    const std::string b = file();
    ASSERT_EQ(b.size(), 3 * SIZE);
    expect_new_record(b.substr(0, SIZE), {"Ann", "Lee", "1", "A", ' '});
    expect_new_record(b.substr(SIZE, SIZE), {"Bob", "Ray", "2", "B", '*'});
    expect_new_record(b.substr(2 * SIZE, SIZE), {"Cy", "Orr", "", "", ' '});
}

TEST_F(AddEmployee, EachEntryStartsFromAnEmptyRecord) {
    // What the buffer held before (the last record read) never reaches a new
    // entry.
    std::memset(&mgr.current_record, 'x', sizeof mgr.current_record);
    mgr.record_index = 7;
    script.text("Ann").key(ENTER).text("Lee").key(ESC);
    add_employees();
    expect_new_record(file(), {"Ann", "Lee", "", "", ' '});
    EXPECT_EQ(mgr.record_index, -1);
}

TEST_F(AddEmployee, AdditionalInformationIsSavedWithTheEntry) {
    type_entry({"Ann", "Lee", "", "", "", "Y"});
    script.key(ENTER);
    script.text("E9").key(ENTER).text("070401").key(ESC);
    add_employees();
    const std::string b = file();
    ASSERT_EQ(b.size(), SIZE);
    using rec = employee_record;
    EXPECT_EQ(b.substr(offsetof(rec, employee_number), 11), with_nul("E9        "));
    EXPECT_EQ(b.substr(offsetof(rec, date_hired), 13), with_nul("07/04/01") + std::string(4, '\0'));
    EXPECT_EQ(b.substr(offsetof(rec, date_terminated), 13), std::string(13, '\0'));  // never reached
    EXPECT_EQ(b.substr(offsetof(rec, ssn), 12), std::string(12, '\0'));
}

TEST_F(AddEmployee, MissingFileIsCreatedAndAnExistingOneAppendedTo) {
    script.key(ENTER).text("Lee").key(ESC);
    add_employees();
    ASSERT_EQ(file().size(), SIZE);

    // An existing file keeps every whole record; a piece shorter than a
    // record at its end (what an append killed part way leaves) is cut off,
    // kept in emplist.cut and said, so that the new record starts in step
    // with the others.
    const std::string whole = file();
    write_file_bytes("emplist.dat", whole + std::string("partial"));
    script.key(ENTER).text("Ray").key(ESC).key('x');
    add_employees();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(shows_message(script.waits.back(), "Torn Record Cut Off: Kept In EMPLIST.CUT."));
    EXPECT_EQ(read_file_bytes("emplist.cut"), "partial");
    const std::string after = file();
    ASSERT_EQ(after.size(), whole.size() + SIZE);
    EXPECT_EQ(after.substr(0, whole.size()), whole);
    expect_new_record(after.substr(whole.size()), {"", "Ray", "", "", ' '});
}

// ---------------------------------------------------------------------------
// The EMPTY RECORD question

struct answer_case {
    int key;
    bool saved;
};

class EmptyRecord : public AddEmployee, public ::testing::WithParamInterface<answer_case> {};

TEST_P(EmptyRecord, OnlyAFirstNameAsksBeforeSaving) {
    script.text("Ann").key(ESC);  // only a first name, then Escape
    script.key(GetParam().key);   // the answer
    add_employees();
    EXPECT_EQ(script.pending(), 0u);
    if (GetParam().saved)
        expect_new_record(file(), {"Ann", "", "", "", ' '});
    else
        EXPECT_FALSE(file_exists("emplist.dat"));
    EXPECT_EQ(row(12), std::string(80, ' '));  // the question is closed
}

INSTANTIATE_TEST_SUITE_P(Answers, EmptyRecord,
                         ::testing::Values(answer_case{'Y', true}, answer_case{'y', true}, answer_case{'N', false},
                                           answer_case{ENTER, false}, answer_case{ESC, false}, answer_case{'x', false},
                                           answer_case{WN_KEY_F1, false}));

TEST_F(AddEmployee, EmptyRecordQuestionWindow) {
    script.text("Ann").key(ESC).key('N');
    add_employees();
    const wn_frame& q = script.waits.back();
    // Frame at row 10, column 12, interior 55 x 4: rows 10 to 15, columns 12
    // to 68. The entry form's title row is blank: the form is closed before
    // the question opens.
    EXPECT_TRUE(shows(q, 5, 19, "|                                          |"));
    EXPECT_TRUE(shows(q, 10, 12, R"(
        |╔════════════════════[ EMPTY RECORD ]═══════════════════╗|
        |║                                                       ║|
        |║ THE LAST NAME FIELD IS EMPTY                          ║|
        |║ DO YOU STILL WISH TO SAVE THIS RECORD (Y/N)?          ║|
        |║                                                       ║|
        |╚═══════════════════════════════════════════════════════╝|
    )"));
    EXPECT_TRUE(coloured(q, 10, 12, R"(
        |AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA|
    )"));
}

TEST_F(AddEmployee, AfterAnEnterTheQuestionIsFollowedByAFreshForm) {
    type_entry({"Ann", "", "", "", "", ""});
    script.key(ENTER).key('N');  // accepted, dropped
    script.key(ESC);             // the fresh form
    add_employees();
    EXPECT_FALSE(file_exists("emplist.dat"));
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(AddEmployee, OnlyALastNameIsSavedWithoutAQuestion) {
    type_entry({"", "Orr", "", "", "", ""});
    script.key(ENTER).key(ESC);
    add_employees();
    expect_new_record(file(), {"", "Orr", "", "", ' '});
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(AddEmployee, NamesOfBlanksAndUnderscoresCountAsEmpty) {
    script.text("  __ ").key(ENTER).text("___").key(ESC);
    add_employees();
    EXPECT_FALSE(file_exists("emplist.dat"));
}

// ---------------------------------------------------------------------------
// save_new_entry on its own (as Import ASCII File calls it)

TEST_F(AddEmployee, SaveNewEntryWithBothNamesEmptyDoesNothing) {
    clear_record();
    set_field(mgr.current_record.phone_ext, "123");
    save_new_entry();  // no key is scripted: no question may come
    EXPECT_FALSE(file_exists("emplist.dat"));
    EXPECT_EQ(script.waits.size(), 0u);
}

TEST_F(AddEmployee, SaveNewEntryAppendsTheWholeBufferAsItIs) {
    for (std::size_t i = 0; i < SIZE; ++i)
        reinterpret_cast<unsigned char*>(&mgr.current_record)[i] = static_cast<unsigned char>(i + 1);
    mgr.current_record.last_name[5] = '\0';
    save_new_entry();
    EXPECT_EQ(file(), record_bytes(mgr.current_record));
}

TEST_F(AddEmployee, ClearRecordPutsANulInEveryField) {
    std::memset(&mgr.current_record, 'x', sizeof mgr.current_record);
    mgr.record_index = 12;
    clear_record();
    EXPECT_EQ(mgr.record_index, -1);
    const std::string b = record_bytes(mgr.current_record);
    using rec = employee_record;
    for (std::size_t offset : {offsetof(rec, last_name),       offsetof(rec, first_name), offsetof(rec, phone_ext),
                               offsetof(rec, employee_number), offsetof(rec, dept_code),  offsetof(rec, ssn),
                               offsetof(rec, home_address),    offsetof(rec, city),       offsetof(rec, state),
                               offsetof(rec, zip_code),        offsetof(rec, home_phone), offsetof(rec, marital_status),
                               offsetof(rec, spouse_name),     offsetof(rec, reserved_1), offsetof(rec, date_hired),
                               offsetof(rec, date_terminated), offsetof(rec, reserved_2), offsetof(rec, reserved_3),
                               offsetof(rec, highlight_flag),  offsetof(rec, group_mark), offsetof(rec, delete_mark)})
        EXPECT_EQ(b[offset], '\0') << "offset " << offset;
}

// ---------------------------------------------------------------------------
// A file that cannot be opened for the append

TEST_F(AddEmployee, AppendThatCannotOpenShowsTheMessageAndGoesOn) {
    ASSERT_EQ(mkdir("emplist.dat", 0755), 0);  // a directory cannot be opened "ab+"
    type_entry({"Ann", "Lee", "", "", "", ""});
    script.key(ENTER);  // accepted: the append fails
    script.key('k');    // the key after the message
    script.key(ESC);    // the next empty form
    add_employees();
    EXPECT_EQ(script.pending(), 0u);

    // The message stood on the main window at row 12, column 30 ...
    const wn_frame* shown = nullptr;
    for (const wn_frame& f : script.waits)
        if (shows_message(f, "Can Open EMPLIST.DAT File.")) shown = &f;
    ASSERT_NE(shown, nullptr);
    // ... and the main window was cleared after the key.
    EXPECT_EQ(row(12), std::string(80, ' '));
}

TEST_F(AddEmployee, AFifoInTheFilesPlaceIsReportedNotFedTheEntry) {
    ASSERT_EQ(mkfifo("emplist.dat", 0600), 0);
    script.key(ENTER).text("Roe").key(ESC).key('k');
    add_employees();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(shows_message(script.waits.back(), "Can Open EMPLIST.DAT File."));
}

TEST_F(AddEmployee, AppendThatCannotOpenAfterEscapeEndsAdd) {
    ASSERT_EQ(mkdir("emplist.dat", 0755), 0);
    script.key(ENTER).text("Lee").key(ESC).key('k');
    add_employees();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(shows_message(script.waits.back(), "Can Open EMPLIST.DAT File."));
}

// ---------------------------------------------------------------------------
// A failing disk and another manager

TEST_F(AddEmployee, AFailedWriteIsSaidAndLeavesNoPartOfTheEntry) {
    // Two entries; the disk fails part way through the second.
    type_entry({"ann", "lee", "1", "n", "", "N"});
    script.key(ENTER);
    type_entry({"bo", "ray", "2", "n", "", "N"});
    script.keys({ENTER, 'x', ESC});
    failing_disk disk(failing_disk::fails::writes, SIZE + 50, ENOSPC);
    add_employees();
    EXPECT_EQ(script.pending(), 0u);
    int messages = 0;
    for (const wn_frame& f : script.waits)
        if (shows_message(f, "Can Not Write EMPLIST.DAT File.")) ++messages;
    EXPECT_EQ(messages, 1);
    // Only the first entry, whole; Add went on with a fresh form.
    expect_new_record(file(), {"Ann", "Lee", "1", "", ' '});
}

TEST_F(AddEmployee, ANewFileIsPrivateToItsOwner) {
    const mode_t old = umask(022);
    type_entry({"ann", "lee", "1", "n", "", "N"});
    script.key(ESC);
    add_employees();
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat("emplist.dat", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AddEmployee, AnEntryWaitsForAnotherManager) {
    // The lock is let go during the wait: saved, and keys typed meanwhile
    // are dropped.
    directory_lock other;
    ASSERT_EQ(other.acquire("emplist.dat", lock_mode::shared), failed::nothing);
    std::vector<wn_frame> seen;
    mgr.lock_wait_limit = std::chrono::milliseconds(500);
    mgr.lock_pause = [&](std::chrono::milliseconds) {
        seen.push_back(wn_screen());
        script.typed_ahead('q').typed_ahead(ENTER);
        other.release();
    };
    type_entry({"ann", "lee", "1", "n", "", "N"});
    script.key(ESC);
    add_employees();
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(shows_lock_waiting(seen[0]));
    expect_new_record(file(), {"Ann", "Lee", "1", "", ' '});
    EXPECT_EQ(row(12), std::string(80, ' '));
}

// Held for the whole wait: nothing is saved, and said; the keys typed
// during the wait are dropped, so the notice waits for a key pressed after
// it shows. The form then comes back with the entry as typed and a notice
// on its frame, and Enter or Escape tries again.
TEST_F(AddEmployee, AnEntryNotSavedForABusyDirectoryStaysOnTheForm) {
    for (const int again : {ENTER, ESC}) {
        SCOPED_TRACE(again);
        std::remove("emplist.dat");
        script.waits.clear();
        directory_lock other;
        ASSERT_EQ(other.acquire("emplist.dat", lock_mode::shared), failed::nothing);
        int pauses = 0;
        mgr.lock_wait_limit = std::chrono::milliseconds(500);
        mgr.lock_pause = [&](std::chrono::milliseconds) {
            ++pauses;
            script.typed_ahead('q').typed_ahead(ENTER).typed_ahead(ESC);
        };
        std::size_t notice_wait = 0;
        script.on_wait = [&] {
            if (notice_wait == 0 && frame_has(script.last_frame(), "Directory Busy")) notice_wait = script.waits.size();
            // Back on the form: the other manager is done.
            if (notice_wait != 0 && script.waits.size() == notice_wait + 1) other.release();
        };
        type_entry({"ann", "lee", "1", "n", "", "N"});
        script.key(ENTER);  // accepted: the append finds the directory busy
        script.key('x');    // the notice
        // On the form come back: Enter through the fields to the accept
        // line, then Escape on the fresh form; or Escape at once.
        if (again == ENTER) {
            for (int n = 0; n < 7; ++n) script.key(ENTER);
        }
        script.key(ESC);
        add_employees();
        script.on_wait = nullptr;
        EXPECT_EQ(pauses, 5);
        ASSERT_NE(notice_wait, 0u);
        const wn_frame& notice = script.waits[notice_wait - 1];
        EXPECT_TRUE(shows_message(notice, "Directory Busy: Nothing Changed."));
        // The form come back holds the entry as typed, with the notice.
        const wn_frame& form = script.waits[notice_wait];
        EXPECT_TRUE(shows(form, 5, 19, R"(
            |╔════════════ DIRECTORY ENTRY ═══════════╗|
            |║                                        ║|
            |║     Directory Information              ║|
            |║     First Name   Ann____________       ║|
            |║     Last Name    Lee____________       ║|
            |║     Phone Ext.   1________             ║|
        )"));
        EXPECT_TRUE(shows(form, 16, 19, "|╚═══════ NOT SAVED: ENTER TO RETRY ══════╝|"));
        expect_new_record(file(), {"Ann", "Lee", "1", "", ' '});
        EXPECT_EQ(script.pending(), 0u);
    }
}

}  // namespace
