// Export, then import into an empty directory: the same entries, field for
// field as the screens and the printer show them, over generated
// directories: every field at its widest and empty, patterns empty, partly
// and wholly filled, control bytes and code page 437's letters and signs,
// texts a spreadsheet would take for formulas, the bytes behind each NUL
// anything at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "exchange/columns.h"
#include "tests/support/shell_command.h"

namespace {

using bytes_gen = std::mt19937;

// A byte of stored text: printable ASCII (the CSV and formula characters
// often), a control byte or a byte of the code page's upper half; never a
// NUL, which ends the text.
char text_byte(bytes_gen& g) {
    static const std::string special = ",\"'=+-@ _;\t";
    switch (g() % 8) {
    case 0: return special[g() % special.size()];
    case 1: return static_cast<char>(g() % 2 == 0 ? 1 + g() % 31 : 0x7F);
    case 2:
    case 3: return static_cast<char>(0x80 + g() % 128);
    default: return static_cast<char>(0x20 + g() % 95);
    }
}

std::string random_text(bytes_gen& g, std::size_t longest) {
    // At its widest a third of the time.
    const std::size_t n = g() % 3 == 0 ? longest : g() % (longest + 1);
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += text_byte(g);
    return s;
}

bool is_pad(char c) { return c == ' ' || c == '_'; }

std::string trimmed(std::string s) {
    while (!s.empty() && is_pad(s.back())) s.pop_back();
    while (!s.empty() && is_pad(s.front())) s.erase(0, 1);
    return s;
}

// A name as the entry form or Import ASCII File stores it: trimmed, its
// first letter upper-cased on a to z.
std::string stored_name(bytes_gen& g) {
    std::string s = trimmed(random_text(g, 15));
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// A field the form takes as typed: the text padded with blanks to the
// field's input length (leading blanks kept), or never reached (empty).
std::string as_entered(bytes_gen& g, std::size_t length) {
    if (g() % 5 == 0) return {};
    std::string s = random_text(g, length);
    while (!s.empty() && s.back() == '_') s.pop_back();
    for (char& c : s)
        if (c == '_') c = ' ';  // the form shows its empty places as '_'
    s.resize(length, ' ');
    return s;
}

// A pattern as the form stores it: never reached, left empty, or with
// digits in some or all of its places.
std::string pattern_text(bytes_gen& g, const char* pattern) {
    switch (g() % 4) {
    case 0: return {};
    case 1: {
        std::string s(pattern);
        for (char& c : s)
            if (c == '#') c = ' ';
        return s;
    }
    default: {
        std::string s(pattern);
        const bool whole = g() % 2 == 0;
        for (char& c : s)
            if (c == '#') c = whole || g() % 2 == 0 ? static_cast<char>('0' + g() % 10) : ' ';
        return s;
    }
    }
}

template <std::size_t N>
void put(char (&field)[N], const std::string& text, bytes_gen& g) {
    // The bytes behind the NUL are whatever the record buffer held.
    for (char& c : field) c = static_cast<char>(g());
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
    field[std::min(text.size(), N - 1)] = '\0';
}

employee_record random_entry(bytes_gen& g) {
    employee_record r;
    for (std::size_t i = 0; i < sizeof r; ++i) reinterpret_cast<char*>(&r)[i] = static_cast<char>(g());
    std::string last = stored_name(g), first = stored_name(g);
    if (last.empty() && first.empty()) last = "X";
    put(r.last_name, last, g);
    put(r.first_name, first, g);
    put(r.phone_ext, trimmed(random_text(g, 9)), g);
    put(r.dept_code, g() % 4 == 0 ? std::string("     ") : trimmed(random_text(g, 5)), g);
    put(r.employee_number, as_entered(g, 10), g);
    put(r.ssn, pattern_text(g, "###-##-####"), g);
    put(r.home_address, as_entered(g, 25), g);
    put(r.city, as_entered(g, 19), g);
    std::string state = trimmed(random_text(g, 2));
    for (char& c : state)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    put(r.state, state, g);
    put(r.zip_code, as_entered(g, 11), g);
    put(r.home_phone, pattern_text(g, "(###) ###-####"), g);
    std::string marital = trimmed(random_text(g, 1));
    if (!marital.empty() && marital[0] >= 'a' && marital[0] <= 'z') marital[0] = static_cast<char>(marital[0] - 32);
    put(r.marital_status, marital, g);
    put(r.spouse_name, as_entered(g, 15), g);
    put(r.date_hired, pattern_text(g, "##/##/##"), g);
    put(r.date_terminated, pattern_text(g, "##/##/##"), g);
    const char flags[] = {'*', ' ', '\0'};
    r.highlight_flag = flags[g() % 3];
    r.group_mark = g() % 2 == 0 ? ' ' : '\0';
    r.delete_mark = g() % 4 == 0 ? '*' : '\0';
    return r;
}

// A field as the screens and the printer show it: its text without the
// blanks at its end; a pattern with no digit in it, empty; the highlight
// flag as set or not.
std::string shown(const employee_record& r, const column& c) {
    std::string text(column_text(r, c));
    if (c.kind == column_kind::highlighted) return text;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (c.kind == column_kind::pattern && text.find_first_of("0123456789") == std::string::npos) text.clear();
    return text;
}

TEST(RoundTrip, AnExportImportedIntoAnEmptyDirectoryShowsTheSameEntries) {
    temp_work_dir dir;
    mkdir("from", 0700);
    mkdir("to", 0700);
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        bytes_gen g(seed);
        std::vector<employee_record> staff(1 + g() % 40);
        for (employee_record& r : staff) r = random_entry(g);
        write_file_bytes("from/emplist.dat", bytes_of(staff));
        std::remove("to/emplist.dat");

        ASSERT_EQ(chdir("from"), 0);
        const shell_result exported = run_shell({"--export", "csv", "--all-fields", "--output", "../staff.csv"});
        ASSERT_EQ(chdir("../to"), 0);
        const shell_result imported = run_shell({"--import", "../staff.csv"});
        ASSERT_EQ(chdir(".."), 0);
        ASSERT_EQ(exported.status, 0) << exported.err;
        ASSERT_EQ(imported.status, 0) << imported.err;

        const std::string back = read_file_bytes("to/emplist.dat");
        ASSERT_EQ(back.size(), staff.size() * sizeof(employee_record));
        for (std::size_t i = 0; i < staff.size(); ++i) {
            employee_record got;
            std::memcpy(&got, back.data() + i * sizeof got, sizeof got);
            for (std::size_t k = 0; k < exchange_column_count; ++k) {
                const column& c = exchange_columns[k];
                EXPECT_EQ(shown(got, c), shown(staff[i], c)) << "entry " << i << ", " << c.header;
            }
        }
    }
}

}  // namespace
