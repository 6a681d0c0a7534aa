// Importing a CSV file: every row checked before anything is appended,
// refusals as FILE:LINE: reason, entries stored as the entry form stores
// them, duplicates counted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "exchange/import.h"
#include "tests/support/shell_command.h"

namespace {

// Runs the CSV import as a user would: a text is written to staff.csv, the command reads it, and
// the tests check the exit status, the output and the bytes of emplist.dat. Expected records are
// built with entry() and set_field() and compared as whole bytes, so a wrongly filled field shows
// as well as a missing one. The employee file carries over from one import to the next within a
// test, so the table loops rewrite or remove it before each case. The last two tests use no file
// and call the header matching and the planning directly.
class Import : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this is constructed before the body
    // runs and destroyed after it. Cases of one table share it.
    temp_work_dir dir;

    // Overwrites staff.csv on each call but leaves emplist.dat alone, so a second call in the same
    // test appends to what the first one stored. The name staff.csv is part of the expected
    // messages; changing it here means changing them too.
    shell_result import(const std::string& csv) {
        write_file_bytes("staff.csv", csv);
        return run_shell({"--import", "staff.csv"});
    }
};

// Many of the tables' bad rows stand after a good one, so an import that appended as it read would
// leave Baker in the employee file and fail the byte comparison.
TEST_F(Import, RefusesAFileWithABadRowAndAppendsNothing) {
    const std::string existing = record_bytes(entry("Adams", "Ann", "100"));
    struct refusal {
        const char* what;
        std::string csv;
        std::string message;  // the FILE:LINE line on stderr
    } cases[] = {
        {"a character outside code page 437", "First Name,Last Name\nCarol,Baker\nMing,李\n",
         "staff.csv:3: the last name holds a character the directory cannot store\n"},
        {"a name longer than 15 characters", "First Name,Last Name\nCarol,Baker\nBartholomew,Featherstonehaugh\n",
         "staff.csv:3: the last name is longer than 15 characters\n"},
        {"a row without a name", "First Name,Last Name,Extension\nCarol,Baker,1\n , ,4102\n",
         "staff.csv:3: no first or last name\n"},
        {"too many cells", "First Name,Last Name\nCarol,Baker\nDan,Cole,4103\n",
         "staff.csv:3: 3 cells where the header has 2\n"},
        {"too few cells", "First Name,Last Name,Ext\nCarol,Baker\n", "staff.csv:2: 2 cells where the header has 3\n"},
        {"the line of a row after a quoted line break",
         "First Name,Last Name,Home Address\nCarol,Baker,\"1 Main St\nFlat 2\"\nDan,,\"x\"y\n",
         "staff.csv:4: a double quote out of place\n"},
        {"an extension longer than its field", "Last Name,Phone\nBaker,1234567890\n",
         "staff.csv:2: the extension is longer than 9 characters\n"},
        {"a date not in its pattern", "Last Name,Date Hired\nBaker,1/2/2020\n",
         "staff.csv:2: the date hired is to be written ##/##/## (# a digit)\n"},
        {"a control character written as it is",
         "Last Name,City\nBaker,Spring\x01"
         "field\n",
         "staff.csv:2: the city holds a control character\n"},
        {"the line of a bad row after old Macintosh line ends", "Last Name,Date Hired\rBaker,01/02/99\r\rCole,1/2/99\r",
         "staff.csv:4: the date hired is to be written ##/##/## (# a digit)\n"},
        {"the line of a misplaced quote after CR LF and CR line ends", "Last Name\r\nBaker\rCole\r\nDa\"n\r",
         "staff.csv:4: a double quote out of place\n"},
        {"a partly filled pattern with a letter in it", "Last Name,SSN\nBaker,123-4x-    \n",
         "staff.csv:2: the ssn is to be written ###-##-#### (# a digit)\n"},
        {"no name column", "Phone,Department\n1,SALES\n",
         "staff.csv:1: no column for the first or last name in the header row\n"},
        {"two headers of one rank for a column", "Last Name,Work Phone,Business Phone\nBaker,1,2\n",
         "staff.csv:1: two columns for the extension: \"Work Phone\" and \"Business Phone\"\n"},
        {"two headers of the lower rank beside none better", "Last Name,Phone,Primary Phone\nBaker,1,2\n",
         "staff.csv:1: two columns for the extension: \"Phone\" and \"Primary Phone\"\n"},
    };
    for (const refusal& c : cases) {
        // Puts the one known record back before each case, so that a case cannot pass or fail
        // because of what an earlier one did to the file.
        write_file_bytes("emplist.dat", existing);
        const shell_result r = import(c.csv);
        EXPECT_EQ(r.status, 1) << c.what;
        // Looks for the line anywhere in stderr, so other messages may stand around it. The exact
        // text of the whole stream is held by NamesEveryBadRow.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find("ringwell: staff.csv: nothing imported\n"), std::string::npos) << c.what;
        // Comparing all bytes catches a shortened or rewritten file as well as an appended record.
        EXPECT_EQ(read_file_bytes("emplist.dat"), existing) << c.what;
        // The count of imported entries belongs to a successful run; a refused one must leave
        // stdout empty for a script that reads it.
        EXPECT_EQ(r.out, "") << c.what;
    }
}

