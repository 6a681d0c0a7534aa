// The two data files written in the working directory from their values:
// "printer.cfg" from settings, "emplist.dat" from records.
#pragma once

#include <vector>

#include "common/record.h"
#include "common/settings.h"
#include "tests/support/record_bytes.h"
#include "tests/support/test_dir.h"

inline void write_settings(const printer_settings& s) { write_file_bytes(settings_file_name, format_settings(s)); }

inline void write_employees(const std::vector<employee_record>& records) {
    write_file_bytes("emplist.dat", bytes_of(records));
}
