// Clear Highlights and Highlight Dept.: the highlight flag of every record,
// or of one department's records, changed in place.
#include <string>

#include "manager/state.h"

namespace {

// Every record visited under the exclusive lock; a failure is said on the
// screen.
void rewrite_employee_file(const std::function<scan_action()>& visit) {
    report_file_failure(scan_employee_file(mgr.emp_path, mgr.current_record, mgr.record_index, visit,
                                           scan_locking::whole_scan, manager_lock_wait()));
}

}  // namespace

void clear_highlights() {
    const manager_attributes& a = mgr.attrs;
    const int answer = wn_choose(WN_STYLE_SHADOW, 10, 30, 5, 2, mgr.mouse, &yes_no_list, a.list_attr,
                                 a.list_border_attr, a.list_item_attr, a.hotkey_attr, WN_MENU_CLOSE);
    if (answer != 'Y') return;
    rewrite_employee_file([] {
        if (mgr.current_record.highlight_flag != '*') return scan_action::keep;
        mgr.current_record.highlight_flag = ' ';
        return scan_action::rewrite;
    });
}

void highlight_dept() {
    const manager_attributes& a = mgr.attrs;
    wn_window* w = must_create(WN_STYLE_SHADOW, 10, 25, 30, 3, a.window_attr, a.border_attr);
    wn_title(w, "HIGHLIGHT DEPARTMENT");
    char code[6] = "";
    const int key = wn_gtext(WN_FIELD_RUN, nullptr, 0, w, 1, 1, "Enter Dept. Code: ", a.field_attr, '_', 5, code,
                             "Enter Code To Highlight.", "");
    wn_close(w);
    if (wn_is_escape(key)) return;
    wn_trim(code, WN_TRIM_BOTH);

    rewrite_employee_file([&code] {
        if (!same_ignoring_case(field_text(mgr.current_record.dept_code), code)) return scan_action::keep;
        mgr.current_record.highlight_flag = '*';
        return scan_action::rewrite;
    });
}
