// The directory printer from start to end.
#include "printer/scrivo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "common/version.h"
#include "printer/console.h"
#include "printer/control_codes.h"
#include "printer/destinations.h"
#include "printer/layout.h"
#include "printer/pdf_command.h"
#include "printer/scrivo_state.h"
#include "printer/selection.h"
#include "printer/sorting.h"

namespace {

constexpr const char* file_not_found = "\nFile not found\n";

constexpr const char* usage_text =
    "Usage: scrivo ALL | DEPT\n"
    "       scrivo --pdf FILE [--paper a4|letter] [ALL | DEPT]\n"
    "       scrivo --help | --version\n"
    "\n"
    "Prints the staff directory of \"emplist.dat\" in the current directory,\n"
    "sorted by last name, in the layout \"printer.cfg\" chooses: through the print\n"
    "spooler (lp, the default destination), or to the file \"directry.prn\", which\n"
    "is replaced whole.\n"
    "\n"
    "  --pdf FILE    write the directory as a PDF to FILE (- for standard\n"
    "                output), laid out as the printout; FILE is replaced whole\n"
    "  --paper SIZE  the PDF's paper, a4 or letter (default: the locale's)\n"
    "  ALL           every entry\n"
    "  DEPT          only the entries whose department code is exactly DEPT\n"
    "                (letter case counts; codes hold at most five characters)\n"
    "  --help        show this help\n"
    "  --version     show the version\n"
    "\n"
    "Only the first argument is used. Exit status: 0 when the report was\n"
    "written, 1 when it was not (the reason on standard error, as\n"
    "\"scrivo: FILE: REASON\"), 2 for a usage error.\n";

constexpr const char* help_option = "--help";
constexpr const char* version_option = "--version";
// The most characters a department code holds: a longer argument can select
// nothing, so one that starts with "--" is taken for a mistyped option.
constexpr std::size_t dept_code_room = sizeof(employee_record::dept_code) - 1;

bool is_mistyped_option(const std::string& argument) {
    return argument.size() > dept_code_room && argument.rfind("--", 0) == 0;
}

constexpr const char* directory_busy = "Another manager is changing the directory";

// A data file that cannot be opened: the console says "File not found"
// whatever the reason, which the error stream gives. Only a regular file
// opens; another kind in its place fails with EINVAL.
run_failure not_opened(const char* file, int error) {
    return {file_not_found, file, error == EINVAL ? not_a_regular_file : reason_text(error)};
}

void build_report() {
    sort_entries();
    prepare_entries();
    scrivo.report_stream.text_mode = scrivo.settings.printer_disk != 0;
    print_report();
}

// Renders with the entries already taken into the table, and leaves the
// state as it was at start.
std::string rendered(const std::string& date) {
    scrivo.report_date = date;
    build_report();
    std::string bytes = std::move(scrivo.report_stream.bytes);
    scrivo.reset();
    return bytes;
}

int fail(const scrivo_context& context, const run_failure& failure) {
    report_failure(context.console, context.errors, failure);
    return scrivo_exit_failure;
}

// The employee file could not be read to its end.
run_failure not_read(const std::string& file, const std::string& reason) {
    return {std::string("Can not read ") + employee_file_name + ": " + reason, file, reason};
}

// From the employee file to the report's destination.
int print_directory(const scrivo_context& context, const std::string& selection) {
    if (const failure f = select_entries(employee_file_name, selection, context.wait_for_lock)) {
        if (f == failed::open && f.error == 0) return fail(context, {file_not_found, f.file, f.why()});
        if (f == failed::open) return fail(context, not_opened(f.file.c_str(), f.error));
        return fail(context, not_read(f.file, f == failed::busy ? directory_busy : f.why()));
    }

    report_destination destination;
    const bool opened = scrivo.settings.printer_disk != 0 ? open_disk_file(destination) : start_spooler(destination);
    if (!opened) return fail(context, destination.failure);
    // The report goes out in pieces while it is written. The disk file takes
    // pieces as large as the replacement's own buffer, which then go
    // straight to the file instead of being copied there first.
    if (destination.disk) scrivo.report_stream.piece_size = replacement_buffer_size;
    scrivo.report_stream.bytes.reserve(2 * scrivo.report_stream.piece_size);
    scrivo.report_stream.sink = [&destination](std::string_view piece) { send_piece(destination, piece); };
    build_report();
    scrivo.report_stream.hand_on();
    scrivo.report_stream.sink = nullptr;
    const bool finished = finish_report(destination);
    // What the spooler said on its error output goes on to ours.
    std::fputs(destination.spooler_words.c_str(), context.errors);
    if (!finished) return fail(context, destination.failure);

    console_clear(context.console);
    return scrivo_exit_ok;
}

// The status of an option that writes to standard output: a failure, said
// on the error output, when what it wrote could not be written.
int output_flushed(const scrivo_context& context) {
    if (std::fflush(context.out) == 0 && !std::ferror(context.out)) return scrivo_exit_ok;
    std::fprintf(context.errors, "scrivo: standard output: %s\n", std::strerror(errno));
    return scrivo_exit_failure;
}

}  // namespace

int scrivo_main(int argc, char** argv) { return scrivo_main(argc, argv, scrivo_context{}); }

int scrivo_main(int argc, char** argv, std::FILE* console) {
    scrivo_context context;
    context.console = console;
    return scrivo_main(argc, argv, context);
}

int scrivo_main(int argc, char** argv, const scrivo_context& context) {
    // The options and usage errors touch neither the screen nor a file.
    if (argc < 2 || !argv[1]) {
        std::fputs(usage_text, context.errors);
        return scrivo_exit_usage;
    }
    const std::string selection = argv[1];
    if (const std::vector<std::string> args(argv + 1, argv + argc); is_pdf_command(args))
        return run_pdf_command(args, context);
    if (selection == help_option) {
        std::fputs(usage_text, context.out);
        return output_flushed(context);
    }
    if (selection == version_option) {
        std::fputs(version_text("scrivo").c_str(), context.out);
        return output_flushed(context);
    }
    if (is_mistyped_option(selection)) {
        std::fprintf(context.errors, "scrivo: unknown option '%s'\nTry 'scrivo --help' for more information.\n",
                     selection.c_str());
        return scrivo_exit_usage;
    }

    scrivo.reset();
    scrivo.report_date = context.date.empty() ? date_text() : context.date;
    console_clear(context.console);
    console_start_line(context.console);
    if (const failure read = load_settings_file(settings_file_name, scrivo.settings))
        return fail(context, not_opened(settings_file_name, read.error));
    try {
        return print_directory(context, selection_from_argument(selection));
    } catch (const std::bad_alloc&) {
        // An employee file too large for the machine's memory.
        return fail(context, not_read(employee_file_name, reason_text(ENOMEM)));
    }
}

std::string render_report(const printer_settings& s, const std::vector<employee_record>& records,
                          const std::string& selection, const std::string& date) {
    scrivo.reset();
    scrivo.settings = s;
    for (const employee_record& rec : records) take_record(rec, selection);
    return rendered(date);
}

std::string render_report_bytes(std::string_view settings_file, std::string_view employee_file,
                                const std::string& selection, const std::string& date) {
    scrivo.reset();
    parse_settings(std::string(settings_file), scrivo.settings);
    take_records(employee_file, selection);
    return rendered(date);
}
