// The pieces of the printer tests' expected byte streams, written from their
// format strings.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/record.h"
#include "common/settings.h"
#include "tests/support/byte_compare.h"
#include "tests/support/record_bytes.h"
#include "tests/support/settings_values.h"

namespace printer_bytes {

inline const std::string ESC = "\x1b";
inline const std::string row_start = "\n\r";  // LF CR

inline std::string blanks(std::size_t n) { return std::string(n, ' '); }
inline std::string rule() { return std::string(39, '_'); }

// " %c%-27s%9s" with a highlight byte, a name text and an extension.
inline std::string slot(char flag, const std::string& name, const std::string& ext) {
    char buf[256];
    const int n = std::snprintf(buf, sizeof buf, " %c%-27s%9s", flag, name.c_str(), ext.c_str());
    return std::string(buf, static_cast<std::size_t>(n));
}
// The slot text of an empty slot: a blank, the zero byte and 36 blanks.
inline std::string empty_slot() { return slot('\0', "", ""); }

// A name text filled with a pad character to 27 characters.
inline std::string filled(const std::string& text, char pad) {
    return text.size() < 27 ? text + std::string(27 - text.size(), pad) : text;
}

// One row of the 1-column disk layout as the file stores it.
inline std::string disk_line(const std::string& last, const std::string& first, const std::string& ext) {
    char buf[256];
    const int n = std::snprintf(buf, sizeof buf, "%-15s%-15s%9s\r\n", last.c_str(), first.c_str(), ext.c_str());
    return std::string(buf, static_cast<std::size_t>(n));
}

inline const std::string disk_page_end = "\x0c\x0d\x0a\x0d";

}  // namespace printer_bytes
