// Runs one of the manager's functions without a terminal, in the current
// directory, on scripted keys: for the kill drill and the benchmarks, which
// time and kill the functions themselves.
//
//   ringwell_drive delete                 Delete Marked, answered Y
//   ringwell_drive clear                  Clear Highlights, answered Yes
//   ringwell_drive highlight CODE         Highlight Dept. for CODE
//   ringwell_drive import W1 W2 W3 FILE   Import ASCII File
//   ringwell_drive setup KEYS...          System Setup: each character of
//                                         KEYS is a key, then QUIT; once
//                                         for each KEYS given
//   ringwell_drive edit FIRST LAST        Edit Employee: each match left
//                                         with Escape and saved (Y)
//   ringwell_drive mark FIRST LAST        Mark/Unmark: each match marked
//
// Every message the function shows on row 12 of the screen is printed on
// standard output, one a line. With -t before the function, the time the
// function took, from its call to its return (as from the key that starts
// it to the screen that shows it done), goes to standard error in
// microseconds. With -s instead, the time from its call to the moment the
// screen it last waited on for a key was first shown (as to the screen
// that shows the result, Delete Marked's "N Records Deleted."), which is
// earlier where the function works on after showing it. Exit status 0
// when the function ran to its end, 2 on a usage error or when the
// scripted keys ran out.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "manager/state.h"
#include "screen/keys.h"
#include "screen/test_backend.h"

namespace {

// Keys after the function's own: enough for every message and question
// that can follow (each a key), and never so many that a loop of forms
// would run on them for long.
constexpr int spare_keys = 64;
constexpr int message_row = 12;
constexpr int main_window_attr = 0x31;

class drive_backend : public wn_test_backend {
public:
    using clock = std::chrono::steady_clock;

    void show(const wn_frame& frame) override {
        const wn_frame& before = last_frame();
        if (!std::equal(&frame.cells[0][0], &frame.cells[0][0] + WN_ROWS * WN_COLS, &before.cells[0][0]))
            first_shown = clock::now();
        wn_test_backend::show(frame);
    }
    wn_event wait_event() override {
        waited_screen_shown = first_shown;
        std::string row = wn_screen_row(message_row);
        const std::size_t first = row.find_first_not_of(' ');
        // A message stands on the main window itself, not in a window over it.
        if (first != std::string::npos && wn_screen_attr(message_row, static_cast<int>(first)) == main_window_attr) {
            row.erase(row.find_last_not_of(' ') + 1);
            if (messages.empty() || messages.back() != row.substr(first)) messages.push_back(row.substr(first));
        }
        return wn_test_backend::wait_event();
    }
    std::vector<std::string> messages;
    // When the screen as it now stands was first shown, and when the one
    // the last key wait asked on was.
    clock::time_point first_shown = clock::now();
    clock::time_point waited_screen_shown = first_shown;
};

int usage() {
    std::fprintf(stderr,
                 "usage: ringwell_drive [-t | -s] delete | clear | highlight CODE | import W1 W2 W3 FILE |\n"
                 "                           setup KEYS... | edit FIRST LAST | mark FIRST LAST\n");
    return 2;
}

void name_prompt(drive_backend& keys, const char* first, const char* last) {
    keys.text(first).key(WN_KEY_ENTER).text(last).key(WN_KEY_ENTER).key(WN_KEY_ENTER);
}

}  // namespace

int main(int argc, char** argv) {
    const bool timed = argc > 1 && std::strcmp(argv[1], "-t") == 0;
    const bool timed_to_shown = argc > 1 && std::strcmp(argv[1], "-s") == 0;
    if (timed || timed_to_shown) {
        --argc;
        ++argv;
    }
    if (argc < 2) return usage();
    const std::string what = argv[1];
    drive_backend keys;
    wn_set_backend(&keys);
    wn_clear_screen();
    reset_manager_state();
    std::snprintf(mgr.emp_path, sizeof mgr.emp_path, "%s", employee_file_name);
    open_main_window();

    void (*function)() = nullptr;
    int visits = 1;
    if (what == "delete" && argc == 2) {
        keys.key('Y');
        function = delete_marked;
    } else if (what == "clear" && argc == 2) {
        keys.key('Y');
        function = clear_highlights;
    } else if (what == "highlight" && argc == 3) {
        keys.text(argv[2]).key(WN_KEY_ENTER);
        function = highlight_dept;
    } else if (what == "import" && argc == 6) {
        for (int i = 2; i < 6; ++i) keys.text(argv[i]).key(WN_KEY_ENTER);
        keys.key(WN_KEY_ENTER);
        function = ascii_import;
    } else if (what == "setup" && argc >= 3) {
        for (int i = 2; i < argc; ++i) keys.text(argv[i]).key('Q');
        visits = argc - 2;
        function = setup_system;
    } else if ((what == "edit" || what == "mark") && argc == 4) {
        name_prompt(keys, argv[2], argv[3]);
        // Each match: Escape leaves its form and Y saves it; M marks it.
        for (int i = 0; i < spare_keys; ++i) {
            if (what == "edit")
                keys.key(WN_KEY_ESC).key('Y');
            else
                keys.key('M');
        }
        mgr.edit_mode = what == "edit";
        mgr.mark_mode = what == "mark";
        function = find_and_change;
    } else {
        return usage();
    }
    for (int i = 0; i < spare_keys; ++i) keys.key('x');

    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    try {
        for (int i = 0; i < visits; ++i) function();
    } catch (const wn_script_exhausted&) {
        std::fprintf(stderr, "ringwell_drive: the scripted keys ran out\n");
        status = 2;
    } catch (const manager_exit& e) {
        status = e.status;
    }
    const auto end = timed_to_shown ? keys.waited_screen_shown : std::chrono::steady_clock::now();
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(end - start);
    if (timed || timed_to_shown) std::fprintf(stderr, "%lld\n", static_cast<long long>(took.count()));
    for (const std::string& m : keys.messages) std::printf("%s\n", m.c_str());
    wn_set_backend(nullptr);
    return status;
}
