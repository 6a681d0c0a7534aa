/*
 * Turns a parsed CSV document into fixed-size employee records, and collects a message for a
 * refused row instead of stopping there. plan_import first matches the header cells to columns,
 * then hands the cells of a row to store_cell, which converts, checks and writes them into the
 * record at the column's offset. A problem in the document or its header ends the plan at once. A
 * bad row is only left out, so entries may be filled beside problems. character_set_problem works
 * on the raw bytes and has to run before parsing.
 */
#include "exchange/import.h"

#include <cstring>

#include "exchange/columns.h"
#include "exchange/directory_file.h"
#include "text/cp437.h"

namespace {

// The entry form takes two names of at most this many characters together.
constexpr std::size_t longest_name_pair = 25;

// Only a to z change, whatever the locale, so code page 437 bytes from 0x80 up pass through as
// they are.
char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Line breaks and tabs (one CR LF counting as one break) become blanks.
std::string with_breaks_as_blanks(std::string_view cell) {
    std::string out;
    out.reserve(cell.size());
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const char c = cell[i];
        // The CR is dropped and the LF after it becomes the blank: "a\r\nb" gives "a b", while a
        // lone CR turns into a blank itself.
        if (c == '\r' && i + 1 < cell.size() && cell[i + 1] == '\n') continue;
        out += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
    }
    return out;
}

std::string trim_blanks_and_underscores(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" _");
    // Without this return, substr would throw on a text made only of padding.
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" _") - first + 1);
}

// A '#' takes one digit and other pattern characters stand for themselves: "##-#" takes "12-3" but
// neither "12-34" nor "1a-3".
bool fits_pattern(const std::string& value, const char* pattern) {
    const std::string_view p(pattern);
    if (value.size() != p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '#' ? !(value[i] >= '0' && value[i] <= '9') : value[i] != p[i]) return false;
    }
    return true;
}

bool yes_word(const std::string& v) {
    std::string l;
    for (char c : v) l += lower_ascii(c);
    return l == "yes" || l == "y" || l == "*" || l == "true" || l == "1" || l == "x";
}
// An empty cell counts as no, so highlighting may be left out row by row.
bool no_word(const std::string& v) {
    std::string l;
    for (char c : v) l += lower_ascii(c);
    return l.empty() || l == "no" || l == "n" || l == "false" || l == "0";
}

std::string lower_header(const char* header) {
    std::string s;
    for (const char* p = header; *p; ++p) s += lower_ascii(*p);
    return s;
}

// Puts one cell into the record; the reason when it cannot go there.
std::string store_cell(employee_record& rec, const column& c, std::string_view cell) {
    std::string value;
    // Breaks have to become blanks before the control character check below, which would refuse
    // them.
    const std::string text = with_breaks_as_blanks(cell);
    const std::size_t bad = utf8_to_cp437(text, value);
    if (bad != text_converted) {
        return "the " + lower_header(c.header) + " holds a character the directory cannot store";
    }
    // The cast matters where char is signed: code page bytes from 0x80 up would be negative there
    // and count as control characters.
    for (char ch : value)
        if (static_cast<unsigned char>(ch) < ' ' || ch == '\x7F')
            return "the " + lower_header(c.header) + " holds a control character";
    // Trimming comes before the word, pattern and length checks, so padding neither spoils a match
    // nor counts towards the length.
    value = trim_blanks_and_underscores(value);

    char* field = reinterpret_cast<char*>(&rec) + c.offset;
    switch (c.kind) {
    case column_kind::highlighted:
        if (yes_word(value)) {
            *field = '*';
        } else if (no_word(value)) {
            *field = ' ';
        } else {
            // Quotes the cell as it came, in UTF-8, not the code page bytes in value.
            return "highlighted is to be yes or no, not \"" + std::string(cell) + "\"";
        }
        return {};
    case column_kind::name:
        if (!value.empty()) value[0] = upper_ascii(value[0]);
        break;
    case column_kind::upper:
        for (char& ch : value) ch = upper_ascii(ch);
        break;
    case column_kind::pattern:
        // An empty value skips the pattern, which leaves the field optional.
        if (!value.empty() && !fits_pattern(value, c.pattern))
            return "the " + lower_header(c.header) + " is to be written " + c.pattern +
                   " (# a digit)";
        break;
    case column_kind::text:
        break;
    }
    if (value.size() > c.longest)
        return "the " + lower_header(c.header) + " is longer than " + std::to_string(c.longest) +
               (c.longest == 1 ? " character" : " characters");
    // Needs longest to be no more than width, or the copy would leave the field and the
    // subtraction wrap. A 5-byte value in a field of 16 gets 11 zero bytes behind it.
    std::memcpy(field, value.data(), value.size());
    std::memset(field + value.size(), 0, c.width - value.size());
    return {};
}

}  // namespace

