#include "common/settings.h"

#include "common/record.h"
#include "common/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "common/file_io.h"

namespace {

std::int16_t* number_slot(printer_settings& s, int k) {
    std::int16_t* slots[] = {&s.printer_hp,     &s.printer_epson, &s.printer_disk, &s.columns_per_page,
                             &s.rows_per_page,  &s.landscape,     &s.portrait,     &s.condensed,
                             &s.lines_per_inch, &s.left_margin,   &s.display_color};
    return slots[k];
}

bool is_space(unsigned char c) { return std::isspace(c) != 0; }

}  // namespace

std::string format_settings(const printer_settings& s) {
    char buf[128];
    int n = std::snprintf(buf, sizeof buf, "%2d %2d %2d %2d %2d %2d %2d %2d %2d %2d %2d %c", s.printer_hp,
                          s.printer_epson, s.printer_disk, s.columns_per_page, s.rows_per_page, s.landscape, s.portrait,
                          s.condensed, s.lines_per_inch, s.left_margin, s.display_color, s.pad_char);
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

failure load_settings_file(const char* path, printer_settings& s) {
    const int fd = open_data_file(path, O_RDONLY);
    if (fd < 0) return failure_of(failed::open, path, errno);
    // The reader only ever skips a run of white space as a whole, so each
    // run is kept as one blank, and it takes at most two characters for
    // each number and one for the pad character: once that many others are
    // in, the rest cannot matter. A file of any length is so read to the
    // end of what counts, in little memory.
    constexpr std::size_t characters_that_count = 11 * 2 + 1;
    constexpr std::size_t read_size = 4096;
    std::string bytes;
    std::size_t others = 0;
    char buf[read_size];
    for (;;) {
        const ssize_t n = read_full(fd, buf, sizeof buf);
        if (n < 0) {
            const int err = errno;
            close(fd);
            return failure_of(failed::read, path, err);
        }
        for (ssize_t k = 0; k < n && others < characters_that_count; ++k) {
            const char c = buf[k];
            if (!is_space(static_cast<unsigned char>(c))) {
                bytes += c;
                ++others;
            } else if (bytes.empty() || bytes.back() != ' ') {
                bytes += ' ';
            }
        }
        if (static_cast<std::size_t>(n) < sizeof buf || others >= characters_that_count) break;
    }
    close(fd);
    parse_settings(bytes, s);
    return {};
}

failure save_settings_file(const char* path, const printer_settings& s) {
    replacement_options options;
    options.scratch_name = settings_scratch_name;
    const std::string text = format_settings(s);
    return replace_whole_file(path, text.data(), text.size(), options);
}
