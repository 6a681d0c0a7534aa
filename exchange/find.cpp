#include "exchange/find.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/eight_bytes.h"
#include "text/cp437.h"

namespace {

// Letters that have a capital and a small form, in the blocks code page
// 437 draws its letters from: Latin-1 (U+00C0 to U+00DE but the sign x,
// their small letters this far above), Ÿ and ÿ, and Greek (U+0391 to
// U+03A9 but the unassigned U+03A2, their small letters as far above).
constexpr char32_t case_step = 0x20;
constexpr char32_t capital_y_diaeresis = 0x0178;
constexpr char32_t small_y_diaeresis = 0x00FF;
bool is_capital(char32_t u) {
    return (u >= 0xC0 && u <= 0xDE && u != 0xD7) || (u >= 0x391 && u <= 0x3A9 && u != 0x3A2);
}
bool is_small(char32_t u) { return (u >= 0xE0 && u <= 0xFE && u != 0xF7) || (u >= 0x3B1 && u <= 0x3C9 && u != 0x3C2); }
char32_t small_letter(char32_t u) {
    if (u == capital_y_diaeresis) return small_y_diaeresis;
    return is_capital(u) ? u + case_step : u;
}
char32_t capital_letter(char32_t u) {
    if (u == small_y_diaeresis) return capital_y_diaeresis;
    return is_small(u) ? u - case_step : u;
}

// The byte every case of a letter is compared as: A to Z as a to z, and a
// capital of code page 437 as its small letter where the code page holds
// that (É as é, Σ as σ; Γ, whose γ it lacks, stays itself).
std::array<unsigned char, 256> make_fold_table() {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
        t[b] = static_cast<unsigned char>(b);
        if (b >= 'A' && b <= 'Z') t[b] = static_cast<unsigned char>(b - 'A' + 'a');
        if (b < 0x80) continue;
        const char32_t u = cp437_to_unicode(static_cast<unsigned char>(b));
        const int small = unicode_to_cp437(small_letter(u));
        if (small >= 0x80) t[b] = static_cast<unsigned char>(small);
    }
    return t;
}

const std::array<unsigned char, 256> fold_table = make_fold_table();

// The four searched fields side by side, each at a fixed place and folded,
// the bytes behind each text zero: a word (which holds no zero byte) never
// runs from one text into the next, and one that fills its field is kept
// from running on by place (field_end). 48 bytes, six 8-byte words.
constexpr std::size_t searched_words = 6;
constexpr std::size_t searched_bytes = searched_words * 8;
static_assert(sizeof(employee_record::last_name) + sizeof(employee_record::first_name) +
                  sizeof(employee_record::phone_ext) + sizeof(employee_record::dept_code) ==
              searched_bytes);

// Folds eight bytes at once. Speed: a million records are folded per
// look-up, and eight ASCII bytes at a time cost a few instructions where a
// table look-up a byte cost most of the search. Where a byte is above 127
// the table does all eight.
std::uint64_t fold_eight(std::uint64_t x) {
    if (x & high_bits) {
        unsigned char b[8];
        std::memcpy(b, &x, 8);
        for (unsigned char& c : b) c = fold_table[c];
        std::memcpy(&x, b, 8);
        return x;
    }
    // With every byte below 128 no sum carries into the next byte: the high
    // bit shows byte >= 'A' and byte > 'Z'.
    const std::uint64_t at_least_a = x + (0x80 - 'A') * every_byte;
    const std::uint64_t above_z = x + (0x80 - 'Z' - 1) * every_byte;
    const std::uint64_t capitals = at_least_a & ~above_z & high_bits;
    return x | (capitals >> 2);  // 0x80 >> 2 is the case bit 0x20
}

// Keeps the bytes of a 16-byte text field (two words) before its first
// NUL, the rest zero.
void clear_behind_text(std::uint64_t& a, std::uint64_t& b) {
    if (zero_bytes(a)) {
        a = before_first_zero(a);
        b = 0;
    } else {
        b = before_first_zero(b);
    }
}

