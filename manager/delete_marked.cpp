// Delete Marked: the employee file copied without its marked records, and
// the copy put in the file's place.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/employee_file.h"
#include "common/path.h"
#include "common/replace_file.h"
#include "manager/state.h"

namespace {

// The question in the system's own wording, its spelling included: kept so.
constexpr const char* delete_question = "\n Permanantly Delete Marked Records (Y,N)? _";

// Asks the question until Y or N; other keys, Escape included, are ignored.
bool delete_confirmed() {
    for (;;) {
        const int answer = upper_key_char(wn_getkey());
        if (answer == 'Y') return true;
        if (answer == 'N') return false;
    }
}

// What stopped the replacement before anything was written or at its
// rename, by its cause.
const char* replacement_failure_message(const file_replacement& r) {
    const failure& f = r.last_failure();
    switch (f.what) {
    case failed::replace:
        if (f.error == EMLINK) return "EMPLIST.DAT Is Hard-Linked: Nothing Changed.";
        if (f.error == EPERM) return cannot_replace_employee_file;
        return cannot_open_employee_file;
    case failed::rename: return cannot_replace_employee_file;
    default: return cannot_create_scratch_message;
    }
}

// How one run of the copy ended, and the runs made before giving up on a
// lock file that keeps being removed.
enum class run_end { done, lock_lost };
constexpr int max_copies = 3;

// The count after the progress text, a key, and the window closed. The
// old file, when given, is closed once the count is on the screen: its
// last close frees its blocks, which on some disks takes a while, and the
// result need not wait for it.
void show_deleted_count(wn_window* w, int deleted, employee_file* old = nullptr) {
    wn_printf(w, "%d Records Deleted.", deleted);
    wn_titlepos(w, " HIT ANY KEY TO CONTINUE ", WN_TITLE_BOTTOM);
    if (old) {
        wn_delay(0);  // the kit shows the screen before a pause, even of none
        old->close();
    }
    wn_getkey();
    wn_close(w);
}

}  // namespace

// One run of the copy under the exclusive lock, to its message. lock_lost
// when the lock file was removed while the copy was made and last is
// false: nothing was changed, and nothing shown.
run_end delete_marked_once(wn_window* w, bool last) {
    // The lock is held exclusively from the copy to the rename: no record
    // can be added or changed in the old file after it was copied. It is
    // given back before any key is waited for.
    employee_file in(mgr.emp_path, manager_lock_wait());
    if (const failure locked = in.lock(lock_mode::exclusive)) {
        wn_close(w);
        // Where the file could not be replaced anyway, that is the cause
        // to name, not the lock file that could not be made.
        const std::string dir = directory_of(employee_scratch_path_for(mgr.emp_path));
        const bool replaceable = employee_file_writable() && access(dir.c_str(), W_OK) == 0;
        main_window_message(locked == failed::busy      ? directory_busy_message
                            : !employee_file_writable() ? cannot_open_employee_file
                            : !replaceable              ? cannot_create_scratch_message
                                                        : cannot_lock_message);
        return run_end::done;
    }
    // Opened for writing too, though only read: a file the user may not
    // write is refused here, as the other functions that change it refuse
    // it, instead of being replaced by a copy that would be the user's.
    if (const failure opened = in.open(employee_access::rewrite)) {
        in.unlock();
        wn_close(w);
        main_window_message(open_failure_message(opened));
        return run_end::done;
    }
    // A torn record a killed writer left at the end is cut off and kept,
    // not dropped from the copy unseen; a file that is no employee file is
    // not replaced at all.
    if (const failure repaired = in.repair_torn_tail()) {
        in.close();
        in.unlock();
        wn_close(w);
        report_file_failure(repaired);
        return run_end::done;
    }
    if (in.cut_bytes() > 0) wn_puts(w, 2, 3, torn_record_cut_message);
    // A file with no marked record is left as it is: replacing it by an
    // equal copy would only make every colleague's open Edit refused as
    // changed meanwhile. The search stops at the first marked record.
    bool any_marked = false;
    const failure searched = in.read_pieces([&](employee_record* recs, std::size_t n) {
        mgr.current_record = recs[n - 1];
        for (std::size_t i = 0; i < n && !any_marked; ++i) any_marked = recs[i].delete_mark != 0;
        return !any_marked;
    });
    if (!searched && !any_marked) {
        in.close();
        in.unlock();
        wn_puts(w, 1, 3, "Deleting Marked Records...");
        show_deleted_count(w, 0);
        return run_end::done;
    }
    file_replacement out;
    if (in.begin_replacement(out)) {
        in.close();
        in.unlock();
        wn_close(w);
        main_window_message(replacement_failure_message(out));
        return run_end::done;
    }
    wn_puts(w, 1, 3, "Deleting Marked Records...");

    // Whole pieces of records are read and the kept ones gathered into the
    // replacement's large writes.
    int deleted = 0;
    bool written = true;
    const failure read = in.read_pieces([&](employee_record* recs, std::size_t n) {
        // The kept records closed up in the piece itself, then written at once.
        if (n > 0) mgr.current_record = recs[n - 1];  // the last record read
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (recs[i].delete_mark != 0)
                ++deleted;
            else if (kept++ != i)
                recs[kept - 1] = recs[i];
        }
        written = out.write(recs, kept * sizeof *recs);
        return written;
    });
    // The old file stays open across the rename, so that freeing its
    // blocks waits for its close, after the result is shown.
    // Checked just before the rename: the copy is of the file as it stood
    // under this lock only while no one else could have taken one.
    const bool lock_kept = in.still_locked();
    if (!lock_kept && !last) {
        out.abandon();
        in.close();
        in.unlock();
        wn_clr(w);
        return run_end::lock_lost;
    }
    // A read that failed before the end leaves the copy short: it must not
    // take the file's place.
    const bool replaced = !read && written && lock_kept && out.commit();
    // The file is replaced or left whole: the lock goes before anything is
    // shown that waits for a key, so that no one who leaves the result on
    // the screen keeps the others waiting.
    out.abandon();
    in.unlock();
    if (!replaced) {
        in.close();
        wn_close(w);
        main_window_message(out.last_failure() == failed::rename ? replacement_failure_message(out)
                                                                 : "Delete Failed: EMPLIST.DAT Unchanged.");
        return run_end::done;
    }

    show_deleted_count(w, deleted, &in);
    return run_end::done;
}

void delete_marked() {
    const manager_attributes& a = mgr.attrs;
    wn_window* w = must_create(WN_STYLE_SHADOW, 2, 8, 50, 3, a.window_attr, a.alert_attr);
    wn_title(w, "DELETE RECORDS");
    wn_printf(w, "%s", delete_question);
    if (!delete_confirmed()) {
        wn_close(w);
        return;
    }
    wn_clr(w);

    // Someone who removes the lock file while this run holds it lets another
    // writer in on a new one: the copy is then made again under the lock
    // as it now stands, so that nothing the other wrote is lost.
    for (int attempt = 0;; ++attempt) {
        switch (delete_marked_once(w, attempt == max_copies - 1)) {
        case run_end::done: return;
        case run_end::lock_lost: continue;
        }
    }
}
