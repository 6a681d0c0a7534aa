// The "printer.cfg" reader on any bytes, against the C library's own
// formatted input with the file's format, which is what the reader follows.
// The input is the content of the file.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/settings.h"
#include "fuzz/check.h"

namespace {

constexpr int number_count = 11;
constexpr const char* settings_format = "%2d %2d %2d %2d %2d %2d %2d %2d %2d %2d %2d %c";
// The length of the file the setup screen writes.
constexpr std::size_t written_length = 34;

void numbers_of(const printer_settings& s, int (&n)[number_count]) {
    const std::int16_t values[number_count] = {s.printer_hp,     s.printer_epson, s.printer_disk, s.columns_per_page,
                                               s.rows_per_page,  s.landscape,     s.portrait,     s.condensed,
                                               s.lines_per_inch, s.left_margin,   s.display_color};
    for (int k = 0; k < number_count; ++k) n[k] = values[k];
}

bool same(const printer_settings& a, const printer_settings& b) {
    int x[number_count], y[number_count];
    numbers_of(a, x);
    numbers_of(b, y);
    return std::memcmp(x, y, sizeof x) == 0 && a.pad_char == b.pad_char;
}

// sscanf over the bytes, values it does not convert kept as they were.
// Only for bytes without a NUL, where the string ends for sscanf.
void scan_reference(const std::string& bytes, const printer_settings& start, int (&n)[number_count], char& pad) {
    numbers_of(start, n);
    pad = start.pad_char;
    std::sscanf(bytes.c_str(), settings_format, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9],
                &n[10], &pad);
}

void check_from(const std::string& bytes, const printer_settings& start) {
    printer_settings s = start;
    parse_settings(bytes, s);

    int n[number_count];
    numbers_of(s, n);
    for (int v : n) require(v >= -9 && v <= 99, "a number of at most two characters, sign included");

    if (bytes.find('\0') == std::string::npos) {
        int ref[number_count];
        char pad;
        scan_reference(bytes, start, ref, pad);
        require(std::memcmp(n, ref, sizeof n) == 0, "the numbers read as sscanf reads them");
        require(s.pad_char == pad, "the pad character read as sscanf reads it");
    }

    // What the setup screen writes for these values is 34 bytes and reads
    // back as the same values; a white-space pad character reads back as
    // the reader's start value.
    const std::string written = format_settings(s);
    require(written.size() == written_length, "the written file is 34 bytes");
    printer_settings back = start;
    parse_settings(written, back);
    printer_settings expected = s;
    if (std::isspace(static_cast<unsigned char>(s.pad_char))) expected.pad_char = start.pad_char;
    require(same(back, expected), "written values read back unchanged");
}

}  // namespace

void fuzz_settings_file(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(input_bytes(data, size));
    check_from(bytes, printer_initial_settings);
    check_from(bytes, manager_initial_settings);

    // The file reader reads what the buffer reader reads.
    memory_file file(bytes);
    printer_settings from_file = printer_initial_settings;
    require(!load_settings_file(file.path(), from_file), "a regular file opens");
    printer_settings from_bytes = printer_initial_settings;
    parse_settings(bytes, from_bytes);
    require(same(from_file, from_bytes), "the file reads as its bytes do");
}
