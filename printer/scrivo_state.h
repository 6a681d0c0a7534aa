// The directory printer's state, all of it in one place: the settings read,
// the entry table, the page counters, the date of the report and the report
// as it is written. Every step of the program (selection.h, sorting.h,
// layout.h, control_codes.h) works on it; a test resets it with reset().
#pragma once

#include <string>
#include <vector>

#include "common/settings.h"
#include "printer/big_arrays.h"
#include "printer/report_output.h"

// One selected employee: the directory fields of its record. Every text
// field holds a NUL inside its width and only NUL bytes behind it.
struct print_entry {
    char last_name[16];
    char first_name[16];
    char phone_ext[10];
    char dept_code[6];
    char highlight_flag;
    char group_mark;
};

struct scrivo_state {
    printer_settings settings;  // as read from "printer.cfg"

    // The selected entries, filled from slot 0 upward. The table grows with
    // the file, so no entry is ever left out; every slot outside the filled
    // part (below 0 or at entry_count and beyond) counts as empty.
    big_array<print_entry> entry_table;
    long entry_count;

    // The rows of a page that the 2- and 3-column layouts use. A
    // rows_per_page below 0, which the settings file can hold, is taken as
    // 1: each page holds one row, the columns show consecutive entries, and
    // every entry is printed once. (0 keeps its own rule: every row ends a
    // page and all columns of the row show the same entry.)
    long rows;
    long entries_per_page;  // rows × columns_per_page

    long page_number;  // the number the next page header shows
    long page_limit;   // one past the last slot of the current page

    // The date the first page header shows, "MM/DD/YY": today's, set once
    // when the program starts (or the one a caller of render_report gives).
    std::string report_date;

    report_output report_stream;

    // Back to the values before anything was read.
    void reset();
};

// The printer program's state.
extern scrivo_state scrivo;

// The slot's entry, or an all-zero empty entry outside the filled part.
const print_entry& slot_entry(long slot);
// Whether the slot holds an entry (a non-empty last name).
bool holds_entry(long slot);