TEST_F(Import, NamesEveryBadRow) {
    const shell_result r = import("Last Name\nBaker\nFeatherstonehaugh1\nCole\nÆthelstanØ\n");
    EXPECT_EQ(r.err,
              "staff.csv:3: the last name is longer than 15 characters\n"
              "staff.csv:5: the last name holds a character the directory cannot store\n"
              "ringwell: staff.csv: nothing imported\n");
    // With no employee file to begin with, a refused import must not create even an empty one.
    EXPECT_FALSE(file_exists("emplist.dat"));
}

TEST_F(Import, AcceptsWhatSpreadsheetsAndAddressBooksWrite) {
    struct acceptance {
        const char* what;
        std::string csv;
        // The records in file order. A small first letter is raised only where the table shows it:
        // baker becomes Baker and novák becomes Nov\xA0k, while the é of éva stays \x82 and the
        // department qa stays in small letters.
        std::vector<employee_record> stored;
    } cases[] = {
        {"byte-order mark and CR LF",
         "\xEF\xBB\xBF"
         "First Name,Last Name,Extension\r\nCarol,Baker,4102\r\n",
         {entry("Baker", "Carol", "4102")}},
        {"header names in any case and spelling",
         "SURNAME,given_name,PHONE,dept.,Highlight\nbaker,carol,4102,SALES,yes\n",
         {entry("Baker", "Carol", "4102", "SALES", true)}},
        {"quoted commas and line breaks",
         "Family Name,Given Name,Home Address\n\"O,Neil\",Ann,\"1 Main St\r\nFlat 2\"\nCole,Dan,\n",
         {[] {
              // set_field needs a named record to write to, hence the lambda. The CR LF inside the
              // quotes is two bytes in the file but a single blank in the stored address.
              employee_record r = entry("O,Neil", "Ann");
              set_field(r.home_address, "1 Main St Flat 2");
              return r;
          }(),
          entry("Cole", "Dan")}},
        {"trimmed, first letters upper-cased, department kept as given",
         "First Name,Last Name,Extension,Department\n  _éva_ ,  novák ,  4103 , qa \n",
         {entry("Nov\xA0k", "\x82va", "4103", "qa")}},
        {"accented names from UTF-8 to code page 437",
         "Last Name,First Name\nMüller,Zoë\n",
         {entry("M\x81ller", "Zo\x89")}},
        {"decomposed accents, as some systems write them",
         "Last Name,First Name\nMu\u0308ller,Jose\u0301\n",
         {entry("M\x81ller", "Jos\x82")}},
        {"unknown columns are ignored", "E-mail,Last Name,Notes\ncarol@example.com,Baker,x\n", {entry("Baker", "")}},
        {"a header with no rows", "Last Name\n", {}},
        // A spreadsheet writes the empty rows of its used range as cells
        // with nothing in them; they hold no entry, as a blank line holds none.
        {"empty rows among and below the entries",
         "Last Name,First Name,Extension\r\nBaker,Carol,4102\r\n,,\r\nCole,Dan,\r\n,,\r\n,,\r\n",
         {entry("Baker", "Carol", "4102"), entry("Cole", "Dan")}},
        // Spreadsheets set up for a decimal comma save "CSV" with semicolons.
        {"cells separated by semicolons",
         "\xEF\xBB\xBFLast Name;First Name;Extension;Department\r\n"
         "Baker;Carol;4102;SALES\r\n\"Cole; Jr\";\"Dan\";1,5;\r\n;;;\r\n",
         {entry("Baker", "Carol", "4102", "SALES"), entry("Cole; Jr", "Dan", "1,5")}},
    };
    for (const acceptance& c : cases) {
        // Starts each case without an employee file, so the comparison below sees this case's
        // entries alone. The result is ignored because before the first case there is nothing to
        // remove.
        std::remove("emplist.dat");
        const shell_result r = import(c.csv);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(read_file_bytes("emplist.dat"), bytes_of(c.stored)) << c.what;
        const std::size_t n = c.stored.size();
        // Only a count of one takes the singular: the header without rows gives "0 entries
        // imported". As the whole of stdout is compared, an entry wrongly taken for a duplicate
        // would also fail here, because it would add a count in brackets.
        EXPECT_EQ(r.out, std::to_string(n) + (n == 1 ? " entry" : " entries") + " imported\n") << c.what;
    }
}

