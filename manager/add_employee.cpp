// Add Employee: empty forms one after another, each entry appended to the
// employee file.
#include <cstdio>

#include "manager/state.h"

namespace {

// On the entry form's frame after an append that found the directory busy:
// the entry on the form is still to be saved.
constexpr const char* not_saved_notice = " NOT SAVED: ENTER TO RETRY ";

// Appends the entry after the empty-name checks; an append that found the
// directory busy brings the form back with the entry as typed and the
// notice, until it is saved, given up with both names emptied, or the
// append fails otherwise. result: the form's last result.
void save_or_keep_entry(std::int16_t& result) {
    while (entry_to_be_saved()) {
        std::size_t cut = 0;
        const failure r = append_employee_record(mgr.emp_path, mgr.current_record, manager_lock_wait(), &cut);
        if (cut > 0) main_window_message(torn_record_cut_message);
        report_append_result(r);
        if (!(r == failed::busy)) return;
        result = edit_entry_form(not_saved_notice);
    }
}

}  // namespace

void add_employees() {
    std::int16_t result;
    do {
        clear_record();
        result = edit_entry_form();
        save_or_keep_entry(result);
    } while (result != WN_FORM_ESCAPED);
}

void clear_record() {
    mgr.record_index = -1;
    clear_employee_record(mgr.current_record);
}

bool entry_to_be_saved() {
    const employee_record& rec = mgr.current_record;
    const bool no_first = rec.first_name[0] == '\0';
    const bool no_last = rec.last_name[0] == '\0';
    if (no_first && no_last) return false;

    // A last name alone is saved unasked; only a first name without one brings the question.
    if (no_last) {
        const manager_attributes& a = mgr.attrs;
        wn_window* w = must_create(WN_STYLE_SHADOW, 10, 12, 55, 4, a.window_attr, a.alert_attr);
        wn_title(w, "[ EMPTY RECORD ]");
        wn_puts(w, 1, 1, "THE LAST NAME FIELD IS EMPTY");
        wn_puts(w, 2, 1, "DO YOU STILL WISH TO SAVE THIS RECORD (Y/N)?");
        const int answer = upper_key_char(wn_getkey());
        wn_close(w);
        // Any key but Y, Escape included, drops the entry.
        if (answer != 'Y') return false;
    }
    return true;
}

void report_append_result(const failure& r) {
    if (real_cause(r) == failed::open)
        main_window_message(open_failure_message(r, cannot_open_for_append));
    else
        report_file_failure(r);
}

bool save_new_entry() {
    if (!entry_to_be_saved()) return false;
    const failure r = append_employee_record(mgr.emp_path, mgr.current_record, manager_lock_wait());
    report_append_result(r);
    return !r;
}
