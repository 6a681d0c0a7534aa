#include "common/record.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* open_for_reading(const char* path) {
    // Opened without waiting, so that a FIFO in the file's place cannot
    // block; only a regular file is read, so that neither a directory nor a
    // device such as /dev/zero can stand for a data or import file.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    if (!f) close(fd);
    return f;
}

void clear_employee_record(employee_record& rec) {
    std::memset(&rec, 0, sizeof rec);
}

bool read_employee_record(std::FILE* f, employee_record& rec) {
    employee_record next;
    if (std::fread(&next, 1, sizeof next, f) != sizeof next) return false;
    rec = next;
    return true;
}

bool write_employee_record(std::FILE* f, const employee_record& rec) {
    return std::fwrite(&rec, 1, sizeof rec, f) == sizeof rec;
}

bool append_employee_record(const char* path, const employee_record& rec) {
    std::FILE* f = std::fopen(path, "ab+");
    if (!f) return false;
    bool ok = write_employee_record(f, rec);
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

bool rewrite_employee_record(std::FILE* f, long long index, const employee_record& rec) {
    const long long size = static_cast<long long>(employee_record_size);
    if (fseeko(f, static_cast<off_t>(index * size), SEEK_SET) != 0) return false;
    bool ok = write_employee_record(f, rec);
    if (fseeko(f, static_cast<off_t>((index + 1) * size), SEEK_SET) != 0) ok = false;
    return ok;
}

namespace {

// Opens a data file for reading and rewriting in place ("rb+"). As for
// reading, only a regular file opens: a FIFO opened for both reading and
// writing never blocks on the open, but its first read would wait for ever.
std::FILE* open_for_update(const char* path) {
    int fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb+");
    if (!f) close(fd);
    return f;
}

}  // namespace

bool scan_employee_file(const char* path, employee_record& rec, long long& index,
                        const std::function<scan_action()>& visit) {
    index = -1;
    std::FILE* f = open_for_update(path);
    if (!f) return false;
    while (read_employee_record(f, rec)) {
        ++index;
        if (visit() == scan_action::rewrite) rewrite_employee_record(f, index, rec);
    }
    std::fclose(f);
    index = -1;
    return true;
}

bool for_each_employee_record(const char* path, employee_record& rec,
                              const std::function<void()>& visit) {
    std::FILE* f = open_for_reading(path);
    if (!f) return false;
    while (read_employee_record(f, rec)) visit();
    std::fclose(f);
    return true;
}
