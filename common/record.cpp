#include "common/record.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens a data file as fopen would with `mode`, but only a regular file:
// the open itself never waits (a FIFO in the file's place cannot block),
// and a directory, device or FIFO counts as a file that cannot be opened,
// so that reading one can neither fail silently nor run for ever, and an
// append to one cannot vanish.
std::FILE* open_regular(const char* path, int open_flags, const char* mode) {
    int fd = open(path, open_flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool directory = S_ISDIR(st.st_mode);
        close(fd);
        errno = directory ? EISDIR : EINVAL;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, mode);
    if (!f) close(fd);
    return f;
}

}  // namespace

std::FILE* open_for_reading(const char* path) { return open_regular(path, O_RDONLY, "rb"); }

std::FILE* open_for_update(const char* path) { return open_regular(path, O_RDWR, "rb+"); }

std::FILE* open_for_append(const char* path) {
    return open_regular(path, O_RDWR | O_APPEND | O_CREAT, "ab+");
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
    std::FILE* f = open_for_append(path);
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
