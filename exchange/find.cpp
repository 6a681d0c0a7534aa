#include "exchange/find.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/cp437.h"

namespace {

// A Latin-1 capital (U+00C0 to U+00DE but the sign ×) has its small letter
// this far above it.
constexpr char32_t latin1_case_step = 0x20;
bool is_latin1_capital(char32_t u) { return u >= 0xC0 && u <= 0xDE && u != 0xD7; }

// Capitals of code page 437 and their small letters, found through
// Unicode.
std::array<unsigned char, 256> make_fold_table() {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
        t[b] = static_cast<unsigned char>(b);
        if (b >= 'A' && b <= 'Z') t[b] = static_cast<unsigned char>(b - 'A' + 'a');
        if (b < 0x80) continue;
        const char32_t u = cp437_to_unicode(static_cast<unsigned char>(b));
        if (is_latin1_capital(u)) {
            const int small = unicode_to_cp437(u + latin1_case_step);
            if (small >= 0x80) t[b] = static_cast<unsigned char>(small);
        }
    }
    return t;
}

const std::array<unsigned char, 256> fold_table = make_fold_table();

// The four searched fields, folded, one after another with a NUL between
// them, so that a word (which holds no NUL) never matches across two.
constexpr std::size_t searched_bytes =
    sizeof(employee_record::last_name) + sizeof(employee_record::first_name) +
    sizeof(employee_record::phone_ext) + sizeof(employee_record::dept_code);

template <std::size_t N>
char* append_folded(char* out, const char (&field)[N]) {
    for (std::size_t i = 0; i < N && field[i] != '\0'; ++i)
        *out++ = static_cast<char>(fold_table[static_cast<unsigned char>(field[i])]);
    *out++ = '\0';
    return out;
}

// Whether [begin, end) holds the word. The haystack is short (at most 51
// bytes): memchr to each place of the word's first byte and a compare of
// the rest costs less there than memmem's set-up (find on 1,000,000
// records: matching 60 ms with memmem, about 25 ms so).
bool contains(const char* begin, const char* end, const std::string& word) {
    const char first = word[0];
    const std::size_t rest = word.size() - 1;
    const char* p = begin;
    while (end - p > static_cast<std::ptrdiff_t>(rest)) {
        p = static_cast<const char*>(std::memchr(p, first, static_cast<std::size_t>(end - p) - rest));
        if (!p) return false;
        if (std::memcmp(p + 1, word.data() + 1, rest) == 0) return true;
        ++p;
    }
    return false;
}

const char* const table_heading[] = {"Last name", "First name", "Extension", "Dept."};
constexpr const char* marked_note = "marked for deletion";
constexpr std::size_t column_gap = 2;

void pad_to(std::string& line, std::size_t& used, std::size_t width) {
    while (used < width + column_gap) {
        line += ' ';
        ++used;
    }
}

}  // namespace

unsigned char fold_case(unsigned char byte) { return fold_table[byte]; }

bool entry_query::set_words(const std::vector<std::string>& texts, std::string& error) {
    words_.clear();
    impossible_ = false;
    for (const std::string& text : texts) {
        std::string word;
        std::size_t pos = 0;
        bool at_end = false;
        while (!at_end) {
            char32_t ch = ' ';  // the end closes the last word
            at_end = pos == text.size();
            if (!at_end && !decode_utf8(text, pos, ch)) {
                error = "the words to find are not UTF-8 text";
                return false;
            }
            if (ch == ' ' || ch == '\t' || ch == '\n') {
                if (!word.empty()) words_.push_back(word);
                word.clear();
                continue;
            }
            // Capitals are taken as their small letters before they are
            // looked up, so that one the code page lacks (Á) still finds
            // its small letter (á).
            if (is_latin1_capital(ch)) ch += latin1_case_step;
            const int byte = ch < 0x80 ? static_cast<int>(ch) : unicode_to_cp437(ch);
            if (byte <= 0) {
                impossible_ = true;  // the word still counts as one
                word += '?';
            } else {
                word += static_cast<char>(fold_table[static_cast<unsigned char>(byte)]);
            }
        }
    }
    if (words_.empty()) {
        error = "no words to find";
        return false;
    }
    return true;
}

bool entry_query::matches(const employee_record& rec) const {
    if (impossible_) return false;
    // One folded copy of the four fields per record, on the stack (no
    // allocation in the loop over a million records), searched once per
    // word.
    char hay[searched_bytes + 4];
    char* end = append_folded(hay, rec.last_name);
    end = append_folded(end, rec.first_name);
    end = append_folded(end, rec.phone_ext);
    end = append_folded(end, rec.dept_code);
    for (const std::string& w : words_)
        if (!contains(hay, end, w)) return false;
    return true;
}

bool find_entries(const char* path, const entry_query& query, const department_filter& dept,
                  std::vector<found_entry>& found, std::string& error) {
    found.clear();
    const bool ok = read_record_blocks(
        path,
        [&](const employee_record* records, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) {
                const employee_record& rec = records[i];
                if (!has_a_name(rec) || !dept.admits(rec) || !query.matches(rec)) continue;
                found.push_back({std::string(field_view(rec.last_name)),
                                 std::string(field_view(rec.first_name)),
                                 std::string(field_view(rec.phone_ext)),
                                 std::string(field_view(rec.dept_code)), rec.delete_mark != 0});
            }
        },
        error);
    if (!ok) return false;
    auto unsigned_less = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
            });
    };
    std::stable_sort(found.begin(), found.end(), [&](const found_entry& a, const found_entry& b) {
        if (a.last_name != b.last_name) return unsigned_less(a.last_name, b.last_name);
        return unsigned_less(a.first_name, b.first_name);
    });
    return true;
}

std::string format_found_table(const std::vector<found_entry>& found) {
    // Column widths in characters: each stored byte is one character.
    std::size_t width[4];
    for (int c = 0; c < 4; ++c) width[c] = std::char_traits<char>::length(table_heading[c]);
    for (const found_entry& e : found) {
        width[0] = std::max(width[0], e.last_name.size());
        width[1] = std::max(width[1], e.first_name.size());
        width[2] = std::max(width[2], e.phone_ext.size());
        width[3] = std::max(width[3], e.dept_code.size());
    }
    std::string out;
    auto add_line = [&](const std::string_view (&cells)[4], bool marked, bool stored) {
        std::string line;
        std::size_t used = 0;
        for (int c = 0; c < 4; ++c) {
            if (stored) {
                append_cp437_as_utf8(line, cells[c]);
            } else {
                line += cells[c];
            }
            used += cells[c].size();
            if (c < 3 || marked) pad_to(line, used, width[c]);
            used = 0;
        }
        if (marked) line += marked_note;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
        out += '\n';
    };
    const std::string_view heading[4] = {table_heading[0], table_heading[1], table_heading[2],
                                         table_heading[3]};
    add_line(heading, false, false);
    for (const found_entry& e : found) {
        const std::string_view cells[4] = {e.last_name, e.first_name, e.phone_ext, e.dept_code};
        add_line(cells, e.marked, true);
    }
    return out;
}
