/*
 * Defines the one shared state, its reset, and the appending of report bytes.
 */
#include "printer/state.h"

#include <cstring>

scrivo_state state;

void scrivo_state::reset() {
    settings = printer_initial_settings;
    entry_table.clear();
    entry_count = 0;
    rows = 0;
    entries_per_page = 0;
    page_number = 1;
    page_limit = 0;
    // Clears text mode and the sink too, so set them after a reset.
    report_stream = report_output{};
}

void report_output::put(char c) {
    if (text_mode && c == '\n') bytes.push_back('\r');
    bytes.push_back(c);
}

void report_output::put(std::string_view text) {
    if (!text_mode) {
        bytes.append(text);
        return;
    }
    for (char c : text) put(c);
}

void report_output::put_blanks(long count) {
    // A negative count, cast to unsigned, would become huge.
    if (count > 0) bytes.append(static_cast<std::size_t>(count), ' ');
}
