#include "common/record.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

std::FILE* open_for_reading(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(f);
        errno = EISDIR;
        return nullptr;
    }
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

bool scan_employee_file(const char* path, employee_record& rec, long long& index,
                        const std::function<scan_action()>& visit) {
    index = -1;
    std::FILE* f = std::fopen(path, "rb+");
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
