/*
 * Keeps the shared printer state and reads its entries by report position, within bounds.
 */
#include "printer/scrivo_state.h"

scrivo_state scrivo;

namespace {

const print_entry empty_entry{};

}  // namespace

void scrivo_state::reset() {
    settings = printer_initial_settings;
    entry_table.clear();
    entry_count = 0;
    sorted.clear();
    rows = 0;
    entries_per_page = 0;
    page_number = 1;
    page_limit = 0;
    report_date.clear();
    report_stream = report_output{};
}

const print_entry& slot_entry(long slot) {
    // Must come before table_index, which indexes sorted without a range check.
    if (slot < 0 || slot >= scrivo.entry_count) return empty_entry;
    return scrivo.entry_table[scrivo.table_index(slot)];
}

// Also false outside the filled part, where the name is all NUL.
bool holds_entry(long slot) { return slot_entry(slot).last_name[0] != '\0'; }
