// Print Directory and Print Group: the printer program run with "ALL" or a
// department code while the manager waits.
#include <cstring>
#include <strings.h>
#include <string>

#include "manager/child_program.h"
#include "manager/state.h"
#include "text/cp437.h"

namespace {

// The failure message's place on main_window; the reason goes under it.
constexpr int message_row = 12;
constexpr int message_col = 30;
constexpr int screen_cols = 80;

// The printer program's reason in code page 437 for the screen: a
// character the code page does not hold shows as '?', and a reason too
// long for the row is cut at its end.
std::string reason_for_screen(const std::string& utf8) {
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t ch = 0;
        if (!decode_utf8(utf8, pos, ch)) {
            ++pos;
            ch = '?';
        }
        const int byte = unicode_to_cp437_text(ch);
        out += byte > 0 ? static_cast<char>(byte) : '?';
    }
    const std::size_t room = screen_cols - 2;  // a blank column each side
    if (out.size() > room) out.resize(room);
    return out;
}

// Under the failure message: at its column when it fits there, else as far
// left as it must go.
void show_reason(const std::string& utf8) {
    const std::string reason = reason_for_screen(utf8);
    if (reason.empty()) return;
    const int len = static_cast<int>(reason.size());
    const int col = len <= screen_cols - 1 - message_col ? message_col : screen_cols - 1 - len;
    wn_puts(mgr.main_window, message_row + 1, col, reason.c_str());
}

// Hands the screen to the printer program with its one argument, waits for
// it, and takes the screen back. A printer program that could not be
// started, or that reports a failure, is said so on main_window, with the
// reason it gave (the last line it wrote on its standard error).
void run_printer_program(const char* argument) {
    wn_close(mgr.main_window);
    mgr.main_window = nullptr;

    const std::string program =
        mgr.printer_program.empty() ? program_beside_self("scrivo") : mgr.printer_program;
    wn_suspend();
    const child_result ran = run_child_program(program, argument);
    wn_resume();

    open_main_window();
    if (ran.outcome == child_outcome::not_started) {
        main_window_message("Can Not Run The Printer Program.");
    } else if (ran.outcome == child_outcome::failed) {
        show_reason(ran.last_error_line);
        main_window_message("The Printer Program Failed.");
    }
}

}  // namespace

void print_directory() { run_printer_program("ALL"); }

void print_group() {
    const manager_attributes& a = mgr.attrs;
    wn_window* w = must_create(WN_STYLE_SHADOW, 10, 25, 35, 3, a.window_attr, a.border_attr);
    wn_title(w, "DIRECTORY TYPE");
    wn_titlepos(w, "ESCAPE To Abort", WN_TITLE_BOTTOM);

    // An empty answer, or one that starts with a blank, is asked again with
    // the answer shown.
    char answer[6] = "";
    bool escaped = false;
    do {
        const int key = wn_gtext(WN_FIELD_RUN, nullptr, 0, w, 1, 1, "Enter Dept. Code: ", a.border_attr,
                                 '_', 5, answer,
                                 "Enter ALL For Entire Directory Or 5 Character Code For Department Only.",
                                 "");
        escaped = wn_is_escape(key);
    } while (!escaped && answer_starts_blank(answer));
    wn_close(w);
    if (escaped) return;

    wn_trim(answer, WN_TRIM_BOTH);
    if (strcasecmp(answer, "all") == 0) std::strcpy(answer, "ALL");
    run_printer_program(answer);
}