// The header row decides the separator, as the parser reads it: the first
// row with cells, whatever blank line stands before it, and a header cell
// of an ignored column may hold a comma.
TEST_F(Import, ASemicolonHeaderIsReadWithSemicolonsWhateverStandsAroundIt) {
    // Split at its comma, the second header would give the two cells "Last Name;First
    // Name;Extension;Notes" and " private", and no name column would be found. The quoted form
    // must lead to the same reading as the bare one.
    const struct {
        const char* what;
        std::string csv;
    } cases[] = {
        {"a blank line before the header", "\r\nLast Name;First Name;Extension\r\nBaker;Carol;4102\r\n"},
        {"an unknown column whose name holds a comma",
         "Last Name;First Name;Extension;Notes, private\r\nBaker;Carol;4102;x\r\n"},
        {"the same name quoted", "Last Name;First Name;Extension;\"Notes, private\"\r\nBaker;Carol;4102;x\r\n"},
    };
    // One expected record serves all the cases, so neither the blank line nor the ignored column
    // may leave a trace in what is stored.
    for (const auto& c : cases) {
        std::remove("emplist.dat");
        const shell_result r = import(c.csv);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(read_file_bytes("emplist.dat"), bytes_of({entry("Baker", "Carol", "4102")})) << c.what;
    }
}

