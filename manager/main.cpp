// The manager's entry point: the options for the shell run without a
// terminal; otherwise the terminal is started here and restored on every
// way out, whatever the manager's screens do.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/helper_program.h"
#include "manager/shell_program.h"
#include "manager/state.h"
#include "screen/terminal.h"

int main(int argc, char** argv) {
    // Under a file-size limit (ulimit -f) a write past it would end the
    // program by SIGXFSZ, the screen still up and the write unreported.
    // Ignored, such a write fails with EFBIG and is said as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (is_shell_command(args)) {
        // The commands that need cairo and pango or libldap are left to the
        // helper programs that link them: this process becomes the helper,
        // and goes on here only when it cannot be started.
        const auto become = [&args](const char* what, const char* name) {
            const failure f = become_helper(name, args);
            std::fprintf(stderr, "ringwell: %s\n", helper_failure_text(what, f).c_str());
            return 1;
        };
        switch (shell_command_part(args)) {
        case shell_part::pdf: return become("PDF writer", pdf_export_program);
        case shell_part::ldap: return become("LDAP helper", ldap_program);
        case shell_part::none: break;
        }
        shell_parts parts;
        parts.web_page = web_page_writer();
        return run_shell_program(args, parts);
    }
    if (!wn_start_terminal("Ringwell")) {
        std::fprintf(stderr, "ringwell: no usable terminal: %s\n", wn_terminal_refusal());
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
