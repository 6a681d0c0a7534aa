/*
 * Loads the settings and the selected entries into the shared printer state, then lets the given
 * form write from it. The state is reset before and after each run, so runs cannot overlap.
 * Failures come back as values, which the text functions put into words.
 */
#include "printer/printed_directory.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "printer/console.h"
#include "printer/scrivo_state.h"
#include "printer/selection.h"
#include "printer/web_page.h"

namespace {

failure read_and_write(const directory_request& request, const directory_form& form, const byte_sink& write) {
    scrivo.reset();
    // Set before loading, because a missing settings file (ENOENT) is no failure and the run goes
    // on with these.
    scrivo.settings = manager_initial_settings;
    if (failure read = load_settings_file(settings_file_name, scrivo.settings); read && read.error != ENOENT)
        return read;
    if (failure f = select_entries(employee_file_name, request.selection, request.wait_for_lock)) return f;
    return form(write);
}

}  // namespace

failure write_directory_form(const directory_request& request, const directory_form& form, const byte_sink& write) {
    failure f;
    try {
        f = read_and_write(request, form, write);
    } catch (const std::bad_alloc&) {
        // Memory running out anywhere in the run, even while the form writes, is reported as a
        // failed read of the employee file.
        f = failure_of(failed::read, employee_file_name, ENOMEM);
    }
    scrivo.reset();
    return f;
}

std::string printed_directory_reason(const failure& f) {
    if (f == failed::busy) return "another manager is changing the directory";
    if (f == failed::open && f.error == EINVAL) return not_a_regular_file;
    return f.error != 0 ? reason_text(f.error) : f.reason;
}

std::string printed_directory_failure_text(const failure& f) {
    return f.file.empty() ? printed_directory_reason(f) : f.file + ": " + printed_directory_reason(f);
}

directory_form web_page_form(const std::string& selection, const std::string& date) {
    web_page_options options;
    options.selection = selection;
    options.date = date;
    // The options are captured by value, so the form may outlive this call.
    return [options](const byte_sink& write) { return write_web_page(options, write) ? failure{} : piece_refused(); };
}