// What the directory's own CSV export writes comes back as it was stored.
TEST_F(Import, TakesBackWhatTheExportWrites) {
    // Sixteen columns, so each row below needs exactly 15 separators outside quotes or it would be
    // refused for its cell count. To put a value in City, the eleventh column, the glyph row has
    // six commas after "no".
    const std::string header =
        "Last Name,First Name,Extension,Department,Highlighted,Employee Number,Date Hired,"
        "Date Terminated,SSN,Home Address,City,State,Zip Code,Home Phone,Marital Status,Spouse Name\r\n";
    // Both names are 15 characters and the extension is 9, the longest the import takes; one more
    // character in any of the three is a refusal in the first table.
    employee_record widest = entry("Featherstonehau", "Maximilianoxxxx", "123456789", "SALES", true);
    // The leading blanks must survive, unlike those of the trimmed names elsewhere. In the CSV
    // this cell is quoted, and so is the address that starts with a blank.
    set_field(widest.employee_number, "  E-123456");
    set_field(widest.date_hired, "12/31/99");
    // The cell reads "01/  /" without its last two blanks, yet the stored date has all eight
    // characters, so the import has to accept a pattern cut short at its end and fill it up again.
    set_field(widest.date_terminated, "01/  /  ");
    set_field(widest.home_address, " 1 Long Street Name Here.");
    set_field(widest.zip_code, "62701-1234");
    // Here the gap is in the middle: the area code and the last four digits are there and the
    // three between are blank. A partly filled pattern need not be filled from the left.
    set_field(widest.home_phone, "(217)    -0100");
    // The glyphs ☺ and ⌂ in the row must come back as the bytes 1 and 127, and the apostrophe
    // before =, +, - and @ must go. The second literal is split after \x7F because the a of "at"
    // would otherwise be read as one more hex digit.
    employee_record glyphs = entry("=Sum\x01",
                                   "+\x7F"
                                   "at",
                                   "-5", "@x");
    // The escape byte is written as ← in the CSV. Given raw, a control character is refused, as
    // the first test shows; its glyph is the form that can be imported.
    set_field(glyphs.city, "\x1B[2J");
    // Here the apostrophe is part of the name itself. The cell has two of them and only one may be
    // taken off; dropping both would store =A.
    employee_record guarded = entry("'=A", "Ann");
    struct acceptance {
        const char* what;
        std::string csv;
        employee_record stored;
    } cases[] = {
        {"empty patterns as the entry form stores them and as empty cells",
         header + "Baker,Carol,,,no,,\"  /  /  \",,\"   -  -    \",,,,,\"(   )    -    \",,\r\n",
         entry("Baker", "Carol")},
        {"every field at its widest, a pattern partly filled, leading blanks as entered",
         header + "Featherstonehau,Maximilianoxxxx,123456789,SALES,yes,\"  E-123456\",12/31/99,01/  /,,"
                  "\" 1 Long Street Name Here.\",,,62701-1234,(217)    -0100,,\r\n",
         widest},
        {"control bytes as their glyphs, formulas behind the apostrophe that guards them",
         header + "'=Sum☺,'+⌂at,'-5,'@x,no,,,,,,←[2J,,,,,\r\n", glyphs},
        {"a guard before a cell that began with an apostrophe", header + "''=A,Ann,,,no,,,,,,,,,,,\r\n", guarded},
    };
    for (const acceptance& c : cases) {
        std::remove("emplist.dat");
        const shell_result r = import(c.csv);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(read_file_bytes("emplist.dat"), record_bytes(c.stored)) << c.what;
    }
}

TEST_F(Import, ReadsTheHeadersOfAddressBooksAndSplitsAWholeName) {
    struct acceptance {
        const char* what;
        std::string csv;
        // The Name column is split only when no columns for the parts exist: the Google row has
        // both and takes Given Name and Family Name. In the split, "Mary Ann  Smith-Jones" gives
        // Mary Ann and Smith-Jones with both blanks gone, and the single word Cher becomes the
        // last name with an empty first name.
        std::vector<employee_record> stored;
    } cases[] = {
        {"Google Contacts",
         "Name,Given Name,Family Name,Phone 1 - Type,Phone 1 - Value,Organization 1 - Department\r\n"
         "Carol Baker,Carol,Baker,Work,4102,SALES\r\n",
         {entry("Baker", "Carol", "4102", "SALES")}},
        {"Outlook",
         "First Name,Middle Name,Last Name,Business Phone,Department\r\nCarol,,Baker,4102,QA\r\n",
         {entry("Baker", "Carol", "4102", "QA")}},
        {"Thunderbird",
         "First Name,Last Name,Display Name,Work Phone,Department\r\nCarol,Baker,Carol Baker,4102,QA\r\n",
         {entry("Baker", "Carol", "4102", "QA")}},
        {"German",
         "Vorname;Nachname;Telefon;Abteilung\r\nJürgen;Groß;17;EDV\r\n",
         {entry("Gro\xE1", "J\x81rgen", "17", "EDV")}},
        {"French",
         "Prénom,Nom,Téléphone,Service\r\nÉlodie,Dupré,18,RH\r\n",
         {entry("Dupr\x82", "\x90lodie", "18", "RH")}},
        {"Outlook's extension from the business phone, not the primary one",
         "First Name,Last Name,Business Phone,Home Phone,Primary Phone\r\nCarol,Baker,4102,,555-0100\r\n",
         {entry("Baker", "Carol", "4102")}},
        {"a whole name split at its last blank",
         "Name,Extension\r\nMary Ann  Smith-Jones,1\r\nCher,2\r\n  carol baker ,3\r\n",
         {entry("Smith-Jones", "Mary Ann", "1"), entry("Cher", "", "2"), entry("Baker", "Carol", "3")}},
    };
    // The expected results also hold the ranking of phone columns: Business Phone wins over
    // Primary Phone, whereas Phone beside Primary Phone is refused in the first table because
    // those two are of equal rank.
    for (const acceptance& c : cases) {
        std::remove("emplist.dat");
        const shell_result r = import(c.csv);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(read_file_bytes("emplist.dat"), bytes_of(c.stored)) << c.what;
    }
}

