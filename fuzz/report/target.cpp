// scrivo's whole pipeline on any settings and records: the bytes of
// "printer.cfg" read as the program reads them, the records of
// "emplist.dat" selected, sorted and laid out by the in-process renderer,
// and the report checked for what must hold for any input:
// - the program's reading of the employee file takes exactly the records
//   the selection rule takes, in file order, fields cut to fit;
// - it ends as its layout says (the printer end bytes; a row or the page-end
//   bytes of the disk file; nothing for a layout that has no rows);
// - every selected entry appears as often and in the order the layout's
//   rule gives: the slot texts of the rows a plain model of the row loop
//   walks are found in that order, and, where no text holds a line feed,
//   the report has exactly one line feed for each row, header and page end;
//   the 1-column disk file is checked whole, byte for byte;
// - nothing is written outside the report: no file appears in the current
//   directory and the printer's state is back at its start.
//
// The input: 34 bytes of "printer.cfg", one byte that chooses the
// selection, then the bytes of "emplist.dat".
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/record.h"
#include "common/settings.h"
#include "fuzz/check.h"
#include "printer/scrivo.h"
#include "printer/scrivo_state.h"
#include "printer/selection.h"

namespace {

constexpr std::size_t settings_bytes = 34;
constexpr std::size_t header_bytes = settings_bytes + 1;
constexpr const char* report_date = "12/22/26";
constexpr std::size_t name_width = 27;
constexpr std::size_t ext_width = 9;

// A text field as the printer copies it: up to its NUL, cut to width − 1.
template <std::size_t N>
std::string copied(const char (&field)[N]) {
    return std::string(field, strnlen(field, N - 1));
}

struct entry {
    std::string last, first, ext;
    char highlight;
    char group;
};

std::string left(const std::string& s, std::size_t width, char fill = ' ') {
    return s.size() < width ? s + std::string(width - s.size(), fill) : s;
}
std::string right(const std::string& s, std::size_t width, char fill = ' ') {
    return s.size() < width ? std::string(width - s.size(), fill) + s : s;
}

// Every line feed stored as CR LF, as the disk file holds it.
std::string as_text_file(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

std::string name_text(const entry& e, char pad) {
    std::string t = e.last;
    if (!e.first.empty()) t += ", " + e.first;
    if (!t.empty() && t[0] == ',') t.clear();
    t = left(t, name_width, pad);
    if (t[0] == pad) t.clear();
    return t;
}

std::string padded_extension(const std::string& ext, char pad) {
    if (ext.empty() || ext.back() == pad) return {};
    return right(ext, ext_width, pad);
}

std::string slot_text(const entry& e, char pad) {
    return std::string(1, ' ') + e.highlight + left(name_text(e, pad), name_width) + right(e.ext, ext_width);
}

// The row loop as the layout's rule gives it: which slots each row shows,
// and where pages end.
struct walk {
    std::vector<long> shown;  // the slots of every row, in order
    long rows = 0;
    long page_ends = 0;
    long page_ends_with_entry = 0;  // those whose last slot holds an entry
    bool ends_with_page_end = false;
};

walk walk_rows(long count, long columns, long rows_per_page) {
    walk w;
    const long r = rows_per_page < 0 ? 1 : rows_per_page;
    const long per_page = r * columns;
    const bool paged = columns == 2 || columns == 3;
    const long shown_columns = columns >= 1 && columns <= 3 ? columns : 0;
    long limit = per_page;
    for (long s = 0;; ++s) {
        ++w.rows;
        for (long c = 0; c < shown_columns; ++c) w.shown.push_back(s + c * r);
        w.ends_with_page_end = false;
        if (paged && s + (columns - 1) * r >= limit - 1) {
            s += (columns - 1) * r;
            ++w.page_ends;
            if (s >= 0 && s < count) ++w.page_ends_with_entry;
            w.ends_with_page_end = true;
            limit += per_page;
        }
        if (s < 0 || s >= count) break;
    }
    return w;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The program's own reading of "emplist.dat" takes the entries of the model,
// in file order, each field copied with NUL bytes behind its text.
void check_file_selection(std::string_view employee_file, const std::string& selection,
                          const std::vector<entry>& entries) {
    private_dir dir;
    write_new_file("emplist.dat", employee_file);
    scrivo.reset();
    const failure read = select_entries("emplist.dat", selection, no_lock_wait);
    require(!read, "the employee file is read to its end");
    require(scrivo.entry_count == static_cast<long>(entries.size()), "every selected record is taken, once");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const print_entry& p = scrivo.entry_table[i];
        const entry& e = entries[i];
        const auto field = [](const char* f, std::size_t width, const std::string& text) {
            return std::string(f, width) == text + std::string(width - text.size(), '\0');
        };
        require(field(p.last_name, sizeof p.last_name, e.last) && field(p.first_name, sizeof p.first_name, e.first) &&
                    field(p.phone_ext, sizeof p.phone_ext, e.ext) && p.highlight_flag == e.highlight &&
                    p.group_mark == e.group,
                "each entry holds its record's fields, cut to fit, NUL bytes behind");
    }
    scrivo.reset();
}

}  // namespace

void fuzz_report(const std::uint8_t* data, std::size_t size) {
    if (size < header_bytes) return;
    const std::string_view in = input_bytes(data, size);
    printer_settings s = printer_initial_settings;
    parse_settings(std::string(in.substr(0, settings_bytes)), s);

    std::vector<employee_record> records((in.size() - header_bytes) / employee_record_size);
    if (!records.empty()) std::memcpy(records.data(), in.data() + header_bytes, records.size() * employee_record_size);

    // The selection: "ALL", "all", or the department code of one record.
    const auto chooser = static_cast<unsigned char>(in[settings_bytes]);
    std::string selection = chooser % 4 == 0 ? select_all : chooser % 4 == 1 ? "all" : "";
    if (chooser % 4 >= 2 && !records.empty()) selection = field_text(records[(chooser / 4) % records.size()].dept_code);

    // The model: the selected entries, sorted, with their group marks.
    std::vector<entry> entries;
    for (const employee_record& r : records) {
        if (r.last_name[0] == '\0') continue;
        // The department code is compared over the whole field, NUL or not.
        if (selection != select_all && field_text(r.dept_code) != selection) continue;
        entries.push_back(
            {copied(r.last_name), copied(r.first_name), copied(r.phone_ext), r.highlight_flag, r.group_mark});
    }
    check_file_selection(in.substr(header_bytes), selection, entries);
    std::stable_sort(entries.begin(), entries.end(), [](const entry& a, const entry& b) {
        return std::lexicographical_compare(
            a.last.begin(), a.last.end(), b.last.begin(), b.last.end(),
            [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
    });
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (i == 0 || entries[i].last[0] != entries[i - 1].last[0]) entries[i].group = '*';

    const char pad = s.pad_char == '\0' ? ' ' : s.pad_char;
    const bool disk = s.printer_disk != 0;
    const long columns = s.columns_per_page;
    if (!disk && columns != 1)
        for (entry& e : entries) e.ext = padded_extension(e.ext, pad);

    std::string report;
    {
        private_dir dir;
        report = render_report_bytes(in.substr(0, settings_bytes), in.substr(header_bytes), selection, report_date);
        require(dir.names().empty(), "no file is written");
    }
    require(scrivo.entry_count == 0 && scrivo.entry_table.empty() && scrivo.report_stream.bytes.empty() &&
                scrivo.report_date.empty(),
            "the printer's state is back at its start");

    const long count = static_cast<long>(entries.size());
    if (disk && columns == 1) {
        std::string expected;
        for (const entry& e : entries) expected += left(e.last, 15) + left(e.first, 15) + right(e.ext, 9) + "\n";
        require(report == as_text_file(expected), "the 1-column disk file: one line an entry, in name order");
        return;
    }
    const bool paged = columns == 2 || columns == 3;
    if (disk && !paged) {
        require(report.empty(), "a disk layout with no rows writes nothing");
        return;
    }

    const walk w = walk_rows(count, columns, s.rows_per_page);
    if (disk)
        require(ends_with(report, w.ends_with_page_end ? "\x0c\r\n\r" : "\r\n"),
                "the disk file ends with its last row or the page-end bytes");
    else
        require(ends_with(report, s.printer_epson && s.condensed ? "\x12\x0c" : "\x0c"),
                "a printed report ends with the end bytes");

    // Every entry the rows show, in order.
    std::size_t at = 0;
    for (long slot : w.shown) {
        if (slot < 0 || slot >= count) continue;
        std::string text = slot_text(entries[static_cast<std::size_t>(slot)], pad);
        if (disk) text = as_text_file(text);
        const std::size_t found = report.find(text, at);
        require(found != std::string::npos, "every entry appears as the layout's rows show it, in order");
        at = found + text.size();
    }

    // One line feed for each row, header and page end, where no text adds
    // one of its own.
    const bool line_feed_in_text =
        pad == '\n' || std::any_of(entries.begin(), entries.end(), [](const entry& e) {
            return e.highlight == '\n' || (e.last + e.first + e.ext).find('\n') != std::string::npos;
        });
    if (line_feed_in_text) return;
    const long line_feeds = static_cast<long>(std::count(report.begin(), report.end(), '\n'));
    if (disk) {
        require(line_feeds == w.rows + w.page_ends, "one line for each row and each page end");
    } else {
        const long headers = 1 + (paged ? w.page_ends_with_entry : 0);
        require(line_feeds == w.rows + headers * (paged ? 2 : 1), "one row start for each row and header");
    }
}