struct searched_fields {
    // A seventh word of zeros, so that eight bytes can be read from any
    // place of the six.
    std::uint64_t words[searched_words + 1];
};

// Loads the fields into six words and clears what lies behind each text,
// all in registers. Speed: bytes cleared in memory one by one and then
// read back as words stalled the processor at every record (memchr and
// memset for each field were slower still).
searched_fields fields_of(const employee_record& rec) {
    constexpr std::size_t word = 8;
    constexpr std::size_t ext_in_word5 = sizeof rec.phone_ext - word;  // 2 bytes
    searched_fields f;
    f.words[searched_words] = 0;
    std::memcpy(f.words, &rec, 5 * word);  // last name, first name, extension's first 8
    clear_behind_text(f.words[0], f.words[1]);
    clear_behind_text(f.words[2], f.words[3]);

    // Whole 8-byte loads, masked: a shorter copy into a variable is stored
    // in pieces and read back whole, the stall this avoids. The record goes
    // on behind both fields, so each load stays inside it.
    constexpr std::uint64_t ext_end_mask = (std::uint64_t{1} << (8 * ext_in_word5)) - 1;
    constexpr std::uint64_t dept_mask = (std::uint64_t{1} << (8 * sizeof rec.dept_code)) - 1;
    static_assert(offsetof(employee_record, dept_code) + word <= sizeof(employee_record));
    std::uint64_t ext_end = 0;
    std::memcpy(&ext_end, rec.phone_ext + word, word);
    ext_end &= ext_end_mask;
    if (zero_bytes(f.words[4])) {
        f.words[4] = before_first_zero(f.words[4]);
        ext_end = 0;
    } else if ((ext_end & 0xFF) == 0) {
        ext_end = 0;
    } else if ((ext_end >> 8) == 0) {
        ext_end &= 0xFF;
    }
    std::uint64_t dept = 0;
    std::memcpy(&dept, rec.dept_code, word);
    dept &= dept_mask;  // its two top bytes zero
    f.words[5] = ext_end | (before_first_zero(dept) << (8 * ext_in_word5));

    for (std::size_t i = 0; i < searched_words; ++i) f.words[i] = fold_eight(f.words[i]);
    return f;
}

// For each place of the searched bytes, the end of the field it lies in.
// A text that fills its field has no zero behind it (a damaged record), so
// a word running over a field's end must be refused by place.
constexpr std::array<unsigned char, searched_bytes> make_field_ends() {
    std::array<unsigned char, searched_bytes> ends{};
    using rec = employee_record;
    const std::size_t widths[] = {sizeof(rec::last_name), sizeof(rec::first_name), sizeof(rec::phone_ext),
                                  sizeof(rec::dept_code)};
    std::size_t start = 0;
    for (const std::size_t width : widths) {
        for (std::size_t i = start; i < start + width; ++i) ends[i] = static_cast<unsigned char>(start + width);
        start += width;
    }
    return ends;
}
constexpr std::array<unsigned char, searched_bytes> field_end = make_field_ends();

