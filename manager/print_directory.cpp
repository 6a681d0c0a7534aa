// Print Directory and Print Group: the printer program run with "ALL" or a
// department code while the manager waits.
#include <cstring>
#include <strings.h>
#include <string>

#include "manager/child_program.h"
#include "manager/state.h"

namespace {

// Hands the screen to the printer program with its one argument, waits for
// it, and takes the screen back. A printer program that could not be
// started, or that reports a failure, is said so on main_window.
void run_printer_program(const char* argument) {
    wn_close(mgr.main_window);
    mgr.main_window = nullptr;

    const std::string program =
        mgr.printer_program.empty() ? program_beside_self("scrivo") : mgr.printer_program;
    wn_suspend();
    const child_outcome outcome = run_child_program(program, argument);
    wn_resume();

    open_main_window();
    if (outcome == child_outcome::not_started)
        main_window_message("Can Not Run The Printer Program.");
    else if (outcome == child_outcome::failed)
        main_window_message("The Printer Program Failed.");
}

}  // namespace

void print_directory() { run_printer_program("ALL"); }

void print_group() {
    const manager_attributes& a = mgr.attrs;
    wn_window* w = must_create(WN_STYLE_SHADOW, 10, 25, 35, 3, a.window_attr, a.border_attr);
    wn_title(w, "DIRECTORY TYPE");
    wn_titlepos(w, "ESCAPE To Abort", 6);

    // An empty answer, or one that starts with a blank, is asked again with
    // the answer shown.
    char answer[6] = "";
    bool escaped = false;
    do {
        const int key = wn_gtext(WN_FIELD_RUN, nullptr, 0, w, 1, 1, "Enter Dept. Code: ", a.border_attr,
                                 '_', 5, answer,
                                 "Enter ALL For Entire Directory Or 5 Character Code For Department Only.",
                                 "");
        escaped = wn_key_char(key) == 0x1B;
    } while (!escaped && answer_starts_blank(answer));
    wn_close(w);
    if (escaped) return;

    wn_trim(answer, 3);
    if (strcasecmp(answer, "all") == 0) std::strcpy(answer, "ALL");
    run_printer_program(answer);
}
