/*
 * Keeps the one state object the manager's screens share, and turns file failures and lock waits
 * into text on its main window. open_main_window() must run before any message is shown, because
 * mgr.main_window is null until then. report_file_failure() asks real_cause() which failure to
 * name, then shows at most one message and waits for a key.
 */
#include "manager/state.h"

#include "common/path.h"

#include <unistd.h>

#include <cstring>

manager_state mgr;

void reset_manager_state() {
    mgr = manager_state{};
    // The menu tables lie outside mgr, so the assignment above does not reach them.
    reset_menu_tables();
}

// Thrown rather than exited, so destructors run on the way up to the handler.
void end_manager(int status) { throw manager_exit{status}; }

wn_window* must_create(int style, int row, int col, int width, int height, int attr, int frame_attr, int divider_row) {
    wn_window* w = wn_create(style, row, col, width, height, attr, frame_attr, divider_row, 0);
    if (!w) end_manager(0);
    return w;
}

void main_window_message(const char* text) {
    wn_puts(mgr.main_window, 12, 30, text);
    wn_getkey();
    wn_clr(mgr.main_window);
}

lock_wait manager_lock_wait() {
    // The limit is fixed here, when the wait is made. With a limit of 1000 ms and an interval of
    // 250 ms, tries is 4: failed tries 1 to 4 each pause and return true, and the fifth returns
    // false.
    const auto tries = mgr.lock_wait_limit / lock_retry_interval;
    return [tries](int failed_tries) {
        if (failed_tries == 0) {
            wn_clr(mgr.main_window);
            // Keys typed while the message stood (the terminal too small or
            // not) were answers to nothing: a notice that follows waits for
            // a key pressed after it shows.
            wn_discard_keys();
            return false;
        }
        // Drawn once, at the first failure; later tries leave it standing.
        if (failed_tries == 1) {
            // On 80 columns the 53-character text starts at column 13. The cast keeps the
            // subtraction signed.
            const int col = (WN_COLS - static_cast<int>(std::strlen(lock_waiting_message))) / 2;
            wn_puts(mgr.main_window, 12, col, lock_waiting_message);
        }
        if (failed_tries > tries) return false;
        if (mgr.lock_pause)
            mgr.lock_pause(lock_retry_interval);
        else
            wn_delay(static_cast<int>(lock_retry_interval.count()));
        return true;
    };
}

bool employee_file_writable() { return access(mgr.emp_path, W_OK) == 0; }

const char* open_failure_message(const failure& r, const char* otherwise) {
    return r == failed::open && r.reason == foreign_link_reason ? foreign_employee_link_message : otherwise;
}

const char* settings_read_failure_message() {
    return leads_through_foreign_link(settings_file_name) ? foreign_settings_link_message
                                                          : cannot_read_settings_message;
}

// Write access is tested now, after the failure, and only for a failed lock; other failures pass
// through unchanged.
failed real_cause(const failure& r) { return r == failed::lock && !employee_file_writable() ? failed::open : r.what; }

void report_file_failure(const failure& r) {
    switch (real_cause(r)) {
    case failed::nothing: return;
    case failed::open: main_window_message(open_failure_message(r)); return;
    case failed::busy: main_window_message(directory_busy_message); return;
    case failed::lock: main_window_message(cannot_lock_message); return;
    case failed::read: main_window_message(read_failed_message); return;
    case failed::write:
        main_window_message(r.reason == not_whole_records_reason ? not_whole_records_message : write_failed_message);
        return;
    case failed::changed_meanwhile: main_window_message(changed_meanwhile_message); return;
    case failed::create: main_window_message(cannot_create_scratch_message); return;
    // Neither comes of the scans and appends: Delete Marked says its own
    // replacement's failures, and the printer program's run is said by
    // Print Directory.
    case failed::replace:
    case failed::rename:
    case failed::start:
    case failed::run: break;
    }
}

int upper_key_char(int key) {
    // a to z only, whatever the locale (see the menus' hot letters).
    const int ch = wn_key_char(key);
    // A key without a character gives 0, which lies outside the range and is returned as it is.
    return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch;
}

namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool answer_starts_blank(const char* answer) { return answer[0] == '\0' || answer[0] == ' ' || answer[0] == '_'; }

// On an empty name this rewrites the terminating zero with itself.
void upper_first_letter(char* text) { text[0] = ascii_upper(text[0]); }

bool same_ignoring_case(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    // Equal lengths keep both indexes in the loop within their strings.
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

void open_main_window() {
    mgr.main_window =
        must_create(WN_STYLE_NOFRAME, 0, 0, WN_COLS, WN_ROWS, mgr.attrs.main_window_attr, mgr.attrs.main_window_attr);
}
