// Short forms of the employee file's operations for tests that check the
// file's bytes: true when the operation was done, no waiting for the lock.
#pragma once

#include <cstdio>
#include <functional>

#include "common/employee_file.h"

inline bool append_employee_record(const char* path, const employee_record& rec) {
    return append_employee_record(path, rec, no_lock_wait) == failed::nothing;
}

inline bool scan_employee_file(const char* path, employee_record& rec, long long& index,
                               const std::function<scan_action()>& visit,
                               scan_locking locking = scan_locking::whole_scan) {
    return scan_employee_file(path, rec, index, visit, locking, no_lock_wait) == failed::nothing;
}

// Reads every whole record in turn. False when the file cannot be opened.
inline bool for_each_employee_record(const char* path, employee_record& rec, const std::function<void()>& visit) {
    std::FILE* f = open_for_reading(path);
    if (!f) return false;
    while (std::fread(&rec, sizeof rec, 1, f) == 1) visit();
    std::fclose(f);
    return true;
}
