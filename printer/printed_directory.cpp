#include "printer/printed_directory.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "printer/console.h"
#include "printer/scrivo_state.h"
#include "printer/selection.h"
#include "printer/web_page.h"

namespace {

bool read_and_write(const directory_request& request, const directory_form& form, const byte_sink& write,
                    std::string& error) {
    scrivo.reset();
    scrivo.settings = manager_initial_settings;
    if (const failure read = load_settings_file(settings_file_name, scrivo.settings); read && read.error != ENOENT) {
        error = std::string(settings_file_name) + ": " + reason_text(read.error);
        return false;
    }
    if (const failure f = select_entries(employee_file_name, request.selection, request.wait_for_lock)) {
        const std::string why = f == failed::busy         ? std::string("another manager is changing the directory")
                                : f.error == EINVAL && f == failed::open ? std::string(not_a_regular_file)
                                                                         : f.why();
        error = f.file + ": " + why;
        return false;
    }
    return form(write, error);
}

}  // namespace

bool write_printed_directory(const directory_request& request, const directory_form& form, const byte_sink& write,
                             std::string& error) {
    bool done = false;
    try {
        done = read_and_write(request, form, write, error);
    } catch (const std::bad_alloc&) {
        error = std::string(employee_file_name) + ": " + reason_text(ENOMEM);
    }
    scrivo.reset();
    return done;
}

directory_form web_page_form(const std::string& selection, const std::string& date) {
    web_page_options options;
    options.selection = selection;
    options.date = date;
    return [options](const byte_sink& write, std::string&) { return write_web_page(options, write); };
}
