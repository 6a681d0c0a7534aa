// The pages of the report: the entries made ready for the layout, then
// rows, gutters, rules, bold passages, page ends and page headers, for the
// printer and the disk layouts.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "printer/control_codes.h"
#include "printer/field_words.h"
#include "printer/layout.h"
#include "printer/scrivo_state.h"

namespace {

constexpr const char* row_start = "\n\r";  // LF CR: every printed row begins so
constexpr long rule_width = 39;

bool to_printer() { return scrivo.settings.printer_disk == 0; }

void put(std::string_view text) { scrivo.report_stream.put(text); }
void put(char c) { scrivo.report_stream.put(c); }
void blanks(long n) { scrivo.report_stream.put_blanks(n); }
void rule() {
    static const std::string underscores(rule_width, '_');
    put(underscores);
}

// The length of the field's text: up to its NUL, no further than its width.
// On a little-endian machine a 16-byte field is looked at eight bytes at a
// time.
template <std::size_t N>
std::size_t text_length(const char (&field)[N]) {
    if constexpr (std::endian::native == std::endian::little && N == 16) {
        std::uint64_t first, second;
        std::memcpy(&first, field, 8);
        std::memcpy(&second, field + 8, 8);
        // The first NUL's byte, 8 when there is none.
        const auto in_first = static_cast<std::size_t>(std::countr_zero(nul_flags(first))) / 8;
        const auto in_second = static_cast<std::size_t>(std::countr_zero(nul_flags(second))) / 8;
        return in_first < 8 ? in_first : 8 + in_second;
    } else {
        return strnlen(field, N);
    }
}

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
    const std::size_t n = text_length(field);
    std::memcpy(out, field, n);
    return n < width ? n + fill_blanks(out + n, width - n) : n;
}

template <std::size_t N>
std::size_t right_justified(char* out, const char (&field)[N], std::size_t width) {
    const std::size_t n = text_length(field);
    const std::size_t fill = n < width ? fill_blanks(out, width - n) : 0;
    std::memcpy(out + fill, field, n);
    return fill + n;
}

void put_slot_text(const print_entry& e) {
    char text[slot_text_room];
    put(std::string_view(text, slot_text(e, text)));
}

// The margin M of a printer row: blanks on an Epson or Generic printer, none
// on an HP printer, whose set-up sequence places the margin.
void margin() {
    if (scrivo.settings.printer_hp == 0) print_margin();
}

bool group_start(const print_entry& e) { return e.group_mark == '*' && e.last_name[0] != '\0'; }
bool highlighted(const print_entry& e) { return e.highlight_flag == '*'; }

// The slot text with the two blanks behind it where the layout has them; a
// highlighted slot stands in bold.
void entry_text(const print_entry& e, bool trailing_blanks) {
    const bool bold = highlighted(e);
    if (bold) bold_on();
    put_slot_text(e);
    if (trailing_blanks) blanks(2);
    if (bold) bold_off();
}

// The first column's gutter.
void gutter_first(const print_entry& e) {
    if (!group_start(e)) {
        margin();
        blanks(1);
        return;
    }
    bold_on();
    margin();
    put(e.last_name[0]);
    put(carriage_return);
    margin();
    rule();
    put(carriage_return);
    margin();
    blanks(1);
    bold_off();
}

// The second column's gutter in the 2-column layout: the margin stands in
// front of the column once more.
void gutter_second_of_two(const print_entry& e) {
    if (!group_start(e)) {
        margin();
        blanks(1);
        return;
    }
    bold_on();
    margin();
    put(e.last_name[0]);
    put(carriage_return);
    margin();
    blanks(41);
    margin();
    rule();
    put(carriage_return);
    margin();
    blanks(42);
    margin();
    bold_off();
}

// The second and third columns' gutters in the 3-column layout; offset is
// the column's gutter position counted from the margin (41 or 82).
void gutter_of_three(const print_entry& e, long offset) {
    if (!group_start(e)) {
        blanks(1);
        return;
    }
    bold_on();
    put(e.last_name[0]);
    put(carriage_return);
    margin();
    blanks(offset);
    rule();
    put(carriage_return);
    margin();
    blanks(offset + 1);
    bold_off();
}

void printer_row(long s) {
    const long r = scrivo.rows;
    switch (scrivo.settings.columns_per_page) {
    case 1:
        gutter_first(slot_entry(s));
        entry_text(slot_entry(s), false);
        break;
    case 2:
        gutter_first(slot_entry(s));
        entry_text(slot_entry(s), true);
        gutter_second_of_two(slot_entry(s + r));
        entry_text(slot_entry(s + r), false);
        break;
    case 3:
        gutter_first(slot_entry(s));
        entry_text(slot_entry(s), true);
        gutter_of_three(slot_entry(s + r), 41);
        entry_text(slot_entry(s + r), true);
        gutter_of_three(slot_entry(s + 2 * r), 82);
        entry_text(slot_entry(s + 2 * r), true);
        break;
    default:
        break;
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
            // The column's entry some rows on is fetched ahead.
            __builtin_prefetch(&slot_entry(s + 6 + c * r));
        }
        line[n++] = '\n';
        put(std::string_view(line, n));
        break;
    }
    default:
        break;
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
    const std::size_t n = strnlen(ext, sizeof entry.phone_ext);
    if (n == 0 || ext[n - 1] == pad) {
        std::memset(ext, 0, sizeof entry.phone_ext);
        return;
    }
    if (n < width) {
        std::memmove(ext + width - n, ext, n);
        std::memset(ext, pad, width - n);
    }
    ext[width] = '\0';  // a longer text is cut to the nine characters
}

void prepare_entries() {
    const printer_settings& s = scrivo.settings;
    const bool pad = s.printer_disk == 0 && s.columns_per_page != 1;
    const long count = scrivo.entry_count;
    if (count > 0) scrivo.entry_table[0].group_mark = '*';
    for (long i = 0; i < count; ++i) {
        // The slot behind the last entry would get the mark too; it is
        // empty, and an empty slot never starts a group.
        if (i + 1 < count && scrivo.entry_table[i].last_name[0] != scrivo.entry_table[i + 1].last_name[0])
            scrivo.entry_table[i + 1].group_mark = '*';
        if (pad) pad_extension(scrivo.entry_table[i]);
    }
    scrivo.rows = s.rows_per_page < 0 ? 1 : s.rows_per_page;
    scrivo.entries_per_page = scrivo.rows * s.columns_per_page;
}


std::size_t join_name(const print_entry& entry, char* text) {
    // The names are copied with their whole fields, for which text has room;
    // the bytes behind each name are written over or left out.
    std::memcpy(text, entry.last_name, sizeof entry.last_name);
    std::size_t n = text_length(entry.last_name);
    if (entry.first_name[0] != '\0') {
        text[n++] = ',';
        text[n++] = ' ';
        std::memcpy(text + n, entry.first_name, sizeof entry.first_name);
        n += text_length(entry.first_name);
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
    for (;;) {
        ++s;
        if (printer) {
            put(row_start);
            printer_row(s);
        } else {
            disk_row(s);
        }
        if (columns == 2 || columns == 3) page_end(s);
        if (!holds_entry(s)) break;
    }
    if (printer) send_end_of_job();
}
