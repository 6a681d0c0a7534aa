// A full disk for one piece of work: it runs in a child process whose
// files may grow no further than a limit (RLIMIT_FSIZE, with SIGXFSZ
// ignored, so that a write past it fails with EFBIG as on a full disk),
// leaving the test's own process and its limits as they were.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstddef>
#include <functional>

#include "tests/support/child_process.h"

// Runs work in the child; its result becomes the child's exit status.
// The result, or -1 when the limit could not be set or the child did not
// end normally.
inline int run_on_full_disk(std::size_t file_size_limit, const std::function<int()>& work) {
    return child_process::run(
        [&] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{file_size_limit, file_size_limit};
            return setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        work);
}
