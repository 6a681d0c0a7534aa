// The manager's entry point: the options for the shell run without a
// terminal; otherwise the terminal is started here and restored on every
// way out, whatever the manager's screens do.
#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/command_line.h"
#include "manager/state.h"
#include "printer/printed_directory.h"
#include "screen/terminal.h"

// A shell command that stops on an unexpected error ends as a usage error does.
constexpr int shell_error_status = 2;

namespace {

// --export pdf and html: the printed directory, made by the printer's code.
bool write_printed_form(const printed_form_request& r, const std::function<bool(std::string_view)>& write,
                        std::string& error) {
    directory_request request;
    request.form = r.form == printed_form::pdf ? directory_form::pdf : directory_form::web_page;
    request.selection = r.selection;
    if (r.paper.empty() || !paper_named(r.paper, request.paper)) request.paper = locale_paper();
    return write_printed_directory(request, write, error);
}

}  // namespace

int main(int argc, char** argv) {
    // Under a file-size limit (ulimit -f) a write past it would end the
    // program by SIGXFSZ, the screen still up and the write unreported.
    // Ignored, such a write fails with EFBIG and is said as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (is_shell_command(args)) {
        try {
            return run_shell_command(args, stdout, stderr, write_printed_form);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ringwell: %s\n", e.what());
            return shell_error_status;
        }
    }
    if (!wn_start_terminal("Ringwell")) {
        std::fprintf(stderr, "ringwell: no usable terminal (standard input and output must be a terminal, with TERM set)\n");
        return 1;
    }
    int status = 0;
    try {
        status = ringwell_main(argc, argv);
    } catch (const manager_exit& e) {
        status = e.status;
    } catch (const std::exception& e) {
        wn_stop_terminal();
        std::fprintf(stderr, "ringwell: %s\n", e.what());
        return 1;
    } catch (...) {
        wn_stop_terminal();
        std::fprintf(stderr, "ringwell: stopped by an unexpected error\n");
        return 1;
    }
    wn_stop_terminal();
    return status;
}
