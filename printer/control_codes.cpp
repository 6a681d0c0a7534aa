/*
 * Turns the settings in the shared scrivo state into printer bytes and writes them to its report
 * stream. The layout sends the set-up before the first page header and the end of job after the
 * last row. Bold sequences are also returned as text, so that a row can be built whole before it
 * is written.
 */
#include "printer/control_codes.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "printer/scrivo_state.h"

namespace {

void put(std::string_view text) { scrivo.report_stream.put(text); }

// ESC followed by the text, as the formats "%c..." write it.
void escape(std::string_view text) {
    scrivo.report_stream.put(esc);
    put(text);
}

void hp_pitch() {
    const printer_settings& s = scrivo.settings;
    const bool three = s.columns_per_page == 3;
    const bool one_or_two = s.columns_per_page == 1 || s.columns_per_page == 2;
    if (three && s.landscape && !s.condensed) {
        escape("(s10H");
        escape("(s4T");
        escape("&k10.3H ");
    } else if (three && s.landscape && s.condensed) {
        escape("(s0T");
        escape("(s12H");
    } else if (one_or_two && !s.condensed) {
        escape("(s10H");
        escape("(s4T");
    } else if (s.condensed) {
        // Reached when condensed with one or two columns, or with three columns that are not
        // landscape.
        escape("(s0T");
        escape("(s12H");
    }
    // A 3-column report neither landscape nor condensed gets no pitch.
}

}  // namespace

void send_printer_setup() {
    const printer_settings& s = scrivo.settings;
    if (s.printer_hp) {
        if (s.landscape)
            escape("&l1O");
        else if (s.portrait)
            escape("&l0O");
        hp_pitch();
        escape("&l" + std::to_string(s.lines_per_inch) + "D");
        // A left margin of 5 sends ESC "&a5L"; the layout then adds no margin blanks to HP rows.
        escape("&a" + std::to_string(s.left_margin) + "L");
    }
    if (s.printer_epson) {
        switch (s.lines_per_inch) {
        case 6: escape("2"); break;
        case 8: escape("0"); break;
        // Hex 12 is 18, and 18/72 inch is a quarter inch: four lines to the inch.
        case 4: escape("A\x12"); break;
        default: break;  // the printer keeps its spacing
        }
        if (s.condensed) escape("\x0f");
    }
}

std::string_view bold_on_sequence() {
    const printer_settings& s = scrivo.settings;
    if (s.printer_disk) return {};
    // The literal is split before E because a hex escape takes in every hex digit that follows; G
    // is not one.
    if (s.printer_epson)
        return s.condensed ? "\x1bG"
                           : "\x1b"
                             "E\x1bG";
    if (s.printer_hp) return "\x1b(s3B";
    return {};
}

std::string_view bold_off_sequence() {
    const printer_settings& s = scrivo.settings;
    if (s.printer_disk) return {};
    if (s.printer_epson)
        return s.condensed ? "\x1bH"
                           : "\x1b"
                             "F\x1bH";
    if (s.printer_hp) return "\x1b(s0B";
    return {};
}

void bold_on() { put(bold_on_sequence()); }
void bold_off() { put(bold_off_sequence()); }

void send_end_of_job() {
    const printer_settings& s = scrivo.settings;
    // Undoes the condensed mode begun in send_printer_setup, which would otherwise carry over into
    // the next job.
    if (s.printer_epson && s.condensed) scrivo.report_stream.put(dc2);
    scrivo.report_stream.put(form_feed);
}

std::string date_text(int year, int month, int day) {
    char text[32];
    // Adding 100 keeps a negative year's remainder in range: -1 gives 99, and 2005 gives "05".
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, day, ((year % 100) + 100) % 100);
    return text;
}

std::string date_text(const std::tm& date) { return date_text(date.tm_year + 1900, date.tm_mon + 1, date.tm_mday); }

std::string date_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return date_text(local);
}
