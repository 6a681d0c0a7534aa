// Kills a function at a chosen moment of its file work, in a child
// process: the child's writes through common/file_io run until the given
// number of bytes has gone out (then the rest of that write is cut and the
// child gets SIGKILL), or until the given fsync is reached. The moments are
// fixed, so each run kills the same step; the parent then looks at what the
// files hold, as after a crash.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>

#include "common/file_io.h"

struct kill_point {
    const char* name;
    std::size_t bytes = static_cast<std::size_t>(-1);  // killed once this many bytes are written
    int fsync = -1;  // killed on reaching sync number (0, 1, ...; fsync or fdatasync alike)
};

namespace kill_points_detail {
inline std::size_t bytes_left = 0;
inline int fsyncs_left = -1;

inline ssize_t write_then_die(int fd, const void* p, std::size_t n) {
    if (n >= bytes_left) {
        if (bytes_left > 0) system_file_io.write(fd, p, bytes_left);
        raise(SIGKILL);
    }
    bytes_left -= n;
    return system_file_io.write(fd, p, n);
}
inline ssize_t pwrite_then_die(int fd, const void* p, std::size_t n, off_t at) {
    if (n >= bytes_left) {
        if (bytes_left > 0) system_file_io.pwrite(fd, p, bytes_left, at);
        raise(SIGKILL);
    }
    bytes_left -= n;
    return system_file_io.pwrite(fd, p, n, at);
}
inline int fsync_then_die(int fd) {
    if (fsyncs_left-- == 0) raise(SIGKILL);
    return system_file_io.fsync(fd);
}
}  // namespace kill_points_detail

// Runs work in a child killed at the point; true when the child was killed
// there (false when it ended by itself: the point was never reached).
inline bool run_killed_at(const kill_point& at, const std::function<void()>& work) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        using namespace kill_points_detail;
        bytes_left = at.bytes;
        fsyncs_left = at.fsync;
        file_io.write = write_then_die;
        file_io.pwrite = pwrite_then_die;
        file_io.fsync = fsync_then_die;
        file_io.fdatasync = fsync_then_die;
        try {
            work();
        } catch (...) {
        }
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