TEST_F(Import, CountsTheDuplicatesBeyondTheFirstTwenty) {
    std::string csv = "Last Name,First Name\n";
    for (int i = 0; i < 30; ++i) csv += "Baker,Carol\n";
    const shell_result r = import(csv);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "30 entries imported (29 already in the directory)\n");
    std::string want;
    for (int line = 3; line <= 22; ++line)
        want +=
            "staff.csv:" + std::to_string(line) + ": Carol Baker is already in the directory (imported all the same)\n";
    want += "staff.csv: and 9 more already in the directory (imported all the same)\n";
    // Duplicates are reported on stderr although the import succeeds, so the exit status alone
    // does not tell of them.
    EXPECT_EQ(r.err, want);
}

// Calls import_csv_file directly first, with a descriptor in the place of standard input and
// temporary streams for its output, and only then goes through the command line. The employee file
// is kept throughout, so each part builds on the one before.
TEST_F(Import, ReadsStandardInputForADash) {
    write_file_bytes("staff.csv", "Last Name\r\nBaker\r\nCole\r\n");
    const int in = open("staff.csv", O_RDONLY);
    ASSERT_GE(in, 0);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(import_csv_file("-", in, out, err), 0);
    close(in);
    EXPECT_EQ(read_back(out), "2 entries imported\n");
    EXPECT_EQ(read_back(err), "");
    EXPECT_EQ(read_file_bytes("emplist.dat"), bytes_of({entry("Baker", ""), entry("Cole", "")}));

    // Refused rows are named by the line of standard input.
    const int bad = open("staff.csv", O_RDONLY);
    // The descriptor was opened before this write and still stands at offset 0. The import sees
    // the new rows only because the same file is written over; replacing staff.csv by a rename
    // would leave the old rows behind the descriptor.
    write_file_bytes("staff.csv", "Last Name\nBaker\nFeatherstonehaugh1\n");
    // New streams, so that the text of the refused run is not mixed with that of the first one.
    out = std::tmpfile();
    err = std::tmpfile();
    EXPECT_EQ(import_csv_file("-", bad, out, err), 1);
    close(bad);
    EXPECT_EQ(read_back(out), "");
    EXPECT_EQ(read_back(err),
              "standard input:3: the last name is longer than 15 characters\n"
              "ringwell: standard input: nothing imported\n");
    EXPECT_EQ(read_file_bytes("emplist.dat"), bytes_of({entry("Baker", ""), entry("Cole", "")}));

    // The command's own '-', in a child whose standard input is the file.
    write_file_bytes("staff.csv", "Last Name\nDunn\n");
    // fork copies whatever stdio still holds in its buffers, and a flush in the child would then
    // write that text a second time.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must not run on into the rest of the test. Both ways out use _exit, which skips
    // destructors and exit handlers, so the shared work directory and the test runner's state
    // remain the parent's business.
    if (child == 0) {
        const int fd = open("staff.csv", O_RDONLY);
        // Status 9 marks a child that could not set up its standard input, to tell it from the
        // statuses 1 and 2 the command itself returns in these tests.
        if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) _exit(9);
        _exit(run_shell({"--import", "-"}).status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first. On
    // failure the raw wait status is printed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_file_bytes("emplist.dat"), bytes_of({entry("Baker", ""), entry("Cole", ""), entry("Dunn", "")}));
}

// The rows are read a piece at a time: a file far longer than a piece, with
// characters and line ends cut at the pieces' edges, reads as a short one.
TEST_F(Import, AFileOfManyPiecesReadsAsAShortOne) {
    std::string csv = "Last Name,First Name,City\r";
    std::vector<employee_record> want;
    for (int i = 0; i < 20000; ++i) {
        // The number makes each name unique and changes the length of the rows, so that the edges
        // of the pieces fall at different places in a row, including inside ü, ë and the CR LF
        // pairs.
        const std::string last = "Müller" + std::to_string(i);
        // Odd rows end in CR LF and even rows in a bare CR, and each has a CR LF inside its
        // quotes. Each row therefore takes two lines.
        csv += last + ",Zoë,\"Two\r\nLines\"" + (i % 2 ? "\r\n" : "\r");
        employee_record r = entry("M\x81ller" + std::to_string(i), "Zo\x89");
        set_field(r.city, "Two Lines");
        want.push_back(r);
    }
    csv += "Baker,Carol,\"x\"y\r\n";
    const shell_result refused = import(csv);
    EXPECT_EQ(refused.err, "staff.csv:40002: a double quote out of place\nringwell: staff.csv: nothing imported\n");
    EXPECT_FALSE(file_exists("emplist.dat"));
    // Cuts the bad row off again and leaves the rest as it was. The literal has to stay the same
    // as the one appended above.
    csv.resize(csv.size() - std::string("Baker,Carol,\"x\"y\r\n").size());
    const shell_result r = import(csv);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file_bytes("emplist.dat"), bytes_of(want));
}

