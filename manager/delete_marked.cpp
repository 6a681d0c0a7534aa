// Delete Marked: the employee file copied without its marked records, and
// the copy put in the file's place.
#include <cstdio>

#include "common/replace_file.h"
#include "manager/state.h"

namespace {

constexpr const char* scratch_name = "emplist.tmp";

// Asks the question until Y or N; other keys, Escape included, are ignored.
bool delete_confirmed() {
    for (;;) {
        const int answer = upper_key_char(wn_getkey());
        if (answer == 'Y') return true;
        if (answer == 'N') return false;
    }
}

}  // namespace

void delete_marked() {
    const manager_attributes& a = mgr.attrs;
    wn_window* w = must_create(WN_STYLE_SHADOW, 2, 8, 50, 3, a.window_attr, a.alert_attr);
    wn_title(w, "DELETE RECORDS");
    wn_printf(w, "\n Permanantly Delete Marked Records (Y,N)? _");
    if (!delete_confirmed()) {
        wn_close(w);
        return;
    }
    wn_clr(w);

    std::FILE* in = open_for_reading(mgr.emp_path);
    if (!in) {
        wn_close(w);
        main_window_message(cannot_open_employee_file);
        return;
    }
    file_replacement out;
    replacement_options options;
    options.scratch_name = scratch_name;
    if (!out.begin(mgr.emp_path, options)) {
        std::fclose(in);
        wn_close(w);
        main_window_message("Can Create Temporary Data File.");
        return;
    }
    wn_puts(w, 1, 3, "Deleting Marked Records...");

    int deleted = 0;
    while (read_employee_record(in, mgr.current_record)) {
        if (mgr.current_record.delete_mark != 0)
            ++deleted;
        else
            out.write(&mgr.current_record, sizeof mgr.current_record);
    }
    // A read that failed before the end leaves the copy short: it must not
    // take the file's place.
    const bool read_whole = std::ferror(in) == 0;
    std::fclose(in);

    bool replaced = false;
    if (read_whole) replaced = out.commit();
    if (!replaced) {
        wn_close(w);
        main_window_message("Delete Failed: EMPLIST.DAT Unchanged.");
        return;
    }

    wn_printf(w, "%d Records Deleted.", deleted);
    wn_titlepos(w, " HIT ANY KEY TO CONTINUE ", 6);
    wn_getkey();
    wn_close(w);
}
