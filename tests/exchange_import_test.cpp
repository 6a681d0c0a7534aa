// Importing a CSV file: every row checked before anything is appended,
// refusals as FILE:LINE: reason, entries stored as the entry form stores
// them, duplicates counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/import.h"
#include "tests/support/shell_command.h"

namespace {

// Feeds CSV texts to `--import` and checks the exit status, the messages and the exact bytes of
// emplist.dat afterwards. The tests based on Import go through its helper, which saves the text as
// staff.csv and runs the shell on it, except where the CSV file itself is to be missing. Refused
// files must leave the directory file as it was, and accepted ones must append records equal to
// those built with entry and set_field. The last test skips files and shell and calls parse_csv
// and plan_import directly.
class Import : public ::testing::Test {
protected:
    temp_work_dir dir;

    // Overwrites staff.csv on each call but leaves emplist.dat alone, so imports within one test
    // add up unless the test removes or rewrites that file between them.
    shell_result import(const std::string& csv) {
        write_file_bytes("staff.csv", csv);
        return run_shell({"--import", "staff.csv"});
    }
};

TEST_F(Import, RefusesAFileWithABadRowAndAppendsNothing) {
    const std::string existing = record_bytes(entry("Adams", "Ann", "100"));
    struct refusal {
        const char* what;
        std::string csv;
        std::string message;  // the FILE:LINE line on stderr
    } cases[] = {
        {"a character outside code page 437",
         "First Name,Last Name\nCarol,Baker\nMing,李\n",
         "staff.csv:3: the last name holds a character the directory cannot store\n"},
        {"a name longer than 15 characters",
         "First Name,Last Name\nCarol,Baker\nBartholomew,Featherstonehaugh\n",
         "staff.csv:3: the last name is longer than 15 characters\n"},
        {"a row without a name", "First Name,Last Name,Extension\nCarol,Baker,1\n , ,4102\n",
         "staff.csv:3: no first or last name\n"},
        {"too many cells", "First Name,Last Name\nCarol,Baker\nDan,Cole,4103\n",
         "staff.csv:3: 3 cells where the header has 2\n"},
        {"too few cells", "First Name,Last Name,Ext\nCarol,Baker\n",
         "staff.csv:2: 2 cells where the header has 3\n"},
        {"the line of a row after a quoted line break",
         "First Name,Last Name,Home Address\nCarol,Baker,\"1 Main St\nFlat 2\"\nDan,,\"x\"y\n",
         "staff.csv:4: a double quote out of place\n"},
        {"an extension longer than its field", "Last Name,Phone\nBaker,1234567890\n",
         "staff.csv:2: the extension is longer than 9 characters\n"},
        {"a date not in its pattern", "Last Name,Date Hired\nBaker,1/2/2020\n",
         "staff.csv:2: the date hired is to be written ##/##/## (# a digit)\n"},
        {"names longer together than the form takes",
         "First,Last\nMaximiliano,Featherstonehau\n",
         "staff.csv:2: the first and last name together are longer than 25 characters\n"},
        {"no name column", "Phone,Department\n1,SALES\n",
         "staff.csv:1: no column for the first or last name in the header row\n"},
    };
    for (const refusal& c : cases) {
        // Written again for each case, so that a case that wrongly appends cannot make the
        // following ones fail too.
        write_file_bytes("emplist.dat", existing);
        const shell_result r = import(c.csv);
        EXPECT_EQ(r.status, 1) << c.what;
        // Searched for rather than compared whole, as the closing "nothing imported" line also
        // goes to standard error.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find("ringwell: staff.csv: nothing imported\n"), std::string::npos) << c.what;
        EXPECT_EQ(read_file_bytes("emplist.dat"), existing) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
    }
}

TEST_F(Import, NamesEveryBadRow) {
    const shell_result r = import("Last Name\nBaker\nFeatherstonehaugh1\nCole\nÆthelstanØ\n");
    EXPECT_EQ(r.err,
              "staff.csv:3: the last name is longer than 15 characters\n"
              "staff.csv:5: the last name holds a character the directory cannot store\n"
              "ringwell: staff.csv: nothing imported\n");
    EXPECT_FALSE(file_exists("emplist.dat"));
}

TEST_F(Import, AcceptsWhatSpreadsheetsAndAddressBooksWrite) {
    // Cells are trimmed of spaces and underscores, and "novák" gets a capital N while the accented
    // é of "éva" stays small (0x82). A row whose cells are all empty is skipped, unlike a row with
    // an extension but no name, which is refused. In a semicolon file a comma is plain text, so
    // "1,5" is stored as one extension.
    struct acceptance {
        const char* what;
        std::string csv;
        std::vector<employee_record> stored;
    } cases[] = {
        {"byte-order mark and CR LF", "\xEF\xBB\xBF" "First Name,Last Name,Extension\r\nCarol,Baker,4102\r\n",
         {entry("Baker", "Carol", "4102")}},
        {"header names in any case and spelling",
         "SURNAME,given_name,PHONE,dept.,Highlight\nbaker,carol,4102,SALES,yes\n",
         {entry("Baker", "Carol", "4102", "SALES", true)}},
        {"quoted commas and line breaks",
         "Family Name,Given Name,Home Address\n\"O,Neil\",Ann,\"1 Main St\r\nFlat 2\"\nCole,Dan,\n",
         {[] {
              // The address is set separately from the entry call; the CR LF inside its quotes is
              // expected to be stored as a single space.
              employee_record r = entry("O,Neil", "Ann");
              set_field(r.home_address, "1 Main St Flat 2");
              return r;
          }(),
          entry("Cole", "Dan")}},
        {"trimmed, first letters upper-cased, department kept as given",
         "First Name,Last Name,Extension,Department\n  _éva_ ,  novák ,  4103 , qa \n",
         {entry("Nov\xA0k", "\x82va", "4103", "qa")}},
        {"accented names from UTF-8 to code page 437", "Last Name,First Name\nMüller,Zoë\n",
         {entry("M\x81ller", "Zo\x89")}},
        {"decomposed accents, as some systems write them", "Last Name,First Name\nMu\u0308ller,Jose\u0301\n",
         {entry("M\x81ller", "Jos\x82")}},
        {"unknown columns are ignored", "E-mail,Last Name,Notes\ncarol@example.com,Baker,x\n",
         {entry("Baker", "")}},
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
        // Import appends, so entries left by the previous case would break the comparison of the
        // whole file below.
        std::remove("emplist.dat");
        const shell_result r = import(c.csv);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(read_file_bytes("emplist.dat"), bytes_of(c.stored)) << c.what;
        const std::size_t n = c.stored.size();
        // Only a count of one takes the singular; a header without rows still succeeds and prints
        // "0 entries imported".
        EXPECT_EQ(r.out, std::to_string(n) + (n == 1 ? " entry" : " entries") + " imported\n")
            << c.what;
    }
}

// The header row decides the separator, as the parser reads it: the first
// row with cells, whatever blank line stands before it, and a header cell
// of an ignored column may hold a comma.
TEST_F(Import, ASemicolonHeaderIsReadWithSemicolonsWhateverStandsAroundIt) {
    // Split at commas, the second header would give two cells, "Last Name;First
    // Name;Extension;Notes" and " private", and neither names a known column.
    const struct {
        const char* what;
        std::string csv;
    } cases[] = {
        {"a blank line before the header", "\r\nLast Name;First Name;Extension\r\nBaker;Carol;4102\r\n"},
        {"an unknown column whose name holds a comma",
         "Last Name;First Name;Extension;Notes, private\r\nBaker;Carol;4102;x\r\n"},
        {"the same name quoted", "Last Name;First Name;Extension;\"Notes, private\"\r\nBaker;Carol;4102;x\r\n"},
    };
    for (const auto& c : cases) {
        std::remove("emplist.dat");
        const shell_result r = import(c.csv);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(read_file_bytes("emplist.dat"), bytes_of({entry("Baker", "Carol", "4102")})) << c.what;
    }
}

// The names are quoted as the header spells them, in column order, and nothing else may stand on
// standard error.
TEST_F(Import, ListsUnknownColumnsOnStderr) {
    const shell_result r = import("E-mail,Last Name,Notes\ncarol@example.com,Baker,x\n");
    EXPECT_EQ(r.err, "ringwell: staff.csv: ignored, not known: \"E-mail\", \"Notes\"\n");
}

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
    // Calls run_shell directly, since the import helper would first create the file that has to be
    // missing.
    const shell_result r = run_shell({"--import", "nothere.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ringwell: nothere.csv: No such file or directory\n");
    EXPECT_FALSE(file_exists("emplist.dat"));
}

TEST(ExchangeImportPlan, ReadsEveryFieldOfTheFullExport) {
    const std::string header =
        "Last Name,First Name,Extension,Department,Highlighted,Employee Number,Date Hired,"
        "Date Terminated,SSN,Home Address,City,State,Zip Code,Home Phone,Marital Status,"
        "Spouse Name\n";
    const import_plan plan = plan_import(parse_csv(
        header + "Baker,Carol,4102,SALES,no,E-17,01/02/99,,123-45-6789,1 Main St,Springfield,il,"
                 "62701,(217) 555-0100,m,Dan\n"));
    // ASSERT stops the test here, and again at the size check, before entries[0] is read below;
    // problems[0] is evaluated only if the list is not empty.
    ASSERT_TRUE(plan.problems.empty()) << plan.problems[0];
    ASSERT_EQ(plan.entries.size(), 1u);
    // The row has sixteen cells for sixteen columns. Date Terminated is empty, so that field is
    // left unset here as well.
    employee_record want = entry("Baker", "Carol", "4102", "SALES");
    set_field(want.employee_number, "E-17");
    set_field(want.date_hired, "01/02/99");
    set_field(want.ssn, "123-45-6789");
    set_field(want.home_address, "1 Main St");
    set_field(want.city, "Springfield");
    // The cell holds "il"; the state is stored in capitals, as is the marital status given as "m".
    set_field(want.state, "IL");
    set_field(want.zip_code, "62701");
    set_field(want.home_phone, "(217) 555-0100");
    set_field(want.marital_status, "M");
    set_field(want.spouse_name, "Dan");
    // Comparing whole records also catches a value that landed in a field not set above.
    EXPECT_EQ(record_bytes(plan.entries[0]), record_bytes(want));
}

}  // namespace
