// What is exported is read by real, independent readers: Python's csv
// module and khard's address book; a CSV export imported into an empty
// directory gives the same directory fields; the built program runs
// without a terminal.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/shell_command.h"

namespace {

// Runs a shell command line; its exit status.
int run(const std::string& command_line) {
    const int rc = std::system(command_line.c_str());
    // std::system gives a wait status, not an exit code. A shell ended by a signal has no exit
    // code, so it becomes -1, which equals none of the statuses expected here.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

bool have(const std::string& program) { return run("command -v " + program + " > /dev/null 2>&1") == 0; }

// Five records in file order. The high bytes are code page 437 letters: 0x89 is ë, 0xA0 á and 0x90
// É, which the exports must turn into UTF-8. Between them the entries cover a comma and quotes
// inside a field, a missing first name and a missing last name. The last argument given for Cole
// does not keep that entry out of an export.
std::vector<employee_record> staff() {
    employee_record full = entry("O'Neil, Jr", "Zo\x89", "4102", "SALES", true);
    set_field(full.home_address, "1 \"Main\" St");
    set_field(full.ssn, "123-45-6789");
    return {entry("Baker", "Carol", "4102", "SALES"), entry("Nov\xA0k", "\x90va", "4103", "ENG"), full,
            entry("Cole", "", "12 34", "QA", false, true), entry("", "Zed", "", "")};
}

class Readers : public ::testing::Test {
protected:
    // Built before SetUp runs, so emplist.dat and the relative names in the tests land in this
    // directory.
    temp_work_dir dir;
    void SetUp() override { write_file_bytes("emplist.dat", bytes_of(staff())); }
};

TEST_F(Readers, PythonCsvReadsTheSameFields) {
    if (!have("python3")) GTEST_SKIP() << "python3 is not installed (./dev installs it)";
    ASSERT_EQ(run_shell({"--export", "csv", "--all-fields", "--output", "staff.csv"}).status, 0);
    // strict=True makes the csv module raise on malformed quoting, so the script exits with an
    // error and the next assertion fails. newline='' leaves line ends to the reader. The slices
    // keep columns 0 to 4, then 8 and 9, the SSN and the address.
    write_file_bytes("read.py",
                     "import csv, sys\n"
                     "with open('staff.csv', newline='', encoding='utf-8') as f:\n"
                     "    for row in csv.reader(f, strict=True):\n"
                     "        print('|'.join(row[:5] + row[8:10]))\n");
    ASSERT_EQ(run("python3 read.py > fields.txt"), 0);
    EXPECT_EQ(read_file_bytes("fields.txt"),
              "Last Name|First Name|Extension|Department|Highlighted|SSN|Home Address\n"
              "Baker|Carol|4102|SALES|no||\n"
              "Novák|Éva|4103|ENG|no||\n"
              "O'Neil, Jr|Zoë|4102|SALES|yes|123-45-6789|1 \"Main\" St\n"
              "Cole||12 34|QA|no||\n"
              "|Zed|||no||\n");
}

// What a spreadsheet would take for a formula comes to Python as text
// behind an apostrophe; the fields come as a person sees them.
TEST(ReadersOfGuardedCells, PythonCsvReadsFormulasAsTextAndFieldsAsShown) {
    if (!have("python3")) GTEST_SKIP() << "python3 is not installed (./dev installs it)";
    temp_work_dir dir;
    employee_record r = entry("=1+2", "@SUM(A1)", "+1 555", "-SALE");
    // A pattern with no digit filled in, here and in the phone number, is expected as an empty
    // field.
    set_field(r.date_hired, "  /  /  ");
    set_field(r.home_address, "=HYPERLINK(\"x\",\"y\")");
    set_field(r.zip_code, "62701   ");
    // The escape byte 0x1B is expected as ←, its code page 437 sign, so no raw control byte
    // reaches the output.
    set_field(r.city, "Bad\x1b[2J");
    set_field(r.home_phone, "(   )    -    ");
    // Text that already starts with an apostrophe before = gets a second one: '=x comes out as
    // ''=x and stays distinct from a guarded =x.
    set_field(r.spouse_name, "'=x");
    write_file_bytes("emplist.dat", bytes_of({r, entry("Baker", "Carol", "4102", "SALES")}));
    ASSERT_EQ(run_shell({"--export", "csv", "--all-fields", "--output", "staff.csv"}).status, 0);
    write_file_bytes("read.py",
                     "import csv, sys\n"
                     "with open('staff.csv', newline='', encoding='utf-8') as f:\n"
                     "    for row in list(csv.reader(f, strict=True))[1:]:\n"
                     "        print('|'.join(row))\n");
    ASSERT_EQ(run("python3 read.py > fields.txt"), 0);
    EXPECT_EQ(read_file_bytes("fields.txt"),
              "'=1+2|'@SUM(A1)|'+1 555|'-SALE|no|||||'=HYPERLINK(\"x\",\"y\")|Bad←[2J||62701|||''=x\n"
              "Baker|Carol|4102|SALES|no|||||||||||\n");
}

TEST_F(Readers, KhardListsEveryCardWithNameExtensionAndDepartment) {
    if (!have("khard")) GTEST_SKIP() << "khard is not installed (./dev installs it)";
    ASSERT_EQ(run_shell({"--export", "vcard", "--all-fields", "--output", "staff.vcf"}).status, 0);
    // A vdir address book holds one card a file, as a sync would store them.
    const std::string cards = read_file_bytes("staff.vcf");
    ASSERT_EQ(run("mkdir -p book home"), 0);
    std::size_t start = 0;
    int n = 0;
    while ((start = cards.find("BEGIN:VCARD", start)) != std::string::npos) {
        // 11 is the length of END:VCARD with its CR and LF, so each card keeps its last line end
        // and the next search starts right behind it.
        const std::size_t end = cards.find("END:VCARD\r\n", start) + 11;
        write_file_bytes("book/" + std::to_string(n++) + ".vcf", cards.substr(start, end - start));
        start = end;
    }
    EXPECT_EQ(n, 5);
    write_file_bytes("khard.conf",
                     "[addressbooks]\n[[staff]]\npath = " + dir.path() + "/book\n[general]\ndefault_action = list\n");
    // HOME and XDG_CONFIG_HOME point into the test directory, so the user's own khard settings
    // play no part. The UTF-8 locale is there for names such as Éva.
    ASSERT_EQ(run("HOME=" + dir.path() + "/home XDG_CONFIG_HOME=" + dir.path() +
                  "/home LC_ALL=C.UTF-8 khard -c khard.conf list -F name,phone,organisations "
                  "> list.txt 2> err.txt"),
              0)
        << read_file_bytes("err.txt");
    const std::string list = read_file_bytes("list.txt");
    // A card khard only warns about fails here, even when its exit status is 0.
    EXPECT_EQ(read_file_bytes("err.txt"), "");
    struct card {
        std::string name, ext, dept;
    } want[] = {{"Carol Baker", "4102", "SALES"},
                {"Éva Novák", "4103", "ENG"},
                {"Zoë O'Neil, Jr", "4102", "SALES"},
                {"Cole", "12 34", "QA"},
                {"Zed", "", ""}};
    for (const card& c : want) {
        // The newline in front ties the name to the start of a line, and the blank behind it ends
        // the name. The match is at that newline, so the line itself begins at at + 1.
        const std::size_t at = list.find("\n" + c.name + " ");
        ASSERT_NE(at, std::string::npos) << c.name << " in\n" << list;
        const std::string line = list.substr(at + 1, list.find('\n', at + 1) - at - 1);
        if (!c.ext.empty()) {
            EXPECT_NE(line.find("work, voice: " + c.ext), std::string::npos) << line;
        }
        if (!c.dept.empty()) {
            EXPECT_NE(line.find("'" + c.dept + "'"), std::string::npos) << line;
        }
    }
    // The SSN stays out of the vCards even with --all-fields.
    EXPECT_EQ(cards.find("123-45-6789"), std::string::npos);
}

TEST_F(Readers, CsvExportImportedIntoAnEmptyDirectoryGivesTheSameDirectoryFields) {
    ASSERT_EQ(run_shell({"--export", "csv", "--output", "staff.csv"}).status, 0);
    ASSERT_EQ(run("mkdir empty && mv staff.csv empty/"), 0);
    const std::string before = read_file_bytes("emplist.dat");
    {
        // The import writes emplist.dat in the working directory, so the process itself has to
        // move there.
        const std::string here = dir.path() + "/empty";
        ASSERT_EQ(chdir(here.c_str()), 0);
        const shell_result r = run_shell({"--import", "staff.csv"});
        // Going back comes before the status check, so a failed import still leaves the process in
        // the test directory.
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const std::string after = read_file_bytes("empty/emplist.dat");
    const std::size_t size = sizeof(employee_record);
    // Equal sizes mean equal record counts, and they keep the substr calls on after within range.
    ASSERT_EQ(after.size(), before.size());
    // Directory fields: names and extension, department and the highlight
    // flag.
    using rec = employee_record;
    // The offset of employee_number serves as a length: all bytes in front of it, names and
    // extension, are compared as one block, including those behind each NUL.
    const std::size_t names_and_ext = offsetof(rec, employee_number), dept = offsetof(rec, dept_code),
                      flag = offsetof(rec, highlight_flag);
    for (std::size_t r = 0; r < before.size() / size; ++r) {
        const std::string a = before.substr(r * size, size), b = after.substr(r * size, size);
        EXPECT_EQ(a.substr(0, names_and_ext), b.substr(0, names_and_ext)) << "record " << r;
        EXPECT_EQ(a.substr(dept, sizeof(rec::dept_code)), b.substr(dept, sizeof(rec::dept_code))) << "record " << r;
        EXPECT_EQ(a[flag], b[flag]) << "record " << r;
    }
}

TEST_F(Readers, TheBuiltProgramAnswersWithoutATerminal) {
    const std::string ringwell = built_program("ringwell");
    const std::string quiet = " < /dev/null > out.txt 2> err.txt";
    EXPECT_EQ(run("env -u TERM " + ringwell + " --find carol" + quiet), 0);
    EXPECT_EQ(read_file_bytes("out.txt"),
              "Last name  First name  Extension  Dept.\nBaker      Carol       4102       SALES\n");
    // No match gives status 1, apart from the 2 of a wrong option.
    EXPECT_EQ(run("env -u TERM " + ringwell + " --find nobody" + quiet), 1);
    EXPECT_EQ(run("env -u TERM " + ringwell + " --nonsense" + quiet), 2);
    // Each run overwrites err.txt, so it is read before the next command.
    EXPECT_EQ(read_file_bytes("err.txt"),
              "ringwell: unknown option '--nonsense'\nTry 'ringwell --help' for more information.\n");
    EXPECT_EQ(run("env -u TERM " + ringwell + " --version" + quiet), 0);
}

}  // namespace