// The import replaces the file: one with other hard links is refused, as
// a replacement would split it.
TEST_F(Import, AHardLinkedEmployeeFileIsRefusedAndLeftAsItIs) {
    const std::string existing = record_bytes(entry("Adams", "Ann", "100"));
    write_file_bytes("emplist.dat", existing);
    ASSERT_EQ(link("emplist.dat", "other.dat"), 0);
    // The CSV itself is good, so the refusal can come only from the second name of the employee
    // file.
    const shell_result r = import("Last Name\nBaker\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "ringwell: emplist.dat: hard-linked under another name; the import would split the two\n"
              "ringwell: staff.csv: nothing imported\n");
    EXPECT_EQ(read_file_bytes("emplist.dat"), existing);
    EXPECT_EQ(read_file_bytes("other.dat"), existing);
    // No scratch file may be left behind by the refusal.
    EXPECT_FALSE(file_exists("emplist.tmp"));
}

// The ignored columns share one line, quoted and in header order. The same CSV is among the
// accepted ones above, so the line is a notice and not a refusal.
TEST_F(Import, ListsUnknownColumnsOnStderr) {
    const shell_result r = import("E-mail,Last Name,Notes\ncarol@example.com,Baker,x\n");
    EXPECT_EQ(r.err, "ringwell: staff.csv: ignored, not known: \"E-mail\", \"Notes\"\n");
}

// Names are compared without regard to case and the extension plays no part: BAKER, carol without
// a number matches Baker, Carol at 4102. The second Cole matches the first one from the same CSV.
// The stored BAKER keeps its capitals, since only first letters are raised.
TEST_F(Import, AppendsAfterTheEntriesThereAndCountsDuplicates) {
    const std::string existing = record_bytes(entry("Baker", "Carol", "4102"));
    write_file_bytes("emplist.dat", existing);
    const shell_result r = import("Last Name,First Name\nBAKER,carol\nCole,Dan\nCole,Dan\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3 entries imported (2 already in the directory)\n");
    EXPECT_EQ(r.err,
              "staff.csv:2: Carol BAKER is already in the directory (imported all the same)\n"
              "staff.csv:4: Dan Cole is already in the directory (imported all the same)\n");
    EXPECT_EQ(read_file_bytes("emplist.dat"),
              existing + bytes_of({entry("BAKER", "Carol"), entry("Cole", "Dan"), entry("Cole", "Dan")}));
}

