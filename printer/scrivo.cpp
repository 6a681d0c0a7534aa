// The directory printer from start to end.
#include "printer/scrivo.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "printer/state.h"

namespace {

constexpr const char* file_not_found = "\nFile not found\n";

void build_report() {
    sort_entries();
    prepare_entries();
    state.report_stream.text_mode = state.settings.printer_disk != 0;
    print_report();
}

}  // namespace

int scrivo_main(int argc, char** argv) { return scrivo_main(argc, argv, stdout); }

int scrivo_main(int argc, char** argv, std::FILE* console) {
    state.reset();
    console_clear(console);
    if (argc < 2 || !argv[1]) return scrivo_exit_ok;
    const std::string selection = argv[1];
    console_start_line(console);

    if (!read_settings_file(settings_file_name, state.settings) || !select_entries(employee_file_name, selection)) {
        std::fputs(file_not_found, console);
        std::fflush(console);
        return scrivo_exit_failure;
    }

    report_destination destination;
    const bool opened = state.settings.printer_disk != 0 ? open_disk_file(destination, console)
                                                         : start_spooler(destination, console);
    if (!opened) return scrivo_exit_failure;
    // The report goes out in pieces while it is written.
    state.report_stream.bytes.reserve(2 * report_output::piece_size);
    state.report_stream.sink = [&destination](std::string_view piece) { send_piece(destination, piece); };
    build_report();
    state.report_stream.hand_on();
    state.report_stream.sink = nullptr;
    if (!finish_report(destination, console)) return scrivo_exit_failure;

    console_clear(console);
    return scrivo_exit_ok;
}

std::string render_report(const printer_settings& s, const std::vector<employee_record>& records,
                          const std::string& selection, const std::string& date) {
    const auto saved_date = report_date_override;
    report_date_override = date;
    state.reset();
    state.settings = s;
    for (const employee_record& rec : records) take_record(rec, selection);
    build_report();
    std::string bytes = std::move(state.report_stream.bytes);
    report_date_override = saved_date;
    state.reset();
    return bytes;
}
