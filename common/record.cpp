/*
 * Opens files so that callers get a descriptor or stream on a regular file, or a failure.
 * open_data_file adds the check of link owners around open_regular_file; open_for_reading does
 * without it.
 */
#include "common/record.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/path.h"

int open_regular_file(const char* path, int flags, unsigned mode) {
    const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Worked out before close, which may change errno; if fstat failed, st is still zero and
        // the error becomes EINVAL.
        const bool directory = S_ISDIR(st.st_mode);
        close(fd);
        errno = directory ? EISDIR : EINVAL;
        return -1;
    }
    const int fl = fcntl(fd, F_GETFL);
    // The flag was needed for the open alone, so later reads and writes go on without it.
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

int open_data_file(const char* path, int flags, unsigned mode) {
    // Checked before and after the open, so that a link swapped in
    // meanwhile is caught too; the open itself resolves the name as the
    // kernel does.
    if (leads_through_foreign_link(path)) {
        errno = EPERM;
        return -1;
    }
    const int fd = open_regular_file(path, flags, mode);
    if (fd >= 0 && leads_through_foreign_link(path)) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

std::FILE* open_for_reading(const char* path) {
    const int fd = open_regular_file(path, O_RDONLY);
    if (fd < 0) return nullptr;
    std::FILE* f = fdopen(fd, "rb");
    // fdopen takes over the descriptor only when it succeeds.
    if (!f) close(fd);
    return f;
}

void clear_employee_record(employee_record& rec) { std::memset(&rec, 0, sizeof rec); }
