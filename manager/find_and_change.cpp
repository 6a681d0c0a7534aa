// Edit Employee and Mark/Unmark: entries found by first and last name, each
// matching record changed and written back to its own place.
#include <cstring>
#include <string>

#include "manager/state.h"

namespace {

// The names are compared whole, without regard to letter case; a field is
// read no further than its width.
bool is_match() {
    return same_ignoring_case(field_text(mgr.current_record.first_name), mgr.first_key) &&
           same_ignoring_case(field_text(mgr.current_record.last_name), mgr.last_key);
}

// Sets or clears the deletion mark of current_record after asking M or U;
// Escape leaves it as it was.
void mark_or_unmark() {
    wn_window* w = show_marking_window();
    wn_printf(w, "\n\nMark/Unmark this record for deletion? (M/U): ");
    for (;;) {
        const int key = wn_getkey();
        if (wn_is_escape(key)) break;
        const int letter = upper_key_char(key);
        if (letter == 'M') {
            mgr.current_record.delete_mark = '*';
            break;
        }
        if (letter == 'U') {
            mgr.current_record.delete_mark = 0;
            break;
        }
    }
    wn_close(w);
}

void show_not_found() {
    const manager_attributes& a = mgr.attrs;
    wn_window* w = must_create(WN_STYLE_SHADOW, 10, 12, 60, 3, a.window_attr, a.alert_attr);
    wn_titleposa(w, "[ RECORD ACCESS ERROR ]", a.notice_attr, WN_TITLE_TOP);
    wn_printf(w, "\n  %s %s DOES NOT EXIST, PLEASE TRY AGAIN.", mgr.first_key, mgr.last_key);
    wn_getkey();
    wn_close(w);
}

}  // namespace

void ask_employee_name() {
    std::memset(mgr.first_key, 0, sizeof mgr.first_key);
    std::memset(mgr.last_key, 0, sizeof mgr.last_key);

    const manager_attributes& a = mgr.attrs;
    wn_window* w = must_create(WN_STYLE_SHADOW, 2, 15, 40, 4, a.window_attr, a.border_attr);
    wn_title(w, "ENTER EMPLOYEE NAME");
    wn_form* form = wn_frmnew(2);
    wn_gtext(WN_FIELD_DEFINE, form, 0, w, 1, 1, "First Name: ", a.field_attr, '_', 15, mgr.first_key,
             "Enter In First Name.", "");
    wn_gtext(WN_FIELD_DEFINE, form, 1, w, 2, 1, "Last Name : ", a.field_attr, '_', 15, mgr.last_key,
             "Enter In Last Name.", "");
    wm_frmget(form);
    wn_frmfree(form);
    wn_close(w);

    wn_trim(mgr.first_key, WN_TRIM_BOTH);
    wn_trim(mgr.last_key, WN_TRIM_BOTH);
    upper_first_letter(mgr.first_key);
    upper_first_letter(mgr.last_key);
}

void find_and_change() {
    ask_employee_name();
    if (mgr.first_key[0] == '\0' && mgr.last_key[0] == '\0') return;

    // No lock is held while a person looks at a record: each write-back
    // checks that the record is still as it was read, and a failure or a
    // change made meanwhile by someone else ends the look-up with its
    // message (the entry can be looked up again to see it as it now is).
    const failure r = scan_employee_file(
        mgr.emp_path, mgr.current_record, mgr.record_index,
        [] {
            if (!is_match()) return scan_action::keep;
            mgr.found_flag = 1;
            if (mgr.edit_mode == 1) edit_entry_form();
            if (mgr.mark_mode == 1) mark_or_unmark();
            return save_changes() ? scan_action::rewrite : scan_action::keep;
        },
        scan_locking::checked_records, manager_lock_wait());
    if (r) {
        report_file_failure(r);
        mgr.found_flag = 0;
        mgr.record_index = -1;
        return;
    }

    if (mgr.found_flag == 0) show_not_found();
    mgr.found_flag = 0;
    mgr.record_index = -1;
}

bool save_changes() {
    if (mgr.mark_mode == 1) {
        mgr.save_answer = 'Y';
    } else {
        const manager_attributes& a = mgr.attrs;
        wn_window* w = must_create(WN_STYLE_SHADOW, 10, 12, 55, 3, a.window_attr, a.alert_attr);
        wn_title(w, "[ SAVE CHANGES TO RECORD ]");
        wn_puts(w, 1, 1, "DO YOU WISH TO SAVE CHANGES TO THIS RECORD(<Y>/N):");
        mgr.save_answer = static_cast<char>(upper_key_char(wn_getkey()));
        wn_close(w);
    }
    if (mgr.save_answer != 'Y') return false;
    mgr.save_answer = 'N';
    return true;
}

wn_window* show_marking_window() {
    const employee_record& rec = mgr.current_record;
    const manager_attributes& a = mgr.attrs;
    wn_window* w = must_create(WN_STYLE_FRAME, 7, 7, 55, 8, a.window_attr, a.border_attr);
    wn_title(w, "Marking Record");
    if (rec.delete_mark == '*') wn_titleposa(w, "Record is Marked for deletion", a.alert_attr, WN_TITLE_BOTTOM);
    wn_printf(w, "\nFirst Name:  %s", field_text(rec.first_name).c_str());
    wn_printf(w, "\nLast Name: %s", field_text(rec.last_name).c_str());
    wn_printf(w, "\nPhone Ext.: %s", field_text(rec.phone_ext).c_str());
    wn_printf(w, "\nDept. Code: %s", field_text(rec.dept_code).c_str());
    return w;
}
