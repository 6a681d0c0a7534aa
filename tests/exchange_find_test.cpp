// Looking entries up from the shell: every word, letter case ignored, in
// four fields; the table; statuses as grep has them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/shell_command.h"

namespace {

// GoogleTest builds a new fixture for each test and SetUp writes the file again, so a test may
// delete emplist.dat without changing what the next one reads.
class Find : public ::testing::Test {
protected:
    // A member, not a local of SetUp: it is constructed before SetUp writes the file and lasts
    // until the test body is over.
    temp_work_dir dir;
    void SetUp() override {
        // The entries are not in sorted order, so a table left in file order would fail the tests
        // below. Two share the last name Baker and two the first name Carol, which gives a second
        // word something to narrow down. In code page 437, \xA0 is á and \x90 is É. Adams has its
        // department in small letters and is the entry the table marks for deletion.
        write_file_bytes("emplist.dat", bytes_of({
                                            entry("Baker", "Carol", "4102", "SALES"),
                                            entry("Nov\xA0k", "\x90va", "4104", "ENG"),
                                            entry("Adams", "Carol", "200", "sales", false, true),
                                            entry("Baker", "Adam", "4110", "ENG"),
                                            entry("", "", "9999", "SALES"),  // no name: no entry
                                            entry("", "Zed", "300", "ENG"),
                                        }) + std::string(100, 'x'));  // a short piece: no record
    }
};

TEST_F(Find, StatusesAreThoseOfGrep) {
    EXPECT_EQ(run_shell({"--find", "carol"}).status, 0);
    EXPECT_EQ(run_shell({"--find", "nobody"}).status, 1);
    // Without a match not even the heading is printed.
    EXPECT_EQ(run_shell({"--find", "nobody"}).out, "");
    // Status 2 is for a look-up that could not be made, as opposed to 1 for one that found
    // nothing: here no word at all, then a department of seven letters where the record has six
    // bytes, then a byte that cannot occur in UTF-8.
    EXPECT_EQ(run_shell({"--find"}).status, 2);
    EXPECT_EQ(run_shell({"--find", "carol", "--dept", "TOOLONG"}).status, 2);
    EXPECT_EQ(run_shell({"--find", "\xFF"}).status, 2);
    // Has to follow the look-ups above, which need the file.
    std::remove("emplist.dat");
    const shell_result missing = run_shell({"--find", "carol"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "ringwell: emplist.dat: No such file or directory\n");
}

TEST_F(Find, EveryWordInAnyOfTheFourFieldsLetterCaseIgnored) {
    // A word may match inside a field ("41" finds 4102, 4104 and 4110), and several words may
    // match in different fields of one entry ("eng" and "bak"). An argument with a space counts as
    // two words. --dept compares with case, so SALES leaves out Adams, stored as "sales", while
    // "all" leaves out nobody. A letter the code page lacks is a look-up without a match, status
    // 1, not an error.
    struct lookup {
        std::vector<std::string> args;
        std::vector<std::string> last_first;  // the rows found, in order
    } cases[] = {
        {{"--find", "CAROL"}, {"Adams Carol", "Baker Carol"}},
        {{"--find", "carol", "baker"}, {"Baker Carol"}},
        {{"--find", "carol baker"}, {"Baker Carol"}},
        {{"--find", "41"}, {"Baker Adam", "Baker Carol", "Novák Éva"}},
        {{"--find", "eng", "bak"}, {"Baker Adam"}},
        {{"--find", "SALES"}, {"Adams Carol", "Baker Carol"}},
        {{"--find", "carol", "--dept", "SALES"}, {"Baker Carol"}},
        {{"--find", "carol", "--dept", "all"}, {"Adams Carol", "Baker Carol"}},
        {{"--find", "éva"}, {"Novák Éva"}},
        {{"--find", "NOVÁK"}, {"Novák Éva"}},
        // Decomposed: a letter and a combining accent, in either case.
        {{"--find", "nova\u0301k"}, {"Novák Éva"}},
        {{"--find", "E\u0301VA"}, {"Novák Éva"}},
        {{"--find", "NOVA\u0301K"}, {"Novák Éva"}},
        {{"--find", "zed"}, {" Zed"}},
        {{"--find", "9999"}, {}},
        {{"--find", "李"}, {}},
    };
    for (const lookup& c : cases) {
        const shell_result r = run_shell(c.args);
        std::vector<std::string> rows;
        // Empty output has no newline, so pos is npos, the loop is skipped and rows stays empty.
        std::size_t pos = r.out.find('\n');  // after the heading
        while (pos != std::string::npos && pos + 1 < r.out.size()) {
            const std::size_t end = r.out.find('\n', pos + 1);
            const std::string line = r.out.substr(pos + 1, end - pos - 1);
            // Last and first name are the first two columns.
            const std::size_t gap = line.find("  ");
            // Two spaces end a column. An entry without a last name starts with blanks, so gap is
            // 0 and the row reads " Zed", with the joining space in front.
            std::string rest = line.substr(gap);
            rest = rest.substr(rest.find_first_not_of(' '));
            rows.push_back(line.substr(0, gap) + " " + rest.substr(0, rest.find(' ')));
            pos = end;
        }
        // Compares the order of the rows as well as their names.
        EXPECT_EQ(rows, c.last_first) << c.args[1];
        EXPECT_EQ(r.status, c.last_first.empty() ? 1 : 0) << c.args[1];
    }
}

TEST_F(Find, TheTableIsAlignedInUtf8WithMarkedEntriesSaid) {
    // Novák is found by the plain a in Éva, as á is another letter. Columns are padded by
    // characters, not bytes: "Novák" takes six bytes in UTF-8 but gets the same six blanks as
    // "Baker".
    const shell_result r = run_shell({"--find", "a"});
    EXPECT_EQ(r.out,
              "Last name  First name  Extension  Dept.\n"
              "Adams      Carol       200        sales  marked for deletion\n"
              "Baker      Adam        4110       ENG\n"
              "Baker      Carol       4102       SALES\n"
              "Novák      Éva         4104       ENG\n");
}

// The names of the rows of a found table, "Last First" each.
std::vector<std::string> names_in(const std::string& table) {
    std::vector<std::string> names;
    std::size_t pos = table.find('\n');  // after the heading
    while (pos != std::string::npos && pos + 1 < table.size()) {
        const std::size_t end = table.find('\n', pos + 1);
        const std::string line = table.substr(pos + 1, end - pos - 1);
        // Looks for two spaces, so that a last name with one space in it stays whole: "de Vries"
        // followed by Jo gives "de Vries Jo". A row without two spaces would make substr throw.
        const std::size_t gap = line.find("  ");
        std::string rest = line.substr(gap);
        rest = rest.substr(rest.find_first_not_of(' '));
        names.push_back(line.substr(0, gap) + " " + rest.substr(0, rest.find(' ')));
        pos = end;
    }
    return names;
}

TEST(FindNormalised, SignsThatAreLettersFindTheLetters) {
    temp_work_dir dir;
    // \x8F is Å and \xEA is Ω in code page 437. The literal is split after \x8F because b and e
    // are hex digits and would be read as part of the escape.
    write_file_bytes("emplist.dat", bytes_of({entry("\x8F"
                                                    "berg",
                                                    "Asa", "5501", "HR"),
                                              entry("Berg", "Ohm\xEA", "5502", "HR")}));
    // U+212B ANGSTROM SIGN is Å, U+2126 OHM SIGN is Ω, U+212A KELVIN SIGN K.
    for (const char* word : {"\u212Bberg", "\u212B", "A\u030Aberg", "a\u030A"}) {
        const shell_result r = run_shell({"--find", word});
        EXPECT_EQ(names_in(r.out), std::vector<std::string>{"\xC3\x85"
                                                            "berg Asa"})
            << word;
    }
    EXPECT_EQ(names_in(run_shell({"--find", "\u2126"}).out), std::vector<std::string>{"Berg Ohm\xCE\xA9"});
    // The escape takes exactly four digits, so the word is the sign and then b. Were the sign
    // dropped, the b left over would find both entries.
    EXPECT_EQ(names_in(run_shell({"--find", "\u212Ab"}).out), std::vector<std::string>{});
}

TEST(FindSorted, AsPeopleReadAccentedLettersWithTheirBaseLetters) {
    temp_work_dir dir;
    // In file order: the table sorts them by the letters without their
    // accents and case, then by the accents, then by the bytes.
    write_file_bytes("emplist.dat", bytes_of({
                                        entry("Zander", "Ann", "", "HR"),
                                        entry("\x90"
                                              "mile",
                                              "Ann", "", "HR"),  // Émile
                                        entry("Emil", "Bo", "", "HR"),
                                        entry("de Vries", "Jo", "", "HR"),
                                        entry("Durand", "Al", "", "HR"),
                                        entry("\x8F"
                                              "ngstr\x94m",
                                              "Per", "", "HR"),  // Ångström
                                        entry("Angstrom", "Per", "", "HR"),
                                        entry("M\x81ller", "Zoe", "", "HR"),  // Müller
                                        entry("Muller", "Ann", "", "HR"),
                                        entry("Muller", "Zoe", "", "HR"),
                                        entry("Mueller", "Ann", "", "HR"),
                                        entry("M\x81ller", "Ann", "", "HR"),
                                        entry("\x82mile", "Ann", "", "HR"),  // émile
                                        entry("Emile", "Ann", "", "HR"),
                                    }));
    // The department of all fourteen entries, so every row is shown and just the order is in
    // question.
    const shell_result r = run_shell({"--find", "hr"});
    // The whole last name, accents included, is compared before the first name: Müller Ann comes
    // after Muller Zoe. ü sorts as u, not as ue, so Mueller precedes both. Between émile and Émile
    // the bytes decide, 0x82 before 0x90. de Vries stands before Durand because case is ignored;
    // by bytes a small d would come after Zander.
    EXPECT_EQ(names_in(r.out),
              (std::vector<std::string>{"Angstrom Per", "Ångström Per", "de Vries Jo", "Durand Al", "Emil Bo",
                                        "Emile Ann", "émile Ann", "Émile Ann", "Mueller Ann", "Muller Ann",
                                        "Muller Zoe", "Müller Ann", "Müller Zoe", "Zander Ann"}))
        << r.out << r.err;
}

}  // namespace

namespace {

TEST(ExchangeFindFields, WordsMatchToTheLastCharacterOfEachFieldAndNeverAcrossTwo) {
    temp_work_dir dir;
    // The longest texts that still leave room for a NUL: 15 letters in the names' 16 bytes, 9
    // digits in 10, 5 letters in 6.
    employee_record full = entry("Featherstonehau", "Maximilianopqrs", "123456789", "ABCDE");
    // Bytes behind each text that are no NUL must not be searched.
    employee_record stale = entry("Lee", "Al", "12", "QA");
    // Written one byte past the NUL, which must stay: "Lee" ends at index 3, so the z's start at
    // 4. Overwriting the NUL would make them part of the name.
    std::memcpy(stale.last_name + 4, "zzz", 3);
    std::memcpy(stale.phone_ext + 3, "999", 3);
    std::memcpy(stale.dept_code + 3, "yy", 2);
    write_file_bytes("emplist.dat", bytes_of({full, stale}));
    // "haumax", "89ab" and "maximilianopqrs12" join the end of one field to the start of another.
    // "lee" and "qa" show that the second record is searched at all, without which the misses of
    // "zzz", "999" and "yy" would prove nothing.
    const struct {
        const char* word;
        int status;
    } cases[] = {
        {"HAU", 0},       {"featherstonehau", 0},
        {"pqrs", 0},      {"789", 0},
        {"123456789", 0}, {"cde", 0},
        {"abcde", 0},     {"haumax", 1},
        {"89ab", 1},      {"srs", 1},
        {"zzz", 1},       {"999", 1},
        {"yy", 1},        {"qa", 0},
        {"lee", 0},       {"maximilianopqrs12", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(run_shell({"--find", c.word}).status, c.status) << c.word;
}

TEST(FindDamagedRecords, AFieldWithoutANulIsSearchedToItsWidthAndNoFurther) {
    temp_work_dir dir;
    // Every field filled to its last byte, as a damaged file may hold it.
    employee_record full = entry("", "", "", "");
    // The count is the full width of the field, so the literal's own NUL is not copied and nothing
    // ends the text.
    std::memcpy(full.last_name, "Featherstonehaug", 16);
    std::memcpy(full.first_name, "Maximilianopqrst", 16);
    std::memcpy(full.phone_ext, "1234567890", 10);
    // Employee number and ssn are not searched. They are filled so that a search running past the
    // extension or the department would meet text: "90e9" and "fx" would then be found.
    std::memcpy(full.employee_number, "E9", 2);
    std::memcpy(full.dept_code, "ABCDEF", 6);
    std::memcpy(full.ssn, "XY", 2);
    write_file_bytes("emplist.dat", bytes_of({full}));
    // "haug", "rst", "7890" and "def" end on the last byte of their fields, so a search that
    // stopped one byte early would miss them.
    const struct {
        const char* word;
        int status;
    } cases[] = {
        {"haug", 0}, {"haugmax", 1}, {"gm", 1},  {"rst", 0}, {"st1", 1}, {"tmax", 1}, {"7890", 0},  {"90e9", 1},
        {"0a", 1},   {"0abc", 1},    {"def", 0}, {"fx", 1},  {"e9", 1},  {"xy", 1},   {"ehaug", 0}, {"abcdef", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(run_shell({"--find", c.word}).status, c.status) << c.word;
}

}  // namespace
