// A piece of work run in a child process, so that what it changes about its
// process (limits, the user it runs as) leaves the test's own as it was.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace child_process {

// The exit status of a child that could not be made ready for the work.
constexpr int not_ready = 255;

// Runs prepare, then work, in a child; work's result becomes the child's
// exit status. The result, or -1 when prepare failed or the child did not
// end normally.
inline int run(const std::function<bool()>& prepare, const std::function<int()>& work) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (!prepare()) _exit(not_ready);
        int status = 1;
        try {
            status = work();
        } catch (...) {
        }
        _exit(status);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == not_ready) return -1;
    return WEXITSTATUS(status);
}

}  // namespace child_process
