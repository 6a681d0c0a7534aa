// Which entries the printer takes, in which order, with which group marks,
// and how it prepares names and extensions: through the functions and the
// report they lead to (the 1-column disk file shows each entry as stored).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "printer/layout.h"
#include "printer/scrivo.h"
#include "printer/scrivo_state.h"
#include "printer/selection.h"
#include "printer/sorting.h"
#include "tests/support/printer_bytes.h"

namespace {

using namespace printer_bytes;

const printer_settings disk_one_column = changed(disk_base, {.columns_per_page = 1, .pad_char = '.'});

std::string disk_report(const std::vector<employee_record>& records, const std::string& selection) {
    return render_report(disk_one_column, records, selection, "01/01/01");
}

employee_record marked(employee_record r) {
    r.delete_mark = '*';
    return r;
}

// --- Selection -----------------------------------------------------------------

const std::vector<employee_record> selection_file = {
    employee("Anders", "Eva", "101", "SALES"), employee("Baker", "Tom", "7", "all"),
    employee("Carter", "Ann", "22", "ALL"),    employee("Dunn", "Lee", "33", ""),
    employee("", "Nolast", "44", "SALES"),     employee("Evans", "Rob", "55", "SALE"),
    employee("Fox", "Kim", "66", "sales"),     marked(employee("Gray", "Ed", "77", "SALES")),
};

struct selection_case {
    const char* name;
    const char* argument;
    std::string expected;
};

// Cases show by their names in test output.
void PrintTo(const selection_case& c, std::ostream* os) { *os << c.name; }

const selection_case selection_cases[] = {
    {"AllSelectsEveryEntryWithALastName", "ALL",
     disk_line("Anders", "Eva", "101") + disk_line("Baker", "Tom", "7") + disk_line("Carter", "Ann", "22") +
         disk_line("Dunn", "Lee", "33") + disk_line("Evans", "Rob", "55") + disk_line("Fox", "Kim", "66") +
         disk_line("Gray", "Ed", "77")},
    // The marked record is printed like the others.
    {"DepartmentCode", "SALES", disk_line("Anders", "Eva", "101") + disk_line("Gray", "Ed", "77")},
    {"LowerCaseAllIsADepartmentCode", "all", disk_line("Baker", "Tom", "7")},
    {"CodesAreCaseSensitive", "sales", disk_line("Fox", "Kim", "66")},
    {"NoPrefixMatch", "SALE", disk_line("Evans", "Rob", "55")},
    {"EmptyCodeMatchesEmptyCodes", "", disk_line("Dunn", "Lee", "33")},
    {"UnknownCode", "NONE", ""},
};

class Selection : public ::testing::TestWithParam<selection_case> {};

TEST_P(Selection, TakesExactlyTheChosenEntries) {
    EXPECT_TRUE(same_bytes(disk_report(selection_file, GetParam().argument), GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Arguments, Selection, ::testing::ValuesIn(selection_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Selection, RecordsWithAnEmptyLastNameAreNeverTaken) {
    employee_record no_last = employee("", "Only", "1", "OPS", '*');
    EXPECT_FALSE(record_selected(no_last, "ALL"));
    EXPECT_FALSE(record_selected(no_last, "OPS"));
    EXPECT_TRUE(record_selected(employee("A", "", "", "OPS"), "OPS"));
    EXPECT_TRUE(record_selected(marked(employee("A", "", "", "OPS")), "ALL"));
}

// The manager passes its code page 437 bytes, a shell UTF-8; both name the
// same department.
TEST(SelectionFromArgument, TakesUtf8LettersAndKeepsCodePageBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"SALES", "SALES"},
        {"S\xC3\x84LES",
         "S\x8E"
         "LES"},                             // Ä typed in a UTF-8 shell
        {"\xC3\xA9t\xC3\xA9", "\x82t\x82"},  // été
        {"E\xCC\x81T", "\x90T"},             // E and a combining acute: É
        {"S\x8E"
         "LES",
         "S\x8E"
         "LES"},                           // the manager's bytes, not UTF-8
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},  // € is no letter of the code page
        {"", ""},
    };
    for (const auto& [argument, selection] : cases) EXPECT_EQ(selection_from_argument(argument), selection) << argument;
}

TEST(CollectEntry, CopiesTheDirectoryFieldsOfTheRecord) {
    scrivo.reset();
    employee_record r = employee("Baker", "Tom", "7", "SALES", '*');
    r.group_mark = ' ';
    std::memset(r.employee_number, 'N', sizeof r.employee_number);
    collect_entry(r, 0);
    ASSERT_EQ(scrivo.entry_table.size(), 1u);
    const print_entry& e = scrivo.entry_table[0];
    EXPECT_STREQ(e.last_name, "Baker");
    EXPECT_STREQ(e.first_name, "Tom");
    EXPECT_STREQ(e.phone_ext, "7");
    EXPECT_STREQ(e.dept_code, "SALES");
    EXPECT_EQ(e.highlight_flag, '*');
    EXPECT_EQ(e.group_mark, ' ');
    scrivo.reset();
}

// Every text field of the slot: the record's text up to its NUL, cut to the
// field's width − 1 when it has none, and only NUL bytes behind it, whatever
// the record holds there; for names of every length and bytes of every kind.
TEST(CollectEntry, CopiesEachTextToItsNulAndClearsTheRest) {
    const std::string texts[] = {"",
                                 "A",
                                 "Abcd",
                                 "Abcde",
                                 "Abcdefg",
                                 "Abcdefgh",
                                 "Abcdefghi",
                                 "Abcdefghijklmno",
                                 "Abcdefghijklmnop",
                                 "\x01\x7f\x80\x81\xfe\xff",
                                 "\xff\xff\xff\xff\xff\xff\xff\xff\xff"};
    for (const std::string& text : texts) {
        employee_record r;
        std::memset(&r, 0xFF, sizeof r);  // behind every NUL: 0xFF bytes
        std::memcpy(r.last_name, text.c_str(), std::min(text.size() + 1, sizeof r.last_name));
        std::memcpy(r.first_name, text.c_str(), std::min(text.size() + 1, sizeof r.first_name));
        std::memcpy(r.phone_ext, text.c_str(), std::min(text.size() + 1, sizeof r.phone_ext));
        std::memcpy(r.dept_code, text.c_str(), std::min(text.size() + 1, sizeof r.dept_code));
        scrivo.reset();
        collect_entry(r, 0);
        const print_entry& e = scrivo.entry_table[0];
        const auto expect_field = [&text](const char* field, std::size_t width, const char* name) {
            const std::size_t n = std::min(text.size(), width - 1);
            std::string expected = text.substr(0, n) + std::string(width - n, '\0');
            EXPECT_TRUE(same_bytes(std::string(field, width), expected)) << name << " from \"" << text << "\"";
        };
        expect_field(e.last_name, sizeof e.last_name, "last_name");
        expect_field(e.first_name, sizeof e.first_name, "first_name");
        expect_field(e.phone_ext, sizeof e.phone_ext, "phone_ext");
        expect_field(e.dept_code, sizeof e.dept_code, "dept_code");
    }
    scrivo.reset();
}

// --- Sort and group marks --------------------------------------------------------

TEST(Sort, ComparesLastNamesAsUnsignedBytes) {
    // Upper case, then lower case, then '~' (0x7E), then bytes above 127; a
    // prefix comes first.
    const std::vector<employee_record> records = {
        employee("Zeta", "", "1"),  employee("\xC4hlen", "", "2"), employee("alpha", "", "3"),
        employee("Alpha", "", "4"), employee("Al", "", "5"),       employee("~x", "", "6"),
        employee("Alp", "", "7"),   employee("Beta", "", "8"),
    };
    const std::string expected = disk_line("Al", "", "5") + disk_line("Alp", "", "7") + disk_line("Alpha", "", "4") +
                                 disk_line("Beta", "", "8") + disk_line("Zeta", "", "1") + disk_line("alpha", "", "3") +
                                 disk_line("~x", "", "6") + disk_line("\xC4hlen", "", "2");
    EXPECT_TRUE(same_bytes(disk_report(records, "ALL"), expected));
}

TEST(Sort, EqualLastNamesKeepTheirFileOrderAndFirstNamesPlayNoPart) {
    const std::vector<employee_record> records = {
        employee("Smith", "Zoe", "1"),
        employee("Adams", "", "9"),
        employee("Smith", "Al", "2"),
        employee("Smith", "Mia", "3"),
    };
    const std::string expected = disk_line("Adams", "", "9") + disk_line("Smith", "Zoe", "1") +
                                 disk_line("Smith", "Al", "2") + disk_line("Smith", "Mia", "3");
    EXPECT_TRUE(same_bytes(disk_report(records, "ALL"), expected));
}

// The sort against a plain stable comparison sort of the same names
// (std::string compares its bytes as unsigned values, a prefix first): the
// first name holds each record's place in the file, so equal names show
// whether they kept their file order.
struct random_names_case {
    const char* name;
    int count;
    const char* alphabet;  // the bytes the names are made of
    int longest;
};

void PrintTo(const random_names_case& c, std::ostream* os) { *os << c.name; }

class SortAgainstComparison : public ::testing::TestWithParam<random_names_case> {};

TEST_P(SortAgainstComparison, GivesTheSameOrder) {
    const random_names_case& c = GetParam();
    std::mt19937 random(static_cast<unsigned>(c.count));
    const std::string alphabet = c.alphabet;
    std::vector<std::pair<std::string, int>> names;
    scrivo.reset();
    for (int i = 0; i < c.count; ++i) {
        std::string last;
        const int length = 1 + static_cast<int>(random() % static_cast<unsigned>(c.longest));
        for (int k = 0; k < length; ++k) last += alphabet[random() % alphabet.size()];
        names.emplace_back(last, i);
        take_record(employee(last, std::to_string(i), ""), "ALL");
    }
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    sort_entries();
    ASSERT_EQ(scrivo.entry_count, c.count);
    for (int i = 0; i < c.count; ++i) {
        const print_entry& e = slot_entry(i);
        ASSERT_EQ(std::string(e.last_name), names[static_cast<std::size_t>(i)].first) << "slot " << i;
        ASSERT_EQ(std::string(e.first_name), std::to_string(names[static_cast<std::size_t>(i)].second)) << "slot " << i;
    }
    scrivo.reset();
}

const random_names_case random_names_cases[] = {
    // Few bytes and short names: many equal names and many prefixes.
    {"ShortNamesManyEqual", 3000, "Aa\x7f\x80\xff", 4},
    {"HighBytesFullLength", 5000, "\x01Zz~\x80\x81\xc4\xfe\xff", 15},
    {"OneNameOnly", 200, "Q", 1},  // every position alike: no pass at all
    {"TwoEntries", 2, "AB", 3},
    {"CommonPrefix", 1000, "S", 15},  // names that are prefixes of each other
    // A table and a sort array each larger than a huge page.
    {"LargerThanAHugePage", 50000, "ABCDabcd\x80", 8},
};

INSTANTIATE_TEST_SUITE_P(RandomNames, SortAgainstComparison, ::testing::ValuesIn(random_names_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GroupMarks, MarkTheFirstEntryOfEachInitialByteCaseSensitively) {
    // Lower-case initials sort after the upper-case ones and form groups of
    // their own. A group mark stored in a record stays (Zoe); others keep
    // their stored byte (0 or a blank).
    employee_record zoe = employee("Zoe", "", "3");
    zoe.group_mark = '*';
    employee_record imported = employee("anders", "", "5");
    imported.group_mark = ' ';
    const std::vector<employee_record> records = {employee("adams", "", "4"), zoe,
                                                  employee("Baker", "", "1"), imported,
                                                  employee("Zed", "", "2"),   employee("Bell", "", "6")};
    scrivo.reset();
    scrivo.settings = changed(disk_base, {.rows_per_page = 3});
    for (const auto& r : records) take_record(r, "ALL");
    sort_entries();
    prepare_entries();
    ASSERT_EQ(scrivo.entry_count, 6);
    const char* order[] = {"Baker", "Bell", "Zed", "Zoe", "adams", "anders"};
    const char marks[] = {'*', '\0', '*', '*', '*', ' '};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(slot_entry(i).last_name, order[i]);
        EXPECT_EQ(slot_entry(i).group_mark, marks[i]) << order[i];
    }
    scrivo.reset();

    // The 2-column disk file shows the group letters in the gutters.
    const std::string report = render_report(changed(disk_base, {.rows_per_page = 3}), records, "ALL", "");
    std::string e;
    e += "B" + slot(' ', filled("Baker", ' '), "1") + "  " + "Z" + slot(' ', filled("Zoe", ' '), "3") + "\r\n";
    e += " " + slot(' ', filled("Bell", ' '), "6") + "  " + "a" + slot(' ', filled("adams", ' '), "4") + "\r\n";
    e += "Z" + slot(' ', filled("Zed", ' '), "2") + "  " + " " + slot(' ', filled("anders", ' '), "5") + "\r\n";
    e += disk_page_end;
    e += " " + empty_slot() + "  " + " " + empty_slot() + "\r\n";
    EXPECT_TRUE(same_bytes(report, e));
}

// --- Extensions and names ---------------------------------------------------------

struct extension_case {
    const char* ext;
    char pad;
    const char* expected;
};

const extension_case extension_cases[] = {
    {"123", '.', "......123"}, {"42", '.', ".......42"},        {"", '.', ""},
    {"44.", '.', ""},          {"123456789", '.', "123456789"}, {"12345678", '.', ".12345678"},
    {"12345678.", '.', ""},    {".5", '.', "........5"},        {"1", '-', "--------1"},
    {"4-2", '-', "------4-2"}, {"42", ' ', "       42"},        {"", ' ', ""},
    {"42 ", ' ', ""},          {"x", '\0', "        x"},  // a NUL pad fills with blanks
};

TEST(PadExtension, RightJustifiesInNineWithThePadCharacter) {
    for (const auto& c : extension_cases) {
        scrivo.reset();
        scrivo.settings.pad_char = c.pad;
        print_entry e{};
        std::strcpy(e.phone_ext, c.ext);
        pad_extension(e);
        EXPECT_STREQ(e.phone_ext, c.expected) << "'" << c.ext << "' pad '" << c.pad << "'";
    }
    scrivo.reset();
}

TEST(PadExtension, AppliesOnlyToTheTwoAndThreeColumnPrinterLayouts) {
    const std::vector<employee_record> records = {employee("Adams", "", "42")};
    // 2 columns on a Generic printer: seven dots and 42.
    const std::string two = render_report(changed(generic_base, {.pad_char = '.'}), records, "ALL", "01/01/01");
    EXPECT_NE(two.find(filled("Adams", '.') + ".......42"), std::string::npos);
    const std::string three =
        render_report(changed(generic_base, {.columns_per_page = 3, .pad_char = '.'}), records, "ALL", "01/01/01");
    EXPECT_NE(three.find(filled("Adams", '.') + ".......42"), std::string::npos);
    // 1 column on a printer, and every disk layout: 42 among blanks.
    const std::string one =
        render_report(changed(generic_base, {.columns_per_page = 1, .pad_char = '.'}), records, "ALL", "01/01/01");
    EXPECT_NE(one.find(filled("Adams", '.') + "       42"), std::string::npos);
    for (int columns : {2, 3}) {
        const std::string disk =
            render_report(changed(disk_base, {.columns_per_page = columns, .pad_char = '.'}), records, "ALL", "");
        EXPECT_NE(disk.find(filled("Adams", '.') + "       42"), std::string::npos) << columns;
    }
}

struct name_case {
    const char* last;
    const char* first;
    char pad;
    std::string expected;
};

const name_case name_cases[] = {
    {"Anders", "Eva", '.', "Anders, Eva" + std::string(16, '.')},
    {"Adams", "", '.', "Adams" + std::string(22, '.')},
    {"Ann", "B", ' ', "Ann, B" + std::string(21, ' ')},
    {",Odd", "X", '.', ""},  // begins with a comma
    {".Dot", "Y", '.', ""},  // begins with the pad character
    {"", "", '.', ""},       // an empty slot
    {"", "", ' ', ""},
    {"Abcdefghijklmno", "Pqrstuvwxy", '.', "Abcdefghijklmno, Pqrstuvwxy"},    // exactly 27
    {"Castellanos-Ri", "Maximilianus", '.', "Castellanos-Ri, Maximilianus"},  // 28: unchanged
    {"Ab", "Cd", '\0', "Ab, Cd" + std::string(21, ' ')},                      // a NUL pad: blanks
};

TEST(JoinName, LastCommaFirstFilledToTwentySeven) {
    for (const auto& c : name_cases) {
        scrivo.reset();
        scrivo.settings.pad_char = c.pad;
        print_entry e{};
        std::strcpy(e.last_name, c.last);
        std::strcpy(e.first_name, c.first);
        EXPECT_EQ(join_name(e), c.expected) << c.last << "/" << c.first;
    }
    scrivo.reset();
}

// --- Damaged records and large files -------------------------------------------------

TEST(DamagedRecords, AFieldWithNoNulIsReadNoFurtherThanItsWidth) {
    employee_record r;
    std::memset(&r, 0xFF, sizeof r);
    // Every text field is cut to fit its print slot with its NUL.
    const std::string last(15, '\xFF'), first(15, '\xFF'), ext(9, '\xFF');
    EXPECT_TRUE(same_bytes(disk_report({r}, "ALL"), last + first + ext + "\r\n"));
    // The department code is the whole six bytes of its field.
    EXPECT_TRUE(same_bytes(disk_report({r}, std::string(6, '\xFF')), last + first + ext + "\r\n"));
    EXPECT_TRUE(same_bytes(disk_report({r}, std::string(5, '\xFF')), ""));

    // 2 columns on disk: the group letter, the highlight byte, a 32-byte name
    // text and the extension; then the row of empty slots that ends the
    // report.
    const std::string two = render_report(changed(disk_base, {.pad_char = '.'}), {r}, "ALL", "");
    EXPECT_TRUE(same_bytes(two,
                           "\xFF"
                           " \xFF" +
                               last + ", " + first + ext + "  " + " " + empty_slot() + "\r\n" + " " + empty_slot() +
                               "  " + " " + empty_slot() + "\r\n"));
}

TEST(DamagedRecords, AnyBytesInEveryLayoutGiveAReportThatEnds) {
    std::mt19937 random(20260101);
    std::vector<employee_record> records(300);
    for (auto& r : records) {
        auto* bytes = reinterpret_cast<unsigned char*>(&r);
        for (std::size_t i = 0; i < sizeof r; ++i) bytes[i] = static_cast<unsigned char>(random());
        if (random() % 3 == 0) r.last_name[0] = 'A';  // some start alike
    }
    for (int disk : {0, 1})
        for (int columns : {1, 2, 3})
            for (int rows : {-3, 0, 1, 7}) {
                const auto s = changed(epson_base, {.printer_hp = 1 - disk,
                                                    .printer_epson = disk,
                                                    .printer_disk = disk,
                                                    .columns_per_page = columns,
                                                    .rows_per_page = rows,
                                                    .left_margin = 2,
                                                    .pad_char = '\x01'});
                const std::string report = render_report(s, records, "ALL", "01/01/01");
                ASSERT_FALSE(report.empty());
                if (!disk) {
                    EXPECT_EQ(report.back(), '\x0c');
                }
            }
}

TEST(LargeFiles, MoreThanNineHundredEntriesAreAllPrinted) {
    const int count = 1500;
    const std::vector<employee_record> records = numbered_entries(count, 'E', 5, "F");
    std::string expected;
    for (int i = 0; i < count; ++i) expected += disk_line(numbered_name('E', 5, i), "F", std::to_string(i));
    EXPECT_TRUE(same_bytes(disk_report(records, "ALL"), expected));

    // In 3 columns on a printer, 50 rows a page: ten full pages, the last
    // followed by a page of one blank row; every entry appears once.
    const std::string printed =
        render_report(changed(generic_base, {.columns_per_page = 3}), records, "ALL", "01/01/01");
    for (int i = 0; i < count; i += 149) {
        char last[16];
        std::snprintf(last, sizeof last, "E%05d", i);
        const std::string text = slot(' ', filled(last + std::string(", F"), ' '), std::to_string(i));
        const auto at = printed.find(text);
        ASSERT_NE(at, std::string::npos) << last;
        EXPECT_EQ(printed.find(text, at + 1), std::string::npos) << last;
    }
    std::size_t form_feeds = 0;
    for (char c : printed) form_feeds += c == '\x0c';
    EXPECT_EQ(form_feeds, 11u);  // after each of the ten full pages, and the last
}

}  // namespace
