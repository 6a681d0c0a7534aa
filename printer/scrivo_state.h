// The directory printer's state, all of it in one place: the settings read,
// the entry table, the page counters, the date of the report and the report
// as it is written. Every step of the program (selection.h, sorting.h,
// layout.h, control_codes.h) works on it; a test resets it with reset().
#pragma once

#include <cstdint>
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

// A filled slot of the entry table with the first twelve bytes of its last
// name beside it (bytes 0 to 7 and 8 to 11 as numbers whose first byte is the
// most significant, so that they compare as the bytes do, unsigned). The sort
// moves these, 16 bytes each, and never the entries themselves.
struct sort_key {
    std::uint64_t head;
    std::uint32_t tail;
    std::uint32_t slot;
};

struct scrivo_state {
    printer_settings settings;  // as read from "printer.cfg"

    // The selected entries, filled from slot 0 upward. The table grows with
    // the file, so no entry is ever left out; every slot outside the filled
    // part (below 0 or at entry_count and beyond) counts as empty.
    big_array<print_entry> entry_table;
    long entry_count;
    // Once sorted (sorting.h), the slots in the order of their last names,
    // one key for each filled slot; empty before. The report is written
    // straight from this order, so the entries never move and no second
    // table is made.
    big_array<sort_key> sorted;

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

    // Where the entry at the slot's place in the report is in the table.
    std::size_t table_index(long slot) const {
        const auto i = static_cast<std::size_t>(slot);
        return sorted.empty() ? i : sorted[i].slot;
    }
};

// The printer program's state.
extern scrivo_state scrivo;

// The entry at the slot's place in the report (in sorted order once sorted),
// or an all-zero empty entry outside the filled part.
const print_entry& slot_entry(long slot);
// The same entry, to be changed (slot within the filled part).
inline print_entry& slot_entry_for_change(long slot) { return scrivo.entry_table[scrivo.table_index(slot)]; }
// Starts fetching the slot's entry, which is about to be read: in sorted
// order the entries come from all over the table, and a fetch started a few
// entries ahead is done by the time it is needed. An entry may lie across
// two cache lines; both are fetched. Inlined always: a call to a function
// without side effects would be dropped before it is inlined, fetch and all.
[[gnu::always_inline]] inline void prefetch_slot(long slot) {
    if (slot >= 0 && slot < scrivo.entry_count) {
        const char* e = reinterpret_cast<const char*>(&scrivo.entry_table[scrivo.table_index(slot)]);
        __builtin_prefetch(e);
        __builtin_prefetch(e + sizeof(print_entry) - 1);
    }
}
// Whether the slot holds an entry (a non-empty last name).
bool holds_entry(long slot);