// Whether the folded fields hold the folded word: each place of the word's
// first byte, found eight bytes at a time, is compared with the word's
// first eight bytes as one number, and a longer word's rest after that.
bool contains(const searched_fields& f, const entry_query::word& word) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(f.words);
    const std::size_t size = word.text.size();
    const auto first = static_cast<unsigned char>(word.text[0]);
    for (std::size_t w = 0; w < searched_words; ++w) {
        std::uint64_t hits = bytes_equal(f.words[w], first);
        while (hits) {
            const std::size_t at = w * 8 + lowest_byte(hits);
            hits &= hits - 1;
            if (at + size > searched_bytes) return false;  // later places are further on
            if (at + size > field_end[at]) continue;
            const std::uint64_t here = load_eight(bytes + at);
            if ((here & word.head_mask) == word.head &&
                (size <= 8 || std::memcmp(bytes + at + 8, word.text.data() + 8, size - 8) == 0))
                return true;
        }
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

namespace {

// The stored bytes the four fields lie in, as 16-byte vectors read
// straight from the record: the names and the extension (bytes 0 to 41,
// with 42 to 47 besides) and the department (53 to 68), from where a word
// may start. GCC's vector types compare sixteen bytes in one instruction
// where the processor has them, and byte by byte where it has not.
typedef unsigned char bytes16 __attribute__((vector_size(16)));
constexpr std::size_t raw_part_count = 4;
constexpr std::size_t raw_part_at[raw_part_count] = {0, 16, 32, offsetof(employee_record, dept_code)};

bytes16 load16(const char* p) {
    bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bytes16 either(bytes16 part, const std::array<unsigned char, 16> (&forms)[2]) {
    bytes16 a, b;
    std::memcpy(&a, forms[0].data(), sizeof a);
    std::memcpy(&b, forms[1].data(), sizeof b);
    return reinterpret_cast<bytes16>((part == a) | (part == b));
}

bool any_byte(bytes16 v) {
    std::uint64_t halves[2];
    std::memcpy(halves, &v, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// Whether the record may hold the word: its first byte, in either case,
// at a place where a word may start, with its last byte (in either case)
// the word's length on; the bytes behind the texts are looked at too, so
// a yes is only a maybe. Speed: nearly every record fails this, at a few
// vector compares, where folding and searching the fields cost many more;
// a test for the first and the last byte anywhere in the fields, which it
// replaced, let a quarter of the records through for "carol".
[[gnu::always_inline]] inline bool may_hold(const employee_record& rec, const entry_query::word& w) {
    // The last vector read ends at byte 53 + 15 + 16 = 84, inside the record.
    static_assert(offsetof(employee_record, dept_code) + 2 * sizeof(bytes16) - 1 <= sizeof(employee_record));
    if (!w.looks_for_bytes) return true;
    const char* base = reinterpret_cast<const char*>(&rec);
    const auto& [a, b] = w.looked;
    bytes16 any{};
    for (const std::size_t at : raw_part_at)
        any |= either(load16(base + at + a.at), a.forms) & either(load16(base + at + b.at), b.forms);
    return any_byte(any);
}

entry_query::word make_word(const std::string& folded) {
    entry_query::word w;
    w.text = folded;
    const std::size_t head = folded.size() < sizeof w.head ? folded.size() : sizeof w.head;
    std::memcpy(&w.head, folded.data(), head);
    w.head_mask = head == sizeof w.head ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * head)) - 1;
    // Every stored byte that folds to the word's byte must be looked for,
    // or a record holding the word in another case is passed over. A byte
    // with more than two such forms is left to the full search: a byte not
    // looked for only lets more records through to it.
    auto forms_of = [](unsigned char folded_byte, entry_query::word::looked_for& l) {
        unsigned char bytes[2] = {};
        std::size_t forms = 0;
        for (int b = 0; b < 256; ++b) {
            if (fold_table[b] != folded_byte) continue;
            if (forms < 2) bytes[forms] = static_cast<unsigned char>(b);
            ++forms;
        }
        if (forms == 1) bytes[1] = bytes[0];
        l.forms[0].fill(bytes[0]);
        l.forms[1].fill(bytes[1]);
        return forms >= 1 && forms <= 2;
    };
    auto& [first, last] = w.looked;
    const bool first_looked_for = forms_of(static_cast<unsigned char>(folded.front()), first);
    // A word longer than the widest field is never found; the bytes looked
    // at the distance on stay inside the record (may_hold).
    last.at = folded.size() - 1;
    const bool last_looked_for = last.at < sizeof(bytes16) && forms_of(static_cast<unsigned char>(folded.back()), last);
    w.looks_for_bytes = first_looked_for || last_looked_for;
    if (!first_looked_for) first = last;
    if (!last_looked_for) last = first;
    return w;
}

}  // namespace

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
            // A letter and a combining accent behind it are the one
            // accented letter they spell (À, whose capital the code page
            // lacks, then finds its à), and U+212B ANGSTROM SIGN is Å.
            if (!at_end && !decode_composed(text, pos, ch)) {
                error = "the words to find are not UTF-8 text";
                return false;
            }
            if (ch == ' ' || ch == '\t' || ch == '\n') {
                if (!word.empty()) words_.push_back(make_word(word));
                word.clear();
                continue;
            }
            // A letter is looked up in its small form, then in its capital
            // one, so that a case the code page lacks (Á, γ) still finds
            // the case it holds (á, Γ).
            int byte = ch < 0x80 ? static_cast<int>(ch) : unicode_to_cp437(small_letter(ch));
            if (byte < 0) byte = unicode_to_cp437(capital_letter(ch));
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
    for (const word& w : words_)
        if (!may_hold(rec, w)) return false;
    const searched_fields fields = fields_of(rec);
    for (const word& w : words_)
        if (!contains(fields, w)) return false;
    return true;
}

namespace {

// The order the table lists names in, as people read them: by the letters
// without their accents and letter case (É with E and e, not after Z),
// then by the accents, then by the bytes.
struct reading_order {
    std::array<unsigned char, 256> base{};    // the letter folded, without its accent
    std::array<unsigned char, 256> accent{};  // 0, or the accent's place among the marks
};

reading_order make_reading_order() {
    reading_order order;
    for (int b = 0; b < 256; ++b) {
        order.base[b] = fold_table[b];
        if (b < 0x80) continue;
        const base_and_accent split = split_accent(cp437_to_unicode(static_cast<unsigned char>(b)));
        const int base = split.accent != 0 ? unicode_to_cp437_text(split.base) : -1;
        if (base < 0) continue;
        order.base[b] = fold_table[static_cast<unsigned char>(base)];
        // The combining marks are U+0300 to U+036F: each a place from 1 on.
        order.accent[b] = static_cast<unsigned char>(split.accent - 0x2FF);
    }
    return order;
}

const reading_order reading = make_reading_order();

// An entry found, as a reading thread keeps it: the two names as the sort
// key (each 16 bytes with zeros behind its text, read as big-endian
// numbers, so that comparing the numbers compares the texts byte by byte
// and a shorter text first), the extension and the department as stored,
// and the deletion mark.
struct found_row {
    std::uint64_t key[4];
    char phone_ext[sizeof(employee_record::phone_ext)];
    char dept_code[sizeof(employee_record::dept_code)];
    bool marked;
};

found_row row_of(const employee_record& rec) {
    found_row row;
    std::uint64_t w[4];
    std::memcpy(w, &rec, sizeof w);  // last name, first name
    clear_behind_text(w[0], w[1]);
    clear_behind_text(w[2], w[3]);
    for (int i = 0; i < 4; ++i)
        row.key[i] = std::endian::native == std::endian::little ? __builtin_bswap64(w[i]) : w[i];
    std::memcpy(row.phone_ext, rec.phone_ext, sizeof row.phone_ext);
    std::memcpy(row.dept_code, rec.dept_code, sizeof row.dept_code);
    row.marked = rec.delete_mark != 0;
    return row;
}

// A name back from the key: its 16 bytes and the text before the first
// zero.
std::string name_of(const std::uint64_t (&key)[4], int first_word) {
    char bytes[16];
    for (int i = 0; i < 2; ++i) {
        const std::uint64_t w = key[first_word + i];
        const std::uint64_t stored = std::endian::native == std::endian::little ? __builtin_bswap64(w) : w;
        std::memcpy(bytes + 8 * i, &stored, 8);
    }
    return std::string(field_view(bytes));
}

// Eight bytes of a key as their base letters, in the same places. The
// rows are compared as they are kept, not with their base letters beside
// them: a row half as large sorts faster than the letters cost to make.
std::uint64_t base_eight(std::uint64_t x) {
    if (!(x & high_bits)) return fold_eight(x);  // ASCII: the letter folded is its base
    unsigned char b[8];
    std::memcpy(b, &x, 8);
    for (unsigned char& c : b) c = reading.base[c];
    std::memcpy(&x, b, 8);
    return x;
}

// The accents of two names whose base letters are the same, place by
// place: negative, zero or positive as strcmp has it.
int compare_accents(const std::uint64_t* x, const std::uint64_t* y) {
    for (int i = 0; i < 2; ++i) {
        if (x[i] == y[i]) continue;
        for (int shift = 56; shift >= 0; shift -= 8) {
            const unsigned char a = reading.accent[(x[i] >> shift) & 0xFF];
            const unsigned char b = reading.accent[(y[i] >> shift) & 0xFF];
            if (a != b) return a < b ? -1 : 1;
        }
    }
    return 0;
}

// Last names, then first names, each in reading order.
bool key_less(const found_row& a, const found_row& b) {
    for (int name = 0; name < 4; name += 2) {
        const std::uint64_t* x = a.key + name;
        const std::uint64_t* y = b.key + name;
        if (x[0] == y[0] && x[1] == y[1]) continue;
        for (int i = 0; i < 2; ++i) {
            const std::uint64_t bx = base_eight(x[i]), by = base_eight(y[i]);
            if (bx != by) return bx < by;
        }
        if (const int accents = compare_accents(x, y); accents != 0) return accents < 0;
        return x[0] != y[0] ? x[0] < y[0] : x[1] < y[1];
    }
    return false;
}

// Each slot's entries found, gathered in file order.
class found_units final : public record_units {
public:
    found_units(const entry_query& query, const department_filter& dept, std::vector<found_row>& rows)
        : query_(query), dept_(dept), rows_(rows) {}

    void begin(std::size_t slot) override { slots_[slot].clear(); }

    void take(std::size_t slot, const employee_record* records, std::size_t n) override {
        if (query_.impossible()) return;
        std::vector<found_row>& found = slots_[slot];
        const std::vector<entry_query::word>& words = query_.words();
        for (std::size_t i = 0; i < n; ++i) {
            const employee_record& rec = records[i];
            if (!std::all_of(words.begin(), words.end(), [&](const auto& w) { return may_hold(rec, w); })) continue;
            if (!has_a_name(rec) || !dept_.admits(rec) || !query_.matches(rec)) continue;
            found.push_back(row_of(rec));
        }
    }

    bool deliver(std::size_t slot) override {
        rows_.insert(rows_.end(), slots_[slot].begin(), slots_[slot].end());
        return true;
    }

private:
    const entry_query& query_;
    const department_filter& dept_;
    std::vector<found_row>& rows_;
    std::vector<found_row> slots_[unit_slots];
};

}  // namespace

failure find_entries(const char* path, const entry_query& query, const department_filter& dept,
                     std::vector<found_entry>& found) {
    found.clear();
    std::vector<found_row> rows;
    found_units units(query, dept, rows);
    if (failure read = read_record_units(path, units)) return read;
    // Sorted by the keys, equal names in file order; the strings are made
    // once, in order. Speed: sorting the entries as four strings each moved
    // and compared the strings.
    std::stable_sort(rows.begin(), rows.end(), key_less);
    found.reserve(rows.size());
    for (const found_row& row : rows)
        found.push_back({name_of(row.key, 0), name_of(row.key, 2), std::string(field_view(row.phone_ext)),
                         std::string(field_view(row.dept_code)), row.marked});
    return {};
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
    auto add_line = [&](const std::string_view(&cells)[4], bool marked, bool stored) {
        std::string line;
        std::size_t used = 0;
        for (int c = 0; c < 4; ++c) {
            if (stored) {
                append_cp437_as_glyphs(line, cells[c]);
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
    const std::string_view heading[4] = {table_heading[0], table_heading[1], table_heading[2], table_heading[3]};
    add_line(heading, false, false);
    for (const found_entry& e : found) {
        const std::string_view cells[4] = {e.last_name, e.first_name, e.phone_ext, e.dept_code};
        add_line(cells, e.marked, true);
    }
    return out;
}
