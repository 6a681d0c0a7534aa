// Import ASCII File: the form of field lengths and file name, the column
// reader, and the records appended to "emplist.dat", checked byte for byte.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "manager/ascii_import.h"
#include "tests/support/case_names.h"
#include "tests/support/failing_disk.h"
#include "tests/support/manager_fixture.h"

namespace {

// The arguments are the texts as stored, after trimming, upper-casing the first letter and
// conversion to the code page, not as they stand in the input file: a line with "john" expects
// "John".
std::string imported(const std::string& first, const std::string& last, const std::string& phone) {
    return imported_record_bytes(first, last, phone);
}

// Keys are queued before ascii_import() runs and are played to it in order, so each test has to
// queue just the keys the form and its messages will take. A script.pending() of 0 afterwards
// shows that none was left over.
class AsciiImport : public manager_test {
protected:
    // Fills the form: each width (an empty text leaves the field empty) and
    // the file name, each followed by Enter, then accepts it.
    void fill_form(const std::string& w1, const std::string& w2, const std::string& w3, const std::string& name) {
        // An empty text types nothing, so its field gets Enter alone and stays empty.
        for (const std::string* t : {&w1, &w2, &w3, &name}) script.text(*t).key(ENTER);
        // The fifth Enter answers the accept line after the file name; Escape there would drop the
        // import.
        script.key(ENTER);
    }
};

// ---------------------------------------------------------------------------
// The form

TEST_F(AsciiImport, TheFormAsksForThreeLengthsAndAFileName) {
    // F1 opens the help for the first width, 'x' dismisses it and Escape leaves the form.
    script.key(WN_KEY_F1).key('x').key(ESC);
    ascii_import();

    // Each key read records one frame: waits[0] is the form before F1, waits[1] has the help on
    // the status line, and waits[2] is the form again before Escape.
    ASSERT_EQ(script.waits.size(), 3u);
    const wn_frame& f = script.waits[0];
    // Frame at row 2, column 14, interior 45 x 6, alert frame.
    EXPECT_TRUE(shows(f, 2, 14, R"(
        |╔═════════════ENTER FIELD LENGTHS═════════════╗|
        |║                                             ║|
        |║ First Name: __                              ║|
        |║ Last Name : __                              ║|
        |║ Phone     : __                              ║|
        |║ Enter File Name: _________________________  ║|
        |║                                             ║|
        |╚═════════════════════════════════════════════╝|
    )"));
    // One letter for each cell, so the runs of Y also check the field sizes: two cells for each
    // length and 25 for the file name.
    EXPECT_TRUE(coloured(f, 2, 14, R"(
        |AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AWWWWWWWWWWWWWYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AWWWWWWWWWWWWWYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AWWWWWWWWWWWWWYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYYYYYYYWWA|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA|
    )"));
    EXPECT_TRUE(status_line_shows(script.waits[1], "Enter The Length Of Selected Field"));
    EXPECT_FALSE(file_exists("emplist.dat"));
    EXPECT_TRUE(main_window_blank());
}

TEST_F(AsciiImport, FileNameFieldHasItsOwnHelp) {
    // Three Enters pass the lengths and F1 is the fourth key, so its help stands in the fifth
    // frame, waits[4], while 'x' is awaited.
    script.keys({ENTER, ENTER, ENTER, WN_KEY_F1, 'x', ESC});
    ascii_import();
    EXPECT_TRUE(status_line_shows(script.waits[4], "Enter Filename To Load."));
}

struct range_case {
    // Counted from 0 in the form's order: first name, last name, phone.
    int slot;             // the field that gets the number
    const char* refused;  // one past the range
    const char* error;
    const char* accepted;  // the greatest number in range
};

class ImportRange : public AsciiImport, public ::testing::WithParamInterface<range_case> {};

// Types a number outside the range into one of the three lengths, dismisses the error, then types
// one inside the range and goes on to the end of the form.
TEST_P(ImportRange, NumbersOutsideTheRangeAreRefused) {
    const range_case& c = GetParam();
    // An empty file opens without a message and holds no lines, so after the accept line the
    // import asks for no further key.
    write_file_bytes("in.txt", "");
    for (int i = 0; i < c.slot; ++i) script.key(ENTER);
    script.text(c.refused).key(ENTER);
    script.key('x');  // dismisses the error line
    // The refused text stays in the field. Each one in the table is two characters long, so two
    // Deletes empty it before the accepted number is typed; a longer refused text would need more
    // of them.
    script.keys({WN_KEY_DELETE, WN_KEY_DELETE}).text(c.accepted).key(ENTER);
    // The lengths after the tested one stay empty. With slot 0 this presses Enter twice, with slot
    // 2 not at all.
    for (int i = c.slot + 1; i < 3; ++i) script.key(ENTER);
    script.text("in.txt").key(ENTER).key(ENTER);
    ascii_import();

    EXPECT_EQ(script.pending(), 0u);
    bool shown = false;
    // The error's frame has a different index for each slot, so all frames are searched.
    for (const wn_frame& f : script.waits) shown = shown || status_line_shows(f, c.error);
    EXPECT_TRUE(shown) << c.error;
    EXPECT_TRUE(main_window_blank());
}

// The last row tries the lower side with -1 and not with 0, because the form takes a 0: the cases
// w1_zero_reads_nothing and w3_zero_gives_no_extension below rely on that.
INSTANTIATE_TEST_SUITE_P(Fields, ImportRange,
                         ::testing::Values(range_case{0, "16", "Number Must Be Between 1 And 15.", "15"},
                                           range_case{1, "16", "Number Must Be Between 1 And 15.", "15"},
                                           range_case{2, "10", "Number Must Be Between 1 And 9.", "9"},
                                           range_case{0, "-1", "Number Must Be Between 1 And 15.", "1"}));

// Here Escape drops everything, unlike in the Add Employee form, where it still saves an entry
// that has a last name. All four fields are filled and the file is a good one, so only Escape can
// be the reason that nothing is stored.
TEST_F(AsciiImport, EscapeInTheFormImportsNothing) {
    write_file_bytes("in.txt", "John      Smith     1234\n");
    script.text("10").key(ENTER).text("10").key(ENTER).text("4").key(ENTER).text("in.txt").key(ESC);
    ascii_import();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_FALSE(file_exists("emplist.dat"));
    EXPECT_TRUE(main_window_blank());
}

TEST_F(AsciiImport, EscapeOnTheAcceptLineImportsNothing) {
    write_file_bytes("in.txt", "John      Smith     1234\n");
    for (const char* t : {"10", "10", "4", "in.txt"}) script.text(t).key(ENTER);
    script.key(ESC);
    ascii_import();
    EXPECT_FALSE(file_exists("emplist.dat"));
}

// ---------------------------------------------------------------------------
// Lines and columns

struct import_case {
    // Becomes part of the test's name through by_case_name. gtest wants such names unique and made
    // of letters, digits and underscores only.
    const char* name;
    // The lengths are kept as typed text, not as numbers, so that a case can tell an empty field
    // from a typed 0.
    const char* w1;
    const char* w2;
    const char* w3;
    // A std::string and not a char pointer, because the binary_bytes case holds NULs in the middle
    // of its content.
    std::string content;
    // An empty list means more than no records: "emplist.dat" must not even have been created.
    std::vector<std::string> records;  // what "emplist.dat" then holds
};

class ImportLines : public AsciiImport, public ::testing::WithParamInterface<import_case> {};

// Runs a whole import with the case's lengths and compares all of "emplist.dat" with the expected
// records joined together, so a stray byte, a gap or a wrong order fails too.
TEST_P(ImportLines, EachLineBecomesOneRecord) {
    const import_case& c = GetParam();
    write_file_bytes("in.txt", c.content);
    fill_form(c.w1, c.w2, c.w3, "in.txt");
    ascii_import();

    std::string expected;
    for (const auto& r : c.records) expected += r;
    EXPECT_EQ(file(), expected);
    // A missing file and an empty one would both match an empty expected text above; this tells
    // them apart.
    EXPECT_EQ(file_exists("emplist.dat"), !c.records.empty());
    EXPECT_EQ(script.pending(), 0u);  // no question, no message
    // The same index clear_record() leaves: the record in the buffer stands for no place in the
    // file.
    EXPECT_EQ(mgr.record_index, -1);
    EXPECT_TRUE(main_window_blank());
}

// In shorter_line_runs_on the first ten characters are "Bo  Ray", the line feed and "Cy"; the next
// ten are eight blanks and "Or"; the last four are "r" and three blanks. Trimmed, they give the
// three fields, and "5555" is dropped with the rest of that line. In cr_lf_inside_a_column the CR
// LF counts as one character, so the first column ends after "B", and the second starts with the
// next line feed, which trimming leaves in place. The phone column then holds only blanks.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportLines,
    ::testing::Values(
        // A 4-letter name padded to 10, a 5-letter one padded to 10, four
        // digits: the first column is the first name, the second the last.
        import_case{
            "widths_10_10_4", "10", "10", "4", "John      Smith     1234\n", {imported("John", "Smith", "1234")}},
        import_case{"several_lines_in_order",
                    "10",
                    "10",
                    "4",
                    "John      Smith     1234\nMary      Jones     5678\n",
                    {imported("John", "Smith", "1234"), imported("Mary", "Jones", "5678")}},
        import_case{"first_letters_upper_cased",
                    "10",
                    "10",
                    "4",
                    "john      mcDonald  12ab\n\x81"
                    "ber      _lee__    12  \n",
                    {imported("John", "McDonald", "12ab"), imported("\x81"
                                                                    "ber",
                                                                    "Lee", "12")}},
        import_case{"longer_line_rest_ignored",
                    "10",
                    "10",
                    "4",
                    "Ann       Lee       12345678 and more\nBo        Ray       9   \n",
                    {imported("Ann", "Lee", "1234"), imported("Bo", "Ray", "9")}},
        // A short line: the columns run on over its line feed, and the rest
        // of the next line is dropped.
        import_case{"shorter_line_runs_on",
                    "10",
                    "10",
                    "4",
                    "Bo  Ray\nCy        Orr       5555\nDi        Eve       7777\n",
                    {imported("Bo  Ray\nCy", "Or", "r"), imported("Di", "Eve", "7777")}},
        import_case{"cr_lf_lines",
                    "10",
                    "10",
                    "4",
                    "John      Smith     1234\r\nMary      Jones     5678\r\n",
                    {imported("John", "Smith", "1234"), imported("Mary", "Jones", "5678")}},
        // Inside a column a CR LF reads as a line feed; a CR elsewhere stays.
        import_case{"cr_lf_inside_a_column",
                    "10",
                    "10",
                    "4",
                    "Bo\r\nCy  A\rB\r\nZZ  Eve       7777\r\n",
                    {imported("Bo\nCy  A\rB", "\nZZ  Eve", "")}},
        import_case{"no_last_line_feed",
                    "10",
                    "10",
                    "4",
                    "John      Smith     1234\nMary      Jo",
                    {imported("John", "Smith", "1234"), imported("Mary", "Jo", "")}},
        import_case{"w3_zero_gives_no_extension",
                    "10",
                    "10",
                    "0",
                    "John      Smith     1234\nMary      Jones     \n",
                    {imported("John", "Smith", ""), imported("Mary", "Jones", "")}},
        import_case{"w1_one",
                    "1",
                    "5",
                    "2",
                    "JSmith12xx\nmJones34\n",
                    {imported("J", "Smith", "12"), imported("M", "Jones", "34")}},
        import_case{"greatest_widths_fill_the_fields",
                    "15",
                    "15",
                    "9",
                    "abcdefghijklmnoABCDEFGHIJKLMNO123456789\n",
                    {imported("Abcdefghijklmno", "ABCDEFGHIJKLMNO", "123456789")}},
        import_case{"line_of_blanks_is_skipped",
                    "10",
                    "10",
                    "4",
                    "                        \nAnn       Lee       1   \n",
                    {imported("Ann", "Lee", "1")}},
        // A line far longer than any buffer: its rest is dropped in one go.
        import_case{"very_long_line",
                    "10",
                    "10",
                    "4",
                    "Ann       Lee       1   " + std::string(300000, 'z') + "\nBo        Ray       2   \n",
                    {imported("Ann", "Lee", "1"), imported("Bo", "Ray", "2")}},
        // Bytes of any value are kept as read: above 127 (no letters to
        // upper-case), control bytes, and a NUL, which ends the field's
        // text. A line of NULs has no names and is skipped.
        import_case{"binary_bytes",
                    "4",
                    "4",
                    "2",
                    std::string("\x81"
                                "bera\0zz\xFE\x01\xFF\n",
                                12) +
                        std::string(11, '\0') + "\n",
                    {imported("\x81"
                              "ber",
                              "A", "\xFE\x01")}},
        import_case{"empty_file", "10", "10", "4", "", {}},
        import_case{"w1_zero_reads_nothing", "0", "10", "4", "John      Smith     1234\n", {}},
        import_case{"w1_empty_reads_nothing", "", "10", "4", "John      Smith     1234\n", {}}),
    by_case_name);

// A UTF-8 file counts its columns in characters and stores the code page
// 437 letters; a file that is not UTF-8 is read byte by byte, as it is.
TEST_F(AsciiImport, AUtf8FileCountsCharactersAndStoresTheLetters) {
    // "Åsa" and its seven blanks are ten characters but eleven bytes. Counted in bytes, each
    // accented letter would push the later columns one byte along, and the phone would come out as
    // "55" instead of "5501". A letter with its combining mark counts as one character, and the
    // byte-order mark as none. In the last case 0x8F and 0x99 cannot start a UTF-8 character, so
    // that file is taken byte by byte. The literals are split after a hex escape because a
    // following "b" or "e" would be read as more of its digits.
    const struct {
        const char* what;
        std::string content;
        std::vector<std::string> records;
    } cases[] = {
        {"precomposed letters",
         "Åsa       Öberg     5501\nJürgen    Groß      12  \n",
         {imported("\x8Fsa",
                   "\x99"
                   "berg",
                   "5501"),
          imported("J\x81rgen", "Gro\xE1", "12")}},
        {"a letter and its combining mark, and a byte-order mark",
         "\xEF\xBB\xBF"
         "A\u030Asa       O\u0308berg     5501\n",
         {imported("\x8Fsa",
                   "\x99"
                   "berg",
                   "5501")}},
        {"code page 437 bytes of an older tool",
         "\x8Fsa       \x99"
         "berg     5501\n",
         {imported("\x8Fsa",
                   "\x99"
                   "berg",
                   "5501")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Imports append, so without this the records of the case before would stand in front. On
        // the first pass there is nothing to remove, and the failure does not matter.
        std::remove("emplist.dat");
        write_file_bytes("in.txt", c.content);
        fill_form("10", "10", "4", "in.txt");
        ascii_import();
        std::string expected;
        for (const std::string& r : c.records) expected += r;
        EXPECT_EQ(file(), expected);
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_TRUE(main_window_blank());
    }
}

TEST_F(AsciiImport, ALineWithALetterTheCodePageLacksIsSaidAndNotImported) {
    write_file_bytes("in.txt",
                     "Åsa       Öberg     5501\nMing      李         5502\nBo        Ray       5503\n"
                     "Łukasz    Nowak     5504\n");
    fill_form("10", "10", "4", "in.txt");
    // One key is enough for two refused lines: they share a single message, which names the first
    // line and counts the others.
    script.key('x');
    ascii_import();
    EXPECT_EQ(file(), imported("\x8Fsa",
                               "\x99"
                               "berg",
                               "5501") +
                          imported("Bo", "Ray", "5503"));
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(shows_message(script.waits.back(), "Line 2 + 1 More Not Imported: Unknown Letter."));
    EXPECT_TRUE(main_window_blank());
}

TEST_F(AsciiImport, EveryImportAppendsAfterWhatIsThere) {
    // Exactly one record long, so it is no torn tail to be cut off. Its bytes make no sensible
    // entry, yet they must come through unchanged.
    const std::string existing = std::string(SIZE, 'q');
    write_file_bytes("emplist.dat", existing);
    write_file_bytes("in.txt", "Ann       Lee       1   \n");
    // Both forms are queued before either import runs. The first import must stop reading keys at
    // its own accept line, or the second would find its form half typed.
    fill_form("10", "10", "4", "in.txt");
    fill_form("10", "10", "4", "in.txt");
    ascii_import();
    ascii_import();
    EXPECT_EQ(file(), existing + imported("Ann", "Lee", "1") + imported("Ann", "Lee", "1"));
}

// Two kinds of old bytes could leak: the 'x' that fills the buffer beforehand, and the tail of the
// first record, since "Al" and "Li" are shorter than "Johnathan" and "Smithson". The comparison
// covers whole records, so bytes behind a field's NUL count as well.
TEST_F(AsciiImport, ABufferFullOfOldBytesNeverReachesARecord) {
    std::memset(&mgr.current_record, 'x', SIZE);
    mgr.record_index = 4;
    write_file_bytes("in.txt", "Johnathan Smithson  1234\nAl        Li        5   \n");
    fill_form("10", "10", "4", "in.txt");
    ascii_import();
    EXPECT_EQ(file(), imported("Johnathan", "Smithson", "1234") + imported("Al", "Li", "5"));
    // The buffer keeps the last imported record.
    EXPECT_EQ(record_bytes(mgr.current_record), imported("Al", "Li", "5"));
    EXPECT_EQ(mgr.record_index, -1);
}

// An empty length and a typed 0 count the same. A message would need a key to dismiss it, and none
// is queued.
TEST_F(AsciiImport, AllWidthsZeroDoesNotEvenTryTheFile) {
    // The file does not exist: trying it would bring the message.
    fill_form("", "0", "", "missing.txt");
    ascii_import();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_FALSE(file_exists("emplist.dat"));
    EXPECT_TRUE(main_window_blank());
}

// In the name columns underscores at the ends are trimmed like blanks ("_lee__" is stored as
// "Lee"), and the form draws its empty cells as underscores. One inside a typed file name has to
// survive.
TEST_F(AsciiImport, AFileNameWithAnUnderscoreCanBeImported) {
    write_file_bytes("my_staff.txt", "Ann       Lee       1   \n");
    fill_form("10", "10", "4", "my_staff.txt");
    ascii_import();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(file(), imported("Ann", "Lee", "1"));
}

// On Linux fopen() opens a directory for reading without an error, and only the first read fails.
// To get the message about opening, and not the one about reading, the import has to look at what
// kind of file it has.
TEST_F(AsciiImport, ADirectoryIsNoFileToImport) {
    std::filesystem::create_directory("staff");
    fill_form("10", "10", "4", "staff");
    script.key('x');
    ascii_import();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(shows_message(script.waits.back(), "Can Not Open Import File."));
    EXPECT_FALSE(file_exists("emplist.dat"));
    EXPECT_TRUE(main_window_blank());
}

// The directory's own files are never imported, by whatever name or link
// leads to them: the employee file read as names would be appended to
// itself as garbage records.
TEST_F(AsciiImport, TheDirectorysOwnFilesAreRefused) {
    const std::string staff = imported("Ann", "Lee", "1") + imported("Bob", "Ray", "2");
    write_file_bytes("emplist.dat", staff);
    write_file_bytes("printer.cfg", " 0  1  0  2 50  0  1  0  6  0  0  ");
    // This line would import well with lengths 10, 10 and 4, here and in the files below. Their
    // content gives no reason to refuse them, so only the check for the directory's own files can.
    write_file_bytes("emplist.lck", "Cy        Day       3   \n");
    write_file_bytes("emplist.tmp", "Cy        Day       3   \n");
    write_file_bytes("printer.cfg.new", "Cy        Day       3   \n");
    write_file_bytes("emplist.cut", "Cy        Day       3   \n");
    // The link has a name of its own, but opening it leads to the employee file.
    ASSERT_EQ(symlink("emplist.dat", "data-link"), 0);
    // A hard link cannot be told by its path, even a resolved one; only the file's identity, its
    // device and inode, shows that it is "emplist.dat".
    ASSERT_EQ(link("emplist.dat", "second-name"), 0);
    // Needed for "sub/../emplist.dat": the system resolves that path only if "sub" exists.
    std::filesystem::create_directory("sub");
    for (const char* name : {"emplist.dat", "./emplist.dat", "sub/../emplist.dat", "data-link", "second-name",
                             "printer.cfg", "emplist.lck", "emplist.tmp", "printer.cfg.new", "emplist.cut"}) {
        SCOPED_TRACE(name);
        fill_form("10", "10", "4", name);
        script.key('x');
        ascii_import();
        EXPECT_EQ(script.pending(), 0u);
        // back() on an empty vector is undefined, so the test stops here if no key was ever waited
        // for.
        ASSERT_FALSE(script.waits.empty());
        EXPECT_TRUE(shows_message(script.waits.back(), "Can Not Open Import File."));
        EXPECT_TRUE(main_window_blank());
    }
    // Checked once after all the names: a single accepted import would have added records or
    // changed the file.
    EXPECT_EQ(file(), staff);
}

// A file that opens but cannot be read (a failing disk; here the process's
// own memory file, whose first read fails with EIO) is said so, as a file
// that cannot be opened is, instead of ending as if it were empty.
TEST_F(AsciiImport, AFileThatCannotBeReadIsReported) {
    const std::string staff = imported("Ann", "Lee", "1");
    write_file_bytes("emplist.dat", staff);
    // This path opens and looks like a regular file, so the check that turns a directory away lets
    // it through. Reading starts at address 0, which is not mapped, and that makes the first read
    // fail.
    fill_form("10", "10", "4", "/proc/self/mem");
    script.key('x');
    ascii_import();

    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(shows_message(script.waits.back(), "Can Not Read Import File."));
    // The failed read adds nothing, not even an empty record.
    EXPECT_EQ(file(), staff);
    EXPECT_TRUE(main_window_blank());
}

TEST_F(AsciiImport, MissingFileIsReported) {
    fill_form("10", "10", "4", "missing.txt");
    script.key('x');
    ascii_import();

    EXPECT_EQ(script.pending(), 0u);
    const wn_frame& f = script.waits.back();
    const std::string text = "Can Not Open Import File.";
    EXPECT_TRUE(shows_message(f, text));
    // The last frame is the one the message waits in, so this checks the order: the form goes
    // first, then the message comes.
    EXPECT_FALSE(frame_has(f, "ENTER FIELD LENGTHS"));  // the form is closed
    EXPECT_FALSE(frame_has(f, "First Name: "));
    EXPECT_FALSE(file_exists("emplist.dat"));
    EXPECT_TRUE(main_window_blank());
}

// ---------------------------------------------------------------------------
// Lines with only a first name: the EMPTY RECORD question

struct empty_last_case {
    int answer;
    bool saved;
};

class ImportEmptyLast : public AsciiImport, public ::testing::WithParamInterface<empty_last_case> {};

// Both lines are read whatever the answer is: a refused first line is left out and the import goes
// on with the second.
TEST_P(ImportEmptyLast, OnlyYSavesIt) {
    // "Ann" is followed by seventeen blanks, which fill the rest of the first column and all ten
    // characters of the last name. The phone column still starts at "1".
    write_file_bytes("in.txt",
                     "Ann                 1   \n"
                     "Bo        Ray       2   \n");
    fill_form("10", "10", "4", "in.txt");
    script.key(GetParam().answer);
    ascii_import();

    EXPECT_EQ(script.pending(), 0u);
    // The question came once, for the first line.
    int asked = 0;
    // Found by the top border of the question's window. One key answers it, so a question asked
    // once gives one such frame.
    for (const wn_frame& f : script.waits)
        if (shows(f, 10, 12, "|╔════════════════════[ EMPTY RECORD ]═══════════════════╗|")) ++asked;
    EXPECT_EQ(asked, 1);
    const std::string second = imported("Bo", "Ray", "2");
    EXPECT_EQ(file(), GetParam().saved ? imported("Ann", "", "1") + second : second);
    EXPECT_TRUE(main_window_blank());
}

// Only Y in either case saves; Enter and Escape count as no, as they do for the same question in
// Add Employee.
INSTANTIATE_TEST_SUITE_P(Answers, ImportEmptyLast,
                         ::testing::Values(empty_last_case{'Y', true}, empty_last_case{'y', true},
                                           empty_last_case{'N', false}, empty_last_case{ENTER, false},
                                           empty_last_case{ESC, false}));

TEST_F(AsciiImport, AnEmployeeFileThatCannotBeOpenedLosesOnlyThatRecord) {
    // "emplist.dat" as a directory cannot be appended to: each line gives
    // the message, and the import goes on to the end.
    std::filesystem::create_directory("emplist.dat");
    write_file_bytes("in.txt", "Ann       Lee       1   \nBo        Ray       2   \n");
    fill_form("10", "10", "4", "in.txt");
    // One key for each of the two lines, since each failed open shows its own message.
    script.keys({'x', 'x'});
    ascii_import();
    EXPECT_EQ(script.pending(), 0u);
    int messages = 0;
    for (const wn_frame& f : script.waits)
        if (shows_message(f, "Can Open EMPLIST.DAT File.")) ++messages;
    EXPECT_EQ(messages, 2);
    EXPECT_TRUE(main_window_blank());
}

// A failed write is handled differently from a failed open: one message for the whole import, and
// neither line's record stays in the file, which ends as it was before.
TEST_F(AsciiImport, AFailedWriteIsSaidOnceAndLeavesNoHalfRecord) {
    write_file_bytes("emplist.dat", imported_record_bytes("Old", "One", "9"));
    write_file_bytes("in.txt", "Ann       Lee       1   \nBo        Ray       2   \n");
    fill_form("10", "10", "4", "in.txt");
    script.key('x');
    {
        // The limit is no multiple of the record size, so the failure falls inside a record and
        // leaves a piece that must be removed again. The block ends the failing disk before the
        // file is checked.
        failing_disk disk(failing_disk::fails::writes, SIZE + 3, ENOSPC);
        ascii_import();
    }
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(shows_message(script.waits.back(), "Can Not Write EMPLIST.DAT File."));
    EXPECT_EQ(file(), imported_record_bytes("Old", "One", "9"));
    EXPECT_TRUE(main_window_blank());
}

// Opening a file for appending creates it, so the import may not open "emplist.dat" before it has
// a record to store. The 24 blanks fill all three columns, and a line without names is skipped
// without a question.
TEST_F(AsciiImport, AnImportThatSavesNothingCreatesNoFile) {
    write_file_bytes("in.txt", "                        \n");
    fill_form("10", "10", "4", "in.txt");
    ascii_import();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_FALSE(file_exists("emplist.dat"));
}

// ---------------------------------------------------------------------------
// The column reader on its own

struct reader_case {
    const char* name;
    std::string content;
    // At most 15, because the test's buffer has 16 bytes and the reader adds a NUL.
    int width;
    std::string read;  // what the column holds
    // False at the end of the file, but also for a width of 0, where the file may still hold text.
    bool any;          // whether a character was read
    // Catches a reader that takes too much: after a CR it must look at the next byte, and if that
    // is no line feed it still belongs to the file.
    std::string rest;  // what the file still holds afterwards
};

class ReadFixedField : public ::testing::TestWithParam<reader_case> {};

TEST_P(ReadFixedField, ReadsUpToTheWidth) {
    const reader_case& c = GetParam();
    // tmpfile() opens in binary mode, so CR bytes stay as written, and the file is gone once it is
    // closed.
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(c.content.data(), 1, c.content.size(), f);
    // C requires a repositioning or a flush between writing to a stream and reading from it.
    std::rewind(f);

    char dest[16];
    // Filled with a visible letter so that a missing NUL shows: the text compared below would then
    // run on into the 'z' bytes.
    std::memset(dest, 'z', sizeof dest);
    EXPECT_EQ(read_fixed_field(c.width, dest, f), c.any);
    // The conversion stops at the first NUL, so bytes_beyond_ascii expects two bytes although the
    // reader took three.
    EXPECT_EQ(std::string(dest), c.read);

    std::string rest;
    // The character is kept in an int, because as a char the byte 0xFF could be mistaken for EOF.
    for (int ch = std::getc(f); ch != EOF; ch = std::getc(f)) rest.push_back(static_cast<char>(ch));
    EXPECT_EQ(rest, c.rest);
    std::fclose(f);
}

// In cr_before_lf_dropped five bytes are taken for a width of 4: the CR is not counted, so "c" is
// the fourth character and only "d" is left. In bytes_beyond_ascii the NUL counts towards the
// width of 3, which leaves "x", and its content is given a length of 4 because a plain literal
// would end at that NUL.
INSTANTIATE_TEST_SUITE_P(Columns, ReadFixedField,
                         ::testing::Values(reader_case{"whole_width", "abcdef", 4, "abcd", true, "ef"},
                                           reader_case{"line_feed_is_ordinary", "ab\ncd", 4, "ab\nc", true, "d"},
                                           reader_case{"cr_before_lf_dropped", "ab\r\ncd", 4, "ab\nc", true, "d"},
                                           reader_case{"lone_cr_kept", "a\rbc", 3, "a\rb", true, "c"},
                                           reader_case{"cr_at_the_end_kept", "ab\r", 4, "ab\r", true, ""},
                                           reader_case{"short_at_the_end", "ab", 5, "ab", true, ""},
                                           reader_case{"end_of_file", "", 3, "", false, ""},
                                           reader_case{"width_zero", "abc", 0, "", false, "abc"},
                                           reader_case{"bytes_beyond_ascii", std::string("\xFF\x80\0x", 4), 3,
                                                       std::string("\xFF\x80"), true, "x"}),
                         by_case_name);

}  // namespace
