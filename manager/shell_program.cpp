#include "manager/shell_program.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace {

// A shell command that stops on an unexpected error ends as a usage error does.
constexpr int shell_error_status = 2;

}  // namespace

printed_form_writer printed_form_writer_for(
    std::function<directory_form(const printed_form_request& request)> make_form) {
    return [make_form = std::move(make_form)](const printed_form_request& r,
                                              const std::function<bool(std::string_view)>& write) {
        directory_request request;
        request.selection = r.selection;
        failure f = write_directory_form(request, make_form(r), write);
        // Said in the printer's words, as scrivo --pdf says them.
        if (f && f != failed::write) f = {f.what, f.file, 0, printed_directory_reason(f)};
        return f;
    };
}

printed_form_writer web_page_writer() {
    return printed_form_writer_for([](const printed_form_request& r) { return web_page_form(r.selection, ""); });
}

int run_shell_program(const std::vector<std::string>& args, const shell_parts& parts) {
    try {
        return run_shell_command(args, stdout, stderr, parts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ringwell: %s\n", e.what());
        return shell_error_status;
    }
}
