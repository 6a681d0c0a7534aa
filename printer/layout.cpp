// The pages of the report: the entries made ready for the layout, then
// rows, gutters, rules, bold passages, page ends and page headers, for the
// printer and the disk layouts.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/eight_bytes.h"
#include "printer/control_codes.h"
#include "printer/layout.h"
#include "printer/scrivo_state.h"

namespace {

constexpr const char* row_start = "\n\r";  // LF CR: every printed row begins so
constexpr long rule_width = 39;

bool to_printer() { return scrivo.settings.printer_disk == 0; }

void put(std::string_view text) { scrivo.report_stream.put(text); }
void put(char c) { scrivo.report_stream.put(c); }
void blanks(long n) { scrivo.report_stream.put_blanks(n); }

// Writes count blanks to out; returns count.
std::size_t fill_blanks(char* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = ' ';
    return count;
}

// The field's text filled with blanks on the right (left-justified) or on
// the left (right-justified) to width; a longer text is not cut. Returns the
// length written to out.
template <std::size_t N>
std::size_t left_justified(char* out, const char (&field)[N], std::size_t width) {
    const std::size_t n = text_length(field, N);
    std::memcpy(out, field, n);
    return n < width ? n + fill_blanks(out + n, width - n) : n;
}

template <std::size_t N>
std::size_t right_justified(char* out, const char (&field)[N], std::size_t width) {
    const std::size_t n = text_length(field, N);
    const std::size_t fill = n < width ? fill_blanks(out, width - n) : 0;
    std::memcpy(out + fill, field, n);
    return fill + n;
}

// The margin M of a printer row: blanks on an Epson or Generic printer, none
// on an HP printer, whose set-up sequence places the margin.
long margin_blanks() { return scrivo.settings.printer_hp == 0 ? scrivo.settings.left_margin : 0; }
void margin() { blanks(margin_blanks()); }

bool group_start(const print_entry& e) { return e.group_mark == '*' && e.last_name[0] != '\0'; }
bool highlighted(const print_entry& e) { return e.highlight_flag == '*'; }

// A printer row, built whole and then written to the report at once, as the
// disk rows are: one write a row instead of one for each gutter, blank run,
// text and bold sequence. A row longer than the room (a large left margin) goes
// out in more than one piece, with the same bytes.
class printer_line {
public:
    ~printer_line() { hand_on(); }

    void add(std::string_view text) {
        if (text.empty()) return;  // no bold sequence: nothing to copy from
        if (text.size() > room - n_) hand_on();
        if (text.size() > room) {
            put(text);
            return;
        }
        std::memcpy(text_ + n_, text.data(), text.size());
        n_ += text.size();
    }
    void add(char c) { add(std::string_view(&c, 1)); }
    void add_blanks(long count) {
        if (count <= 0) return;
        const auto n = static_cast<std::size_t>(count);
        if (n > room - n_) hand_on();
        if (n > room) {
            blanks(count);
            return;
        }
        n_ += fill_blanks(text_ + n_, n);
    }
    void add_margin() { add_blanks(margin_blanks()); }
    void add_rule() { add_blanks_of('_', rule_width); }
    // The slot text, written straight into the row.
    void add_slot_text(const print_entry& e) {
        if (slot_text_room > room - n_) hand_on();
        n_ += slot_text(e, text_ + n_);
    }

private:
    // Room for a row of three columns with a margin of a few blanks.
    static constexpr std::size_t room = 1024;

    void add_blanks_of(char c, long count) {
        const auto n = static_cast<std::size_t>(count);
        if (n > room - n_) hand_on();
        std::memset(text_ + n_, c, n);
        n_ += n;
    }
    void hand_on() {
        put(std::string_view(text_, n_));
        n_ = 0;
    }

