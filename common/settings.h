// The printer settings of "printer.cfg": eleven numbers and one character,
// always in this order, written as one 34-byte line with no line end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/replace_file.h"

struct printer_settings {
    std::int16_t printer_hp;
    std::int16_t printer_epson;
    std::int16_t printer_disk;
    std::int16_t columns_per_page;
    std::int16_t rows_per_page;
    std::int16_t landscape;
    std::int16_t portrait;
    std::int16_t condensed;
    std::int16_t lines_per_inch;
    std::int16_t left_margin;
    std::int16_t display_color;
    char pad_char;
};

// The manager's values before any file is read.
constexpr printer_settings manager_initial_settings{0, 1, 0, 2, 50, 0, 1, 0, 6, 0, 0, ' '};

// The printer program's values before the file is read.
constexpr printer_settings printer_initial_settings{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ' '};

constexpr const char* settings_file_name = "printer.cfg";

// The file's bytes for a set of values: "%2d %2d ... %2d %c".
std::string format_settings(const printer_settings& s);

// Reads the values over s with the formatted-input rules of the file: each
// blank skips any white space, each number takes an optional sign and at most
// two digits, and the pad character is the next byte after the white space.
// Values that do not convert, and all after them, keep what s held.
void parse_settings(const std::string& bytes, printer_settings& s);

// Reads the file over s, to the end of what counts whatever its length.
// open (ENOENT: there is none) when it cannot be opened, read when a read
// fails; s is then unchanged.
failure load_settings_file(const char* path, printer_settings& s);

// The settings file's scratch name while it is replaced.
constexpr const char* settings_scratch_name = "printer.cfg.new";

// Replaces the settings file whole by the values (common/replace_file.h),
// so that it is never left empty or half-written and keeps its mode and
// group; when any step fails the old file stays as it was. The scratch
// name (settings_scratch_name) is fixed: hold the directory lock.
// The failure of the step that failed, if one did (file_replacement's).
failure save_settings_file(const char* path, const printer_settings& s);
