// Print Directory and Print Group: the printer program run with "ALL" or a
// department code while the manager waits.
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "manager/child_program.h"
#include "manager/state.h"
#include "text/cp437.h"

namespace {

// The failure message's place on main_window; the reason goes under it.
constexpr int message_row = 12;
constexpr int message_col = 30;
// A blank column each side of a reason's lines.
constexpr std::size_t line_room = WN_COLS - 2;
constexpr int reason_rows = WN_ROWS - (message_row + 1);
constexpr const char* reason_cut = "...";

// The printer program's reason in code page 437 for the screen: a
// character the code page does not hold shows as '?'.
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
    return out;
}

// The reason in lines of at most line_room columns, broken after a blank
// where a line has one (a word longer than a line is broken where the line
// ends), in as many rows as the screen has under the message; a reason
// that needs more ends in "...".
std::vector<std::string> reason_lines(const std::string& reason) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < reason.size()) {
        if (static_cast<int>(lines.size()) == reason_rows) {
            std::string& last = lines.back();
            last.resize(std::min(last.size(), line_room - std::strlen(reason_cut)));
            last += reason_cut;
            break;
        }
        std::size_t end = std::min(reason.size(), start + line_room);
        if (end < reason.size()) {
            const std::size_t blank = reason.rfind(' ', end);
            if (blank != std::string::npos && blank > start) end = blank + 1;
        }
        std::string line = reason.substr(start, end - start);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        start = end;
        while (start < reason.size() && reason[start] == ' ') ++start;
    }
    return lines;
}

// Under the failure message: at its column when it fits there, else as far
// left as it must go; one too long for a row is wrapped onto the rows
// below, from the second column.
void show_reason(const std::string& utf8) {
    const std::vector<std::string> lines = reason_lines(reason_for_screen(utf8));
    if (lines.empty()) return;
    const int len = static_cast<int>(lines[0].size());
    int col = len <= WN_COLS - 1 - message_col ? message_col : WN_COLS - 1 - len;
    if (lines.size() > 1) col = 1;
    for (std::size_t i = 0; i < lines.size(); ++i)
        wn_puts(mgr.main_window, message_row + 1 + static_cast<int>(i), col, lines[i].c_str());
}

// Hands the screen to the printer program with its one argument, waits for
// it, and takes the screen back. A printer program that could not be
// started, or that reports a failure, is said so on main_window, with the
// reason it gave (the last line it wrote on its standard error).
void run_printer_program(const char* argument) {
    wn_close(mgr.main_window);
    mgr.main_window = nullptr;

    const std::string program = mgr.printer_program.empty() ? program_beside_self("scrivo") : mgr.printer_program;
    wn_suspend();
    const failure ran = run_child_program(program, argument);
    wn_resume();

    open_main_window();
    if (ran == failed::start) {
        main_window_message("Can Not Run The Printer Program.");
    } else if (ran == failed::run) {
        show_reason(ran.reason);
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
        const int key = wn_gtext(WN_FIELD_RUN, nullptr, 0, w, 1, 1, "Enter Dept. Code: ", a.border_attr, '_', 5, answer,
                                 "Enter ALL For Entire Directory Or 5 Character Code For Department Only.", "");
        escaped = wn_is_escape(key);
    } while (!escaped && answer_starts_blank(answer));
    wn_close(w);
    if (escaped) return;

    wn_trim(answer, WN_TRIM_BOTH);
    if (strcasecmp(answer, "all") == 0) std::strcpy(answer, "ALL");
    run_printer_program(answer);
}