    char text_[room];
    std::size_t n_ = 0;
};

// The slot text with the two blanks behind it where the layout has them; a
// highlighted slot stands in bold.
void entry_text(printer_line& row, const print_entry& e, bool trailing_blanks) {
    const bool bold = highlighted(e);
    if (bold) row.add(bold_on_sequence());
    row.add_slot_text(e);
    if (trailing_blanks) row.add_blanks(2);
    if (bold) row.add(bold_off_sequence());
}

// Where a column's gutter stands in a printer row. A column's letter and
// rule are written over the row by returning the carriage: the rule and
// the slot text start `offset` blanks after the margin (0 for the first
// column, one or two column pitches for the ones right of it).
struct gutter_place {
    // The margin stands in front of the column's gutter in the row itself:
    // the first column, and the second of two.
    bool margin_before;
    long offset;
    // The 2-column layout puts the margin in front of its second column once
    // more, after the offset.
    bool margin_again;
};

// How far each column's gutter stands right of the one before it.
constexpr long column_pitch = 41;

constexpr gutter_place first_column{true, 0, false};
constexpr gutter_place second_of_two{true, column_pitch, true};
constexpr gutter_place second_of_three{false, column_pitch, false};
constexpr gutter_place third_of_three{false, 2 * column_pitch, false};

// A column's gutter: a blank, or at the start of a letter group the letter,
// in bold, with the rule under the column.
void gutter(printer_line& row, const print_entry& e, const gutter_place& at) {
    // From the carriage's return to the column, `blanks` after the margin.
    const auto move_to = [&](long blanks) {
        row.add_margin();
        row.add_blanks(blanks);
        if (at.margin_again) row.add_margin();
    };
    if (!group_start(e)) {
        if (at.margin_before) row.add_margin();
        row.add_blanks(1);
        return;
    }
    row.add(bold_on_sequence());
    if (at.margin_before) row.add_margin();
    row.add(e.last_name[0]);
    row.add(carriage_return);
    move_to(at.offset);
    row.add_rule();
    row.add(carriage_return);
    move_to(at.offset + 1);
    row.add(bold_off_sequence());
}

// The row of slot s, from the LF CR that begins it.
void printer_row(long s) {
    const long r = scrivo.rows;
    printer_line row;
    row.add(row_start);
    switch (scrivo.settings.columns_per_page) {
    case 1:
        gutter(row, slot_entry(s), first_column);
        entry_text(row, slot_entry(s), false);
        break;
    case 2:
        gutter(row, slot_entry(s), first_column);
        entry_text(row, slot_entry(s), true);
        gutter(row, slot_entry(s + r), second_of_two);
        entry_text(row, slot_entry(s + r), false);
        break;
    case 3:
        gutter(row, slot_entry(s), first_column);
        entry_text(row, slot_entry(s), true);
        gutter(row, slot_entry(s + r), second_of_three);
        entry_text(row, slot_entry(s + r), true);
        gutter(row, slot_entry(s + 2 * r), third_of_three);
        entry_text(row, slot_entry(s + 2 * r), true);
        break;
    default: break;
    }
}

// Room for a row of the 2- and 3-column disk layouts: three columns of a
// gutter, a slot text and two blanks, and the line feed.
constexpr std::size_t disk_row_room = 3 * (1 + slot_text_room + 2) + 1;

// Writes the column's gutter and slot text to out; returns the length.
std::size_t disk_column(char* out, const print_entry& e) {
    out[0] = group_start(e) ? e.last_name[0] : ' ';
    return 1 + slot_text(e, out + 1);
}

void disk_row(long s) {
    const long r = scrivo.rows;
    switch (scrivo.settings.columns_per_page) {
    case 1:
        if (s < scrivo.entry_count) {
            // "%-15s%-15s%9s\n"
            const print_entry& e = slot_entry(s);
            char line[sizeof e.last_name + sizeof e.first_name + sizeof e.phone_ext + 1];
            std::size_t n = left_justified(line, e.last_name, 15);
            n += left_justified(line + n, e.first_name, 15);
            n += right_justified(line + n, e.phone_ext, 9);
            line[n++] = '\n';
            put(std::string_view(line, n));
        }
        break;
    case 2:
    case 3: {
        // The columns with two blanks between them, written as one line.
        const long columns = scrivo.settings.columns_per_page;
        char line[disk_row_room];
        std::size_t n = 0;
        for (long c = 0; c < columns; ++c) {
            if (c > 0) n += fill_blanks(line + n, 2);
            n += disk_column(line + n, slot_entry(s + c * r));
        }
        line[n++] = '\n';
        put(std::string_view(line, n));
        break;
    }
    default: break;
    }
}

// After a row of the 2- and 3-column layouts: when the row's last column
// reaches the end of the page, s moves on to the page's last slot.
void page_end(long& s) {
    const long last = s + (scrivo.settings.columns_per_page - 1) * scrivo.rows;
    if (last < scrivo.page_limit - 1) return;
    s = last;
    if (to_printer()) {
        if (holds_entry(s)) {
            put(form_feed);
            print_page_header();
        }
    } else {
        put(form_feed);
        put('\n');
        put(carriage_return);
    }
    scrivo.page_limit += scrivo.entries_per_page;
}

}  // namespace

char pad_character() { return scrivo.settings.pad_char == '\0' ? ' ' : scrivo.settings.pad_char; }

void pad_extension(print_entry& entry) {
    constexpr std::size_t width = 9;
    char* ext = entry.phone_ext;
    const char pad = pad_character();
    const std::size_t n = text_length(ext, sizeof entry.phone_ext);
    if (n == 0 || ext[n - 1] == pad) {
        std::memset(ext, 0, sizeof entry.phone_ext);
        return;
    }
    if (n < width) {
        // Byte loops, not library calls, for a few bytes; from the right,
        // so that no byte is overwritten before it moves.
        const std::size_t fill = width - n;
        for (std::size_t i = width; i-- > fill;) ext[i] = ext[i - fill];
        for (std::size_t i = 0; i < fill; ++i) ext[i] = pad;
    }
    ext[width] = '\0';  // a longer text is cut to the nine characters
}

