#include "common/settings.h"

#include "common/record.h"
#include "common/replace_file.h"

#include <cctype>
#include <cstdio>

namespace {

std::int16_t* number_slot(printer_settings& s, int k) {
    std::int16_t* slots[] = {&s.printer_hp,   &s.printer_epson,    &s.printer_disk,
                             &s.columns_per_page, &s.rows_per_page, &s.landscape,
                             &s.portrait,     &s.condensed,        &s.lines_per_inch,
                             &s.left_margin,  &s.display_color};
    return slots[k];
}

bool is_space(unsigned char c) { return std::isspace(c) != 0; }

}  // namespace

std::string format_settings(const printer_settings& s) {
    char buf[128];
    int n = std::snprintf(buf, sizeof buf, "%2d %2d %2d %2d %2d %2d %2d %2d %2d %2d %2d %c",
                          s.printer_hp, s.printer_epson, s.printer_disk, s.columns_per_page,
                          s.rows_per_page, s.landscape, s.portrait, s.condensed,
                          s.lines_per_inch, s.left_margin, s.display_color, s.pad_char);
    return std::string(buf, static_cast<std::size_t>(n));
}

void parse_settings(const std::string& bytes, printer_settings& s) {
    std::size_t pos = 0;
    const std::size_t end = bytes.size();
    auto skip_space = [&] {
        while (pos < end && is_space(static_cast<unsigned char>(bytes[pos]))) ++pos;
    };
    for (int k = 0; k < 11; ++k) {
        if (k > 0) skip_space();  // the blank between two conversions
        skip_space();             // %d skips leading white space itself
        // At most two characters: an optional sign counts as one of them.
        std::size_t p = pos;
        bool negative = false;
        std::size_t width = 2;
        if (p < end && (bytes[p] == '+' || bytes[p] == '-')) {
            negative = bytes[p] == '-';
            ++p;
            --width;
        }
        int value = 0;
        std::size_t digits = 0;
        while (digits < width && p < end && std::isdigit(static_cast<unsigned char>(bytes[p]))) {
            value = value * 10 + (bytes[p] - '0');
            ++p;
            ++digits;
        }
        if (digits == 0) return;  // matching failure: this and the rest stay
        pos = p;
        *number_slot(s, k) = static_cast<std::int16_t>(negative ? -value : value);
    }
    skip_space();
    if (pos < end) s.pad_char = bytes[pos];
}

bool read_settings_file(const char* path, printer_settings& s) {
    std::FILE* f = open_for_reading(path);
    if (!f) return false;
    std::string bytes;
    char buf[256];
    std::size_t n;
    // The format never reads far: a few hundred bytes hold anything it can use.
    while (bytes.size() < 4096 && (n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
    parse_settings(bytes, s);
    return true;
}

settings_writer::~settings_writer() { abandon(); }

bool settings_writer::begin(const char* path) {
    replacement_options options;
    options.scratch_name = settings_scratch_name;
    return replacement_.begin(path, options);
}

void settings_writer::abandon() { replacement_.abandon(); }

bool settings_writer::commit(const printer_settings& s) {
    if (!replacement_.active()) return false;
    const std::string text = format_settings(s);
    return replacement_.write(text.data(), text.size()) && replacement_.commit();
}

bool write_settings_file(const char* path, const printer_settings& s) {
    settings_writer w;
    return w.begin(path) && w.commit(s);
}