TEST_F(Import, AMissingOrUnreadableFileIsSaidAndChangesNothing) {
    // Goes past the import() helper, which would write the file first.
    const shell_result r = run_shell({"--import", "nothere.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ringwell: nothere.csv: No such file or directory\n");
    EXPECT_FALSE(file_exists("emplist.dat"));
}

// Address books' whole export headers: each field fed by its best-ranked
// column, every other column ignored.
TEST(ExchangeImportHeader, FeedsEachFieldFromTheBestRankedColumn) {
    struct header_case {
        const char* what;
        std::string header;
        // Every column that feeds a field must be listed, since an unlisted one fails the
        // comparison too. The order does not matter, as both sides are sorted.
        std::vector<std::pair<const char*, const char*>> feeds;  // field, the header feeding it
    } cases[] = {
        {"Outlook",
         "\"Title\",\"First Name\",\"Middle Name\",\"Last Name\",\"Suffix\",\"Company\",\"Department\","
         "\"Job Title\",\"Business Street\",\"Business Street 2\",\"Business Street 3\",\"Business City\","
         "\"Business State\",\"Business Postal Code\",\"Business Country/Region\",\"Home Street\","
         "\"Home Street 2\",\"Home Street 3\",\"Home City\",\"Home State\",\"Home Postal Code\","
         "\"Home Country/Region\",\"Other Street\",\"Other Street 2\",\"Other Street 3\",\"Other City\","
         "\"Other State\",\"Other Postal Code\",\"Other Country/Region\",\"Assistant's Phone\","
         "\"Business Fax\",\"Business Phone\",\"Business Phone 2\",\"Callback\",\"Car Phone\","
         "\"Company Main Phone\",\"Home Fax\",\"Home Phone\",\"Home Phone 2\",\"ISDN\",\"Mobile Phone\","
         "\"Other Fax\",\"Other Phone\",\"Pager\",\"Primary Phone\",\"Radio Phone\",\"TTY/TDD Phone\","
         "\"Telex\",\"Account\",\"Anniversary\",\"Assistant's Name\",\"Billing Information\",\"Birthday\","
         "\"Business Address PO Box\",\"Categories\",\"Children\",\"Directory Server\",\"E-mail Address\","
         "\"E-mail Type\",\"E-mail Display Name\",\"E-mail 2 Address\",\"E-mail 2 Type\","
         "\"E-mail 2 Display Name\",\"E-mail 3 Address\",\"E-mail 3 Type\",\"E-mail 3 Display Name\","
         "\"Gender\",\"Government ID Number\",\"Hobby\",\"Home Address PO Box\",\"Initials\","
         "\"Internet Free Busy\",\"Keywords\",\"Language\",\"Location\",\"Manager's Name\",\"Mileage\","
         "\"Notes\",\"Office Location\",\"Organizational ID Number\",\"Other Address PO Box\",\"Priority\","
         "\"Private\",\"Profession\",\"Referred By\",\"Sensitivity\",\"Spouse\",\"User 1\",\"User 2\","
         "\"User 3\",\"User 4\",\"Web Page\"\r\n",
         {{"First Name", "First Name"},
          {"Last Name", "Last Name"},
          {"Department", "Department"},
          {"Home Address", "Home Street"},
          {"City", "Home City"},
          {"State", "Home State"},
          {"Zip Code", "Home Postal Code"},
          {"Extension", "Business Phone"},
          {"Home Phone", "Home Phone"},
          {"Spouse Name", "Spouse"}}},
        {"Thunderbird",
         "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,"
         "Home Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home City,Home State,"
         "Home ZipCode,Home Country,Work Address,Work Address 2,Work City,Work State,Work ZipCode,"
         "Work Country,Job Title,Department,Organization,Web Page 1,Web Page 2,Birth Year,Birth Month,"
         "Birth Day,Custom 1,Custom 2,Custom 3,Custom 4,Notes,\r\n",
         {{"First Name", "First Name"},
          {"Last Name", "Last Name"},
          {"Extension", "Work Phone"},
          {"Home Phone", "Home Phone"},
          {"Home Address", "Home Address"},
          {"City", "Home City"},
          {"State", "Home State"},
          {"Zip Code", "Home ZipCode"},
          {"Department", "Department"}}},
        {"Google Contacts",
         "Name,Given Name,Additional Name,Family Name,Yomi Name,Given Name Yomi,Additional Name Yomi,"
         "Family Name Yomi,Name Prefix,Name Suffix,Initials,Nickname,Short Name,Maiden Name,Birthday,Gender,"
         "Location,Billing Information,Directory Server,Mileage,Occupation,Hobby,Sensitivity,Priority,"
         "Subject,Notes,Language,Photo,Group Membership,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,"
         "Phone 1 - Value,Phone 2 - Type,Phone 2 - Value,Phone 3 - Type,Phone 3 - Value,Address 1 - Type,"
         "Address 1 - Formatted,Address 1 - Street,Address 1 - City,Address 1 - PO Box,Address 1 - Region,"
         "Address 1 - Postal Code,Address 1 - Country,Address 1 - Extended Address,Organization 1 - Type,"
         "Organization 1 - Name,Organization 1 - Yomi Name,Organization 1 - Title,"
         "Organization 1 - Department,Organization 1 - Symbol,Organization 1 - Location,"
         "Organization 1 - Job Description\r\n",
         {{"First Name", "Given Name"},
          {"Last Name", "Family Name"},
          {"Extension", "Phone 1 - Value"},
          {"Department", "Organization 1 - Department"}}},
        {"the extension by name before any phone",
         "Last Name,Primary Phone,Work Phone,Ext\n",
         {{"Last Name", "Last Name"}, {"Extension", "Ext"}}},
        {"the street before a whole address, whichever comes first",
         "Home Address,Last Name,Home Street,Street 2\n",
         {{"Last Name", "Last Name"}, {"Home Address", "Home Street"}}},
    };
    for (const header_case& c : cases) {
        const csv_document doc = parse_csv(c.header);
        ASSERT_TRUE(doc.ok && doc.rows.size() == 1) << c.what;
        // header.read takes cells in another form than parse_csv gives: all texts run together,
        // with the offset where each one ends. "Ext" and "City" become "ExtCity" with the ends 3
        // and 7.
        csv_cells cells;
        cells.line = 1;
        for (const std::string& cell : doc.rows[0].cells) {
            cells.text += cell;
            // Pushed after the text is added, so the offset is one past the cell's last byte. An
            // empty cell, such as the one after Thunderbird's final comma, repeats the previous
            // end and still counts as a column.
            cells.ends.push_back(cells.text.size());
        }
        import_header header;
        ASSERT_EQ(header.read(cells), "") << c.what;
        std::vector<std::pair<std::string, std::string>> fed, want;
        // column_of gives null for a column that feeds nothing, and those are left out. Two
        // columns feeding the same field would both be listed here and so show up as a difference.
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (const column* col = header.column_of(i)) fed.emplace_back(col->header, cells[i]);
        for (const auto& [field, from] : c.feeds) want.emplace_back(field, from);
        std::sort(fed.begin(), fed.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(fed, want) << c.what;
    }
}

TEST(ExchangeImportPlan, ReadsEveryFieldOfTheFullExport) {
    const std::string header =
        "Last Name,First Name,Extension,Department,Highlighted,Employee Number,Date Hired,"
        "Date Terminated,SSN,Home Address,City,State,Zip Code,Home Phone,Marital Status,"
        "Spouse Name\n";
    const import_plan plan =
        plan_import(parse_csv(header + "Baker,Carol,4102,SALES,no,E-17,01/02/99,,123-45-6789,1 Main St,Springfield,il,"
                                       "62701,(217) 555-0100,m,Dan\n"));
    // Stops the test before entries[0] is touched if the row was refused. The streamed problems[0]
    // is evaluated only when the check fails, so an empty list is never indexed.
    ASSERT_TRUE(plan.problems.empty()) << plan.problems[0];
    ASSERT_EQ(plan.entries.size(), 1u);
    // The date terminated is not set here: its cell is empty, and the stored field must be as
    // entry() leaves it.
    employee_record want = entry("Baker", "Carol", "4102", "SALES");
    set_field(want.employee_number, "E-17");
    set_field(want.date_hired, "01/02/99");
    set_field(want.ssn, "123-45-6789");
    set_field(want.home_address, "1 Main St");
    set_field(want.city, "Springfield");
    // The CSV has il and m; the state and the marital status are stored in capitals.
    set_field(want.state, "IL");
    set_field(want.zip_code, "62701");
    set_field(want.home_phone, "(217) 555-0100");
    set_field(want.marital_status, "M");
    set_field(want.spouse_name, "Dan");
    EXPECT_EQ(record_bytes(plan.entries[0]), record_bytes(want));
}

}  // namespace