std::string character_set_problem(std::string_view bytes) {
    const std::string save_as = ": save the file as UTF-8";
    // Neither 0xFF nor 0xFE occurs in UTF-8, so the loop below would refuse these files too, but
    // without naming UTF-16.
    if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                              (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
        return "1: UTF-16 text" + save_as;
    std::size_t line = 1;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        if (byte < 0x80) {
            if (byte == '\n') ++line;
            ++pos;
            continue;
        }
        char32_t ch = 0;
        // The loop relies on decode_utf8 to move pos past the character it read.
        if (!decode_utf8(bytes, pos, ch)) return std::to_string(line) + ": not UTF-8 text" + save_as;
    }
    return {};
}

import_plan plan_import(const csv_document& doc) {
    import_plan plan;
    if (!doc.ok) {
        plan.problems.push_back(std::to_string(doc.error_line) + ": " + doc.error);
        return plan;
    }
    if (doc.rows.empty()) {
        plan.problems.push_back("1: no header row");
        return plan;
    }
    const csv_row& header = doc.rows.front();
    // Runs parallel to the header cells; a null marks a column whose cells are ignored.
    std::vector<const column*> where(header.cells.size(), nullptr);
    bool any_name = false;
    for (std::size_t i = 0; i < header.cells.size(); ++i) {
        where[i] = column_for_header(header.cells[i]);
        if (!where[i]) {
            plan.unknown_columns.push_back(header.cells[i]);
            continue;
        }
        // Compares the columns found, not the header texts, so two spellings that lead to one
        // column clash as well.
        for (std::size_t j = 0; j < i; ++j)
            if (where[j] == where[i]) {
                plan.problems.push_back(std::to_string(header.line) + ": two columns for the " +
                                        lower_header(where[i]->header) + ": \"" +
                                        header.cells[j] + "\" and \"" + header.cells[i] + "\"");
                return plan;
            }
        // The name columns are known by their place, so they must stay the first two of
        // exchange_columns.
        if (where[i] == &exchange_columns[0] || where[i] == &exchange_columns[1]) any_name = true;
    }
    if (!any_name) {
        plan.problems.push_back(std::to_string(header.line) +
                                ": no column for the first or last name in the header row");
        return plan;
    }

    for (std::size_t r = 1; r < doc.rows.size(); ++r) {
        const csv_row& row = doc.rows[r];
        // A row of empty cells, as a spreadsheet writes the empty rows of
        // its used range, holds no entry, as a blank line holds none.
        bool empty = true;
        for (const std::string& cell : row.cells) empty = empty && cell.empty();
        if (empty) continue;
        const std::string at = std::to_string(row.line) + ": ";
        // Also keeps where[i] below in range for a row with too many cells. Rows of empty cells
        // were skipped before this, whatever their number.
        if (row.cells.size() != header.cells.size()) {
            plan.problems.push_back(at + std::to_string(row.cells.size()) + " cells where the header has " +
                                    std::to_string(header.cells.size()));
            continue;
        }
        employee_record rec;
        clear_employee_record(rec);
        // The flag's "no" is a blank, not a zero byte, and store_cell sets it only when the file
        // has that column.
        rec.highlight_flag = ' ';
        std::string reason;
        // Stops at the first refused cell, so a row adds at most one problem.
        for (std::size_t i = 0; i < row.cells.size() && reason.empty(); ++i)
            if (where[i]) reason = store_cell(rec, *where[i], row.cells[i]);
        if (reason.empty() && !has_a_name(rec)) reason = "no first or last name";
        // Names that fit their own fields can still fail here: 12 and 13 characters pass, 13 and
        // 13 do not.
        if (reason.empty() &&
            field_view(rec.first_name).size() + field_view(rec.last_name).size() > longest_name_pair)
            reason = "the first and last name together are longer than " +
                     std::to_string(longest_name_pair) + " characters";
        if (!reason.empty()) {
            plan.problems.push_back(at + reason);
            continue;
        }
        // Both lists grow together, so lines[i] belongs to entries[i].
        plan.entries.push_back(rec);
        plan.lines.push_back(row.line);
    }
    return plan;
}

std::string name_key(const employee_record& rec) {
    std::string key;
    for (char c : field_view(rec.first_name)) key += lower_ascii(c);
    // The NUL keeps the names apart: without it "Ann" "Abel" and "Anna" "Bel" would share a key.
    // store_cell lets no NUL into a name.
    key += '\0';
    for (char c : field_view(rec.last_name)) key += lower_ascii(c);
    return key;
}

std::string display_name(const employee_record& rec) {
    std::string out;
    append_cp437_as_utf8(out, field_view(rec.first_name));
    // The blank goes in only between two names, so a single name stands without padding.
    if (!out.empty() && rec.last_name[0] != '\0') out += ' ';
    append_cp437_as_utf8(out, field_view(rec.last_name));
    return out;
}
