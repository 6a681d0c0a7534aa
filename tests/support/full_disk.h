// A full disk for one piece of work: it runs in a child process whose
// files may grow no further than a limit (RLIMIT_FSIZE, with SIGXFSZ
// ignored, so that a write past it fails with EFBIG as on a full disk),
// leaving the test's own process and its limits as they were.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>

// Runs work in the child; its result becomes the child's exit status.
// The result, or -1 when the child did not end normally.
inline int run_on_full_disk(std::size_t file_size_limit, const std::function<int()>& work) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{file_size_limit, file_size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
        int status = 1;
        try {
            status = work();
        } catch (...) {
        }
        _exit(status);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