namespace {

// How far ahead of the entry in hand the next entries are fetched: far
// enough for a fetch from memory to be done in time.
constexpr long fetch_ahead = 16;

// The first byte of the slot's last name, from the sort key where there is
// one, without fetching the entry.
unsigned char initial(long slot) {
    const big_array<sort_key>& sorted = scrivo.sorted;
    if (!sorted.empty()) return static_cast<unsigned char>(sorted[static_cast<std::size_t>(slot)].head >> 56);
    return static_cast<unsigned char>(slot_entry(slot).last_name[0]);
}

}  // namespace

void prepare_entries() {
    const printer_settings& s = scrivo.settings;
    const bool pad = s.printer_disk == 0 && s.columns_per_page != 1;
    const long count = scrivo.entry_count;
    // The extensions in table order, which is the order of memory; the
    // group marks from the sort keys, so that only the first entry of each
    // group is fetched.
    if (pad)
        for (long i = 0; i < count; ++i) pad_extension(scrivo.entry_table[static_cast<std::size_t>(i)]);
    if (count > 0) slot_entry_for_change(0).group_mark = '*';
    // The slot behind the last entry would get the mark too; it is empty,
    // and an empty slot never starts a group.
    for (long i = 0; i + 1 < count; ++i)
        if (initial(i) != initial(i + 1)) slot_entry_for_change(i + 1).group_mark = '*';
    scrivo.rows = s.rows_per_page < 0 ? 1 : s.rows_per_page;
    scrivo.entries_per_page = scrivo.rows * s.columns_per_page;
}

std::size_t join_name(const print_entry& entry, char* text) {
    // The names are copied with their whole fields, for which text has room;
    // the bytes behind each name are written over or left out.
    std::memcpy(text, entry.last_name, sizeof entry.last_name);
    std::size_t n = text_length(entry.last_name, sizeof entry.last_name);
    if (entry.first_name[0] != '\0') {
        text[n++] = ',';
        text[n++] = ' ';
        std::memcpy(text + n, entry.first_name, sizeof entry.first_name);
        n += text_length(entry.first_name, sizeof entry.first_name);
    }
    if (n > 0 && text[0] == ',') n = 0;
    const char pad = pad_character();
    for (; n < 27; ++n) text[n] = pad;
    if (text[0] == pad) n = 0;
    return n;
}

std::string join_name(const print_entry& entry) {
    char text[name_text_room];
    return std::string(text, join_name(entry, text));
}

std::size_t slot_text(const print_entry& entry, char* text) {
    text[0] = ' ';
    text[1] = entry.highlight_flag;
    std::size_t n = 2 + join_name(entry, text + 2);
    if (n < 2 + 27) n += fill_blanks(text + n, 2 + 27 - n);
    return n + right_justified(text + n, entry.phone_ext, 9);
}

void print_margin() { blanks(scrivo.settings.left_margin); }

void print_page_header() {
    const long columns = scrivo.settings.columns_per_page;
    bold_on();
    put(row_start);
    margin();
    put(carriage_return);
    margin();
    if (columns == 2 || columns == 3) {
        const long date_blanks = columns == 2 ? 70 : 111;
        if (scrivo.page_number <= 1) {
            // "%10s"
            const std::string& date = scrivo.report_date;
            blanks(date_blanks + (date.size() < 10 ? static_cast<long>(10 - date.size()) : 0));
            put(date);
        } else {
            blanks(date_blanks + 2);
            char text[32];
            std::snprintf(text, sizeof text, "Page: %2ld", scrivo.page_number);
            put(text);
        }
        put(row_start);
    }
    bold_off();
    ++scrivo.page_number;
}

void print_report() {
    const long columns = scrivo.settings.columns_per_page;
    const bool printer = to_printer();
    scrivo.page_number = 1;
    scrivo.page_limit = scrivo.entries_per_page;
    long s = -1;
    if (printer) {
        send_printer_setup();
        print_page_header();
    }
    // Each turn moves s on by at least one slot, and the loop ends at the
    // first row whose first slot is empty, so it always ends.
    const long fetched_columns = columns == 2 || columns == 3 ? columns : 1;
    for (;;) {
        ++s;
        for (long c = 0; c < fetched_columns; ++c) prefetch_slot(s + fetch_ahead + c * scrivo.rows);
        if (printer) {
            printer_row(s);
        } else {
            disk_row(s);
        }
        if (columns == 2 || columns == 3) page_end(s);
        if (!holds_entry(s)) break;
    }
    if (printer) send_end_of_job();
}
