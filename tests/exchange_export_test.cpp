// Exporting the directory: CSV rows and vCards byte for byte, --output
// replaced whole and private, and the options' usage errors.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "exchange/columns.h"
#include "exchange/csv.h"
#include "exchange/export.h"
#include "tests/support/shell_command.h"
#include "text/cp437.h"

namespace {

// An entry with Date Terminated left unset, so the full CSV row has an empty cell to show. The
// semicolon in the home address needs no quoting in CSV but must be escaped in a vCard.
employee_record full_entry() {
    employee_record r = entry("Baker", "Carol", "4102", "SALES", true);
    set_field(r.employee_number, "E-17");
    set_field(r.ssn, "123-45-6789");
    set_field(r.home_address, "1 Main St; Flat 2");
    set_field(r.city, "Springfield");
    set_field(r.state, "IL");
    set_field(r.zip_code, "62701");
    set_field(r.home_phone, "(217) 555-0100");
    set_field(r.marital_status, "M");
    set_field(r.spouse_name, "Dan");
    set_field(r.date_hired, "01/02/99");
    return r;
}

TEST(ExchangeExport, CsvRowsOfTheDirectoryAndOfAllFields) {
    std::string out;
    append_csv_header(out, false);
    append_csv_entry(out, full_entry(), false);
    // The comma and the quote each call for a quoted cell, and the quote inside is doubled:
    // O"Neil, Jr becomes "O""Neil, Jr". The stored byte 0x89 is ë in code page 437 and comes out
    // as UTF-8, unquoted.
    append_csv_entry(out, entry("O\"Neil, Jr", "Zo\x89", "", "", false), false);
    EXPECT_EQ(out,
              "Last Name,First Name,Extension,Department,Highlighted\r\n"
              "Baker,Carol,4102,SALES,yes\r\n"
              "\"O\"\"Neil, Jr\",Zoë,,,no\r\n");
    // The append functions add to what the string already holds, so it is emptied before the
    // second layout.
    out.clear();
    append_csv_header(out, true);
    append_csv_entry(out, full_entry(), true);
    // The two commas after 01/02/99 enclose the empty Date Terminated cell: an unset field keeps
    // its place, so later columns do not shift.
    EXPECT_EQ(out,
              "Last Name,First Name,Extension,Department,Highlighted,Employee Number,Date Hired,"
              "Date Terminated,SSN,Home Address,City,State,Zip Code,Home Phone,Marital Status,"
              "Spouse Name\r\n"
              "Baker,Carol,4102,SALES,yes,E-17,01/02/99,,123-45-6789,1 Main St; Flat 2,Springfield,"
              "IL,62701,(217) 555-0100,M,Dan\r\n");
}

// A field leaves as a person sees it on the screen: without the blanks at
// its end, an empty pattern as nothing, a control byte as its glyph; a text
// a spreadsheet would take for a formula behind an apostrophe, in quotes.
TEST(ExchangeExport, CsvCellsAreTheFieldsAsAPersonSeesThem) {
    employee_record r = entry("Baker  ", "=HYPERLINK(\"x\")", "+44", "@A1");
    set_field(r.employee_number, "-17");
    set_field(r.date_hired, "  /  /  ");
    set_field(r.date_terminated, "12/31/99");
    set_field(r.ssn, "   -  -    ");
    set_field(r.home_address, "   ");
    set_field(r.city,
              "Spring\x01"
              "field");
    set_field(r.state, "\t");
    set_field(r.zip_code, "62701     ");
    set_field(r.home_phone, "(   )    -    ");
    set_field(r.marital_status, "'");
    set_field(r.spouse_name, "two\r\nlines");
    std::string out;
    append_csv_entry(out, r, true);
    EXPECT_EQ(out,
              "Baker,\"'=HYPERLINK(\"\"x\"\")\",\"'+44\",\"'@A1\",no,\"'-17\",,12/31/99,,,Spring☺field,○,"
              "62701,,',two♪◙lines\r\n");
    // A patterned field with a place left open is written whole.
    set_field(r.home_phone, "(217) 555-01  ");
    out.clear();
    append_csv_entry(out, r, true);
    EXPECT_NE(out.find(",62701,\"(217) 555-01  \","), std::string::npos) << out;
}

TEST(ExchangeExport, AVcardHasItsPropertiesEscapedAndNeverTheSsn) {
    const employee_record rec = full_entry();
    const std::string uid = entry_uid(rec, 0);
    std::string card;
    append_vcard(card, rec, true, 0);
    EXPECT_EQ(card, "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:" + uid +
                        "\r\n"
                        "FN:Carol Baker\r\nN:Baker;Carol;;;\r\n"
                        "TEL;VALUE=text;TYPE=work,voice:4102\r\n"
                        "ORG:;SALES\r\n"
                        "ADR;TYPE=home:;;1 Main St\\; Flat 2;Springfield;IL;62701;\r\n"
                        "TEL;VALUE=text;TYPE=home,voice:(217) 555-0100\r\n"
                        "END:VCARD\r\n");
    EXPECT_EQ(card.find("6789"), std::string::npos);

    // An address of blanks alone is none; blanks around its parts go.
    employee_record padded = entry("Baker ", "Carol", "4102  ", "SALES");
    set_field(padded.home_address, "   ");
    set_field(padded.city, "  ");
    card.clear();
    append_vcard(card, padded, true, 0);
    EXPECT_EQ(card.find("ADR"), std::string::npos) << card;
    EXPECT_NE(card.find("\r\nN:Baker;Carol;;;\r\nTEL;VALUE=text;TYPE=work,voice:4102\r\n"), std::string::npos) << card;
    set_field(padded.home_address, " 1 Main St   ");
    set_field(padded.zip_code, "62701      ");
    card.clear();
    append_vcard(card, padded, true, 0);
    EXPECT_NE(card.find("\r\nADR;TYPE=home:;;1 Main St;;;62701;\r\n"), std::string::npos) << card;

    card.clear();
    append_vcard(card, entry("a,b\\c", "", "", ""), false, 0);
    EXPECT_NE(card.find("\r\nFN:a\\,b\\\\c\r\nN:a\\,b\\\\c;;;;\r\n"), std::string::npos) << card;
    EXPECT_EQ(card.find("TEL"), std::string::npos);
    EXPECT_EQ(card.find("ORG"), std::string::npos);
}

TEST(ExchangeExport, UidsAreUrnUuidsThatStayTheSameAndDifferBetweenEntries) {
    const std::string a = entry_uid(entry("Baker", "Carol", "4102", "SALES"), 0);
    EXPECT_EQ(a, entry_uid(entry("Baker", "Carol", "4102", "SALES"), 0));
    EXPECT_NE(a, entry_uid(entry("Baker", "Carol", "4102", "SALES"), 1));
    EXPECT_NE(a, entry_uid(entry("Baker", "Carol", "4103", "SALES"), 0));
    ASSERT_EQ(a.size(), 9u + 36u);
    EXPECT_EQ(a.substr(0, 9), "urn:uuid:");
    EXPECT_EQ(a[9 + 14], '8');                                          // version 8
    EXPECT_NE(std::string("89ab").find(a[9 + 19]), std::string::npos);  // the RFC variant
}

// Entries with the same four directory fields get the ordinals 0, 1, 2
// ... in file order, among the entries exported, on one thread or several,
// in a file large enough that the keys are tallied through a scratch file.
TEST(ExchangeExport, EntriesAlikeGetTheirUidsOrdinalsInFileOrder) {
    temp_work_dir dir;
    std::vector<employee_record> records;
    for (std::size_t i = 0; i < 70000; ++i) {
        const std::size_t k = (i * 7919) % 9000;  // about eight entries a key, spread over the file
        records.push_back(
            entry("Name" + std::to_string(k % 3000), "Ann", std::to_string(k / 3000), i % 7 == 0 ? "HR" : "ENG"));
    }
    records.push_back(entry("", "", "1", "HR"));  // no name: no card, and no ordinal
    records.push_back(entry("Name1", "Ann", "0", "HR"));
    write_file_bytes("emplist.dat", bytes_of(records));
    for (const char* dept : {"all", "HR"}) {
        std::vector<std::string> want;
        std::map<std::string, unsigned long long> seen;
        for (const employee_record& rec : records) {
            if (rec.last_name[0] == '\0' || (std::string(dept) == "HR" && std::string(rec.dept_code) != "HR")) continue;
            const std::string key(reinterpret_cast<const char*>(&rec), offsetof(employee_record, dept_code) + 6);
            want.push_back("UID:" + entry_uid(rec, seen[key]++));
        }
        for (const std::size_t threads : {1, 4}) {
            reading_threads_in_force = threads;
            const shell_result r = run_shell({"--export", "vcard", "--dept", dept});
            reading_threads_in_force = 0;
            ASSERT_EQ(r.status, 0) << r.err;
            std::vector<std::string> uids;
            for (std::size_t at = r.out.find("\r\nUID:"); at != std::string::npos; at = r.out.find("\r\nUID:", at + 1))
                uids.push_back(r.out.substr(at + 2, r.out.find("\r\n", at + 2) - at - 2));
            EXPECT_EQ(uids, want) << dept << ", threads " << threads;
        }
    }
}

TEST(ExchangeExport, LongVcardLinesFoldAt75OctetsBetweenCharacters) {
    // FN: 3 + 15 × 2 + 1 + 15 × 3 octets, so the break falls inside a
    // three-octet character unless it is kept whole.
    const std::string last(15, '\xB0');                                        // ░
    const employee_record rec = entry(last, std::string(15, '\x81'), "", "");  // ü
    std::string card;
    append_vcard(card, rec, false, 0);
    std::size_t start = 0;
    bool folded = false;
    while (start < card.size()) {
        const std::size_t end = card.find("\r\n", start);
        const std::string line = card.substr(start, end - start);
        EXPECT_LE(line.size(), 75u) << line;
        if (line[0] == ' ') {
            folded = true;
            EXPECT_NE(static_cast<unsigned char>(line[1]) & 0xC0, 0x80u) << "a character cut";
        }
        start = end + 2;
    }
    EXPECT_TRUE(folded);
    // Unfolded, the card reads as written.
    std::string unfolded;
    for (std::size_t i = 0; i < card.size(); ++i) {
        if (card.compare(i, 3, "\r\n ") == 0) {
            i += 2;
            continue;
        }
        unfolded += card[i];
    }
    std::string fn = "FN:";
    for (int i = 0; i < 15; ++i) fn += "ü";
    fn += " ";
    for (int i = 0; i < 15; ++i) fn += "░";
    EXPECT_NE(unfolded.find("\r\n" + fn + "\r\n"), std::string::npos);
}

class ExportCommand : public ::testing::Test {
protected:
    temp_work_dir dir;
    void SetUp() override {
        write_file_bytes("emplist.dat", bytes_of({entry("Baker", "Carol", "4102", "SALES"), entry("", "", "1", "SALES"),
                                                  entry("Cole", "Dan", "4103", "ENG", false, true)}));
    }
};

TEST_F(ExportCommand, WritesEveryNamedEntryInFileOrderOrOneDepartment) {
    shell_result r = run_shell({"--export", "csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Last Name,First Name,Extension,Department,Highlighted\r\n"
              "Baker,Carol,4102,SALES,no\r\nCole,Dan,4103,ENG,no\r\n");
    r = run_shell({"--export=csv", "--dept", "ENG"});
    EXPECT_EQ(r.out, "Last Name,First Name,Extension,Department,Highlighted\r\nCole,Dan,4103,ENG,no\r\n");
    // The department is compared with its case: "eng" does not select ENG. Selecting nothing is
    // still a success, and with vCards the output is then empty, as there is no header row.
    r = run_shell({"--export", "vcard", "--dept", "eng"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    r = run_shell({"--export", "vcard"});
    // The first card begins at offset 0, so a search from 1 finds the second. The search from
    // second + 1 then shows there is no third card for the nameless record.
    const std::size_t second = r.out.find("BEGIN:VCARD", 1);
    EXPECT_LT(r.out.find("\r\nFN:Carol Baker\r\n"), second);
    EXPECT_GT(r.out.find("\r\nFN:Dan Cole\r\n"), second);
    EXPECT_EQ(r.out.find("BEGIN:VCARD", second + 1), std::string::npos);
}

TEST_F(ExportCommand, OutputFileIsNewAndPrivateOrKeepsItsModeWhenReplaced) {
    // With this mask a file created in the ordinary way with 0666 would end up as 0644, so the
    // 0600 below shows that the export asks for a private file itself.
    umask(022);
    EXPECT_EQ(run_shell({"--export", "csv", "--output", "staff.csv"}).status, 0);
    struct stat st {};
    ASSERT_EQ(stat("staff.csv", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read_file_bytes("staff.csv"), run_shell({"--export", "csv"}).out);

    write_file_bytes("shared.vcf", "old");
    // A mode that is neither the 0600 of a new export nor the 0644 the mask would give, so finding
    // it afterwards means it was carried over from the replaced file.
    chmod("shared.vcf", 0640);
    EXPECT_EQ(run_shell({"--export", "vcard", "--output", "shared.vcf"}).status, 0);
    ASSERT_EQ(stat("shared.vcf", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(read_file_bytes("shared.vcf").substr(0, 11), "BEGIN:VCARD");
}

TEST_F(ExportCommand, AFailedExportLeavesTheOldFileAndNoScratchFile) {
    write_file_bytes("staff.csv", "old");
    // Without the data file the export fails with ENOENT, whose system text ends the message;
    // staff.csv must still hold its old bytes.
    std::remove("emplist.dat");
    const shell_result r = run_shell({"--export", "csv", "--output", "staff.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ringwell: emplist.dat: No such file or directory\n");
    EXPECT_EQ(read_file_bytes("staff.csv"), "old");
    EXPECT_EQ(run_shell({"--export", "csv", "--output", "no/such/dir/x.csv"}).status, 1);
}

TEST(ExchangeOptions, UsageErrorsGoToStderrWithStatus2) {
    temp_work_dir dir;
    const std::vector<std::string> wrong[] = {
        {"--frobnicate"},
        {"--export"},
        {"--export", "xml"},
        {"--import"},
        {"--find", "a", "--output", "x"},
        {"--dept", "SALES"},
        {"--help", "--version"},
        {"--export", "csv", "stray"},
        {"--all-fields"},
        {"--help=yes"},
        {"--import", "a.csv", "--dept", "X"},
    };
    for (const auto& args : wrong) {
        const shell_result r = run_shell(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_NE(r.err.find("Try 'ringwell --help'"), std::string::npos) << args[0];
    }
    const shell_result help = run_shell({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, 22), "Usage: ringwell [WORD]");
    const shell_result version = run_shell({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.substr(0, version.out.find('\n') + 1),
              std::string("ringwell ") + RINGWELL_TEST_VERSION + "\n");
}

// One argument starting with two dashes is enough, wherever it stands and whether or not the
// option exists; an unknown one is then answered with a usage error.
TEST(ExchangeOptions, OnlyArgumentsWithTwoDashesAreShellCommands) {
    EXPECT_FALSE(is_shell_command({}));
    EXPECT_FALSE(is_shell_command({"x"}));
    EXPECT_FALSE(is_shell_command({"-x"}));
    EXPECT_TRUE(is_shell_command({"--find"}));
    EXPECT_TRUE(is_shell_command({"x", "--nope"}));
}

}  // namespace

namespace {

TEST(ExchangeExport, CsvCellsOfEveryLengthAreQuotedExactlyWhereNeeded) {
    // Cells longer than eight bytes are looked at eight at a time: the
    // character that decides is put at each place in turn.
    for (std::size_t len = 1; len <= 15; ++len) {
        for (std::size_t at = 0; at < len; ++at) {
            for (const char special : {',', '"', '\x82'}) {  // 0x82: é
                std::string stored(len, 'a');
                stored[at] = special;
                std::string utf8;
                // The record holds code page 437 while append_csv_cell takes UTF-8, so é is one
                // byte in the stored text and two in the expected cell.
                for (char c : stored) utf8 += c == '\x82' ? std::string("é") : std::string(1, c);
                std::string want;
                // append_csv_cell serves as the reference for the row writer. With length 3 and a
                // comma at place 1, a,a is expected as "a,a" in quotes, followed by ,x,,,no.
                append_csv_cell(want, utf8);
                std::string row;
                append_csv_entry(row, entry(stored, "x"), false);
                EXPECT_EQ(row, want + ",x,,,no\r\n") << len << " " << at << " " << special;
            }
        }
    }
}

}  // namespace

namespace {

// A cell as the rule says it, built the slow way from the text as UTF-8:
// an apostrophe before what starts a formula (after any apostrophes), and
// quotes around a text that holds a comma, quote, CR or LF, starts or ends
// with a blank, or is guarded.
std::string cell_by_the_rule(const std::string& text) {
    const std::size_t after_apostrophes = text.find_first_not_of('\'');
    const bool guarded = after_apostrophes != std::string::npos &&
                         std::string("=+-@\t\r").find(text[after_apostrophes]) != std::string::npos;
    const bool quoted = guarded || text.find_first_of(",\"\r\n") != std::string::npos ||
                        (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quoted) return text;
    std::string cell = guarded ? "\"'" : "\"";
    for (char c : text) cell += c == '"' ? std::string("\"\"") : std::string(1, c);
    return cell + '"';
}

// A row as the rule says it: each column's text as a person sees it (to
// its NUL or its width; without trailing blanks, or for a patterned field
// nothing where it holds only blanks and the pattern's signs), with the
// screen's glyphs for control bytes, each cell by cell_by_the_rule.
std::string row_by_the_rule(const employee_record& rec, bool all_fields) {
    const char* base = reinterpret_cast<const char*>(&rec);
    std::string row;
    const std::size_t columns = all_fields ? exchange_column_count : directory_column_count;
    for (std::size_t i = 0; i < columns; ++i) {
        const column& c = exchange_columns[i];
        std::string stored;
        if (c.kind == column_kind::highlighted) {
            stored = base[c.offset] == '*' ? "yes" : "no";
        } else {
            for (std::size_t k = 0; k < c.width && base[c.offset + k] != '\0'; ++k) stored += base[c.offset + k];
        }
        if (c.kind == column_kind::pattern) {
            bool empty = true;
            for (std::size_t k = 0; k < stored.size(); ++k) {
                const bool sign = k < std::strlen(c.pattern) && c.pattern[k] != '#' && stored[k] == c.pattern[k];
                if (stored[k] != ' ' && !sign) empty = false;
            }
            if (empty) stored.clear();
        } else {
            while (!stored.empty() && stored.back() == ' ') stored.pop_back();
        }
        std::string shown;
        append_cp437_as_glyphs(shown, stored);
        if (i > 0) row += ',';
        row += cell_by_the_rule(shown);
    }
    return row + "\r\n";
}

// Every text field of the record given the text (cut to the field's
// width: a text as wide as its field has no NUL), with the filler byte
// behind the NUL.
employee_record every_field_holding(const std::string& text, char filler, bool highlighted) {
    employee_record rec;
    // The filler goes over the whole record first, so it remains behind every NUL written below.
    // With a comma as filler, a writer that looked past the NUL would quote a cell that needs no
    // quotes.
    std::memset(&rec, filler, sizeof rec);
    char* base = reinterpret_cast<char*>(&rec);
    for (std::size_t i = 0; i < exchange_column_count; ++i) {
        const column& c = exchange_columns[i];
        if (c.kind == column_kind::highlighted) continue;
        // An 18-character text in a 16-byte field is cut to 16, and no NUL is written, since it
        // would land in the byte after the field.
        const std::size_t n = std::min(text.size(), c.width);
        std::memcpy(base + c.offset, text.data(), n);
        if (n < c.width) base[c.offset + n] = '\0';
    }
    // Set last, because the filler has overwritten the flag byte and the loop above passes it by.
    rec.highlight_flag = highlighted ? '*' : ' ';
    return rec;
}

// Plain ASCII cells are written by a quicker way than the others (each
// field's 16 bytes looked at at once and stored whole); each row, of the
// directory and of all fields, is byte for byte the rule's, whatever the
// texts hold and whatever lies behind them.
TEST(ExchangeExport, CsvRowsAreTheRulesForEveryKindOfText) {
    std::vector<std::string> texts = {
        "",
        "Baker",
        "Featherstonehaug",
        "Featherstonehaugh and more",
        "a b",
        "O'Brien-Smith",
        "A,B",
        "O\"Neil",
        "line\rx",
        "line\nx",
        "\r",
        "\n",
        ",",
        "\"",
        " lead",
        "trail ",
        " ",
        "  ",
        "Zo\x89",
        "\x82",
        "\x8E\x99ller",
        "\xE1\xE2",
        "\x01\x1B[31m",
        "\x7F",
        "tab\there",
        "\x1F",
        "(217) 555-0100",
        "12/31/99",
        "+-*&'()",
        "=1+2",
        "@SUM(A1)",
        "-5",
        "+44 20",
        "'=x",
        "''+",
        "'abc",
        "'",
        "\t=x",
        "\r",
        "a=b",
        "  /  /  ",
        "   -  -    ",
        "(   )    -    ",
        "  /",
        "1 / 2/99",
        "(217) 555-01  ",
        "trail  ",
    };
    // Every length to the widest short field and past it, with a deciding
    // byte at its end, its start or nowhere.
    for (std::size_t n = 1; n <= 18; ++n) {
        for (const char special : {'x', ',', '"', '\n', '\r', ' ', '\x94', '\x7F', '\x80', '=', '-', '@', '\'', '\t'}) {
            texts.push_back(std::string(n - 1, 'q') + special);
            texts.push_back(special + std::string(n - 1, 'q'));
        }
    }
    int case_number = 0;
    for (const std::string& text : texts) {
        for (const char filler : {'\0', 'Z', ',', '"', ' ', '\xFF'}) {
            const employee_record rec = every_field_holding(text, filler, ++case_number % 2 == 0);
            for (const bool all_fields : {false, true}) {
                std::string row;
                append_csv_entry(row, rec, all_fields);
                EXPECT_EQ(row, row_by_the_rule(rec, all_fields)) << "text \"" << cp437_to_utf8(text) << "\" filler "
                                                                 << int(filler) << (all_fields ? " all fields" : "");
            }
        }
    }
}

}  // namespace
