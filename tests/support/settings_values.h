// Printer settings for tests, written as a named base and the values that
// differ from it, with designated initialisers:
//
//     changed(hp_base, {.columns_per_page = 3, .landscape = 1, .portrait = 0})
//
// instead of eleven numbers whose order the reader must know.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/settings.h"

// The values that differ from a base; those left out keep the base's.
struct settings_change {
    std::optional<std::int16_t> printer_hp{}, printer_epson{}, printer_disk{}, columns_per_page{}, rows_per_page{},
        landscape{}, portrait{}, condensed{}, lines_per_inch{}, left_margin{}, display_color{};
    std::optional<char> pad_char{};
};

constexpr printer_settings changed(printer_settings s, const settings_change& c) {
    auto take = [](auto& field, const auto& value) {
        if (value) field = *value;
    };
    take(s.printer_hp, c.printer_hp);
    take(s.printer_epson, c.printer_epson);
    take(s.printer_disk, c.printer_disk);
    take(s.columns_per_page, c.columns_per_page);
    take(s.rows_per_page, c.rows_per_page);
    take(s.landscape, c.landscape);
    take(s.portrait, c.portrait);
    take(s.condensed, c.condensed);
    take(s.lines_per_inch, c.lines_per_inch);
    take(s.left_margin, c.left_margin);
    take(s.display_color, c.display_color);
    take(s.pad_char, c.pad_char);
    return s;
}

// Two columns of 50 rows, portrait, 6 lines per inch, no margin, not
// condensed, a blank pad character and a monochrome display, for each kind
// of printer (the Epson base is also the manager's start-up values).
constexpr printer_settings epson_base{.printer_hp = 0,
                                      .printer_epson = 1,
                                      .printer_disk = 0,
                                      .columns_per_page = 2,
                                      .rows_per_page = 50,
                                      .landscape = 0,
                                      .portrait = 1,
                                      .condensed = 0,
                                      .lines_per_inch = 6,
                                      .left_margin = 0,
                                      .display_color = 0,
                                      .pad_char = ' '};
constexpr printer_settings hp_base = changed(epson_base, {.printer_hp = 1, .printer_epson = 0});
// The Epson base as "printer.cfg" holds it: the file the manager writes
// with its start-up values.
inline const std::string epson_base_bytes = " 0  1  0  2 50  0  1  0  6  0  0  ";

constexpr printer_settings generic_base = changed(epson_base, {.printer_epson = 0});
constexpr printer_settings disk_base = changed(epson_base, {.printer_epson = 0, .printer_disk = 1});
