// The one way every operation on the data files (and the programs the
// manager starts) says how it went: nothing failed, or what failed, on
// which file, and why. Each program turns a failure into its own message
// at its edge: the manager into its fixed texts, the shell options into
// "ringwell: FILE: REASON", the printer into its console line and
// "scrivo: FILE: REASON".
#pragma once

#include <string>

// What failed.
enum class failed {
    nothing,            // done: nothing failed
    open,               // the file cannot be opened (missing, or not a regular file)
    busy,               // another program held the directory lock for the whole wait
    lock,               // the lock file cannot be opened or locked
    read,               // a read failed before the end of the file
    write,              // a write failed or wrote short: nothing of it stays
    changed_meanwhile,  // the record is no longer as it was read: not written
    replace,            // the file in place may not be replaced by a copy
    create,             // a new file (a replacement's scratch copy) cannot be made
    rename,             // the copy cannot be renamed over the file
    start,              // a program cannot be started
    run,                // a program ran and ended with a failure
};

struct failure {
    failed what = failed::nothing;
    // The file (or program) it concerns: the data file, its lock file, the
    // scratch copy.
    std::string file;
    // Why: the errno, or 0 and the reason in words.
    int error = 0;
    std::string reason;

    // True when something failed: `if (const failure f = ...)`.
    explicit operator bool() const { return what != failed::nothing; }
    // The errno's text, or the reason.
    std::string why() const;
};

// Whether the failure is of that kind: `r == failed::busy`.
inline bool operator==(const failure& f, failed what) { return f.what == what; }

// The failure of step on file, with errno err.
failure failure_of(failed step, std::string file, int err);
