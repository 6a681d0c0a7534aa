/*
 * Compares device and inode numbers, so that an own file is recognised whatever spelling or link
 * leads to it; scratch files, which may not exist yet, are matched by name and directory instead.
 * is_directory_file combines both tests. The employee file's name is relative, so the answers
 * depend on the current directory.
 */
#include "common/own_files.h"

#include "common/employee_file.h"
#include "common/lock.h"
#include "common/path.h"
#include "common/settings.h"

namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether two paths name the same directory.
bool same_directory(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && same_file(sa, sb);
}

}  // namespace

bool is_directory_own_entry(const struct stat& entry) {
    const std::string lock = lock_path_for(employee_file_name);
    const std::string cut = cut_path_for(employee_file_name);
    for (const char* own : {employee_file_name, settings_file_name, lock.c_str(), cut.c_str()}) {
        struct stat s {};
        // A link at an own name counts both as the link itself and as the file it leads to; a name
        // that does not exist matches nothing.
        if (lstat(own, &s) == 0 && same_file(s, entry)) return true;
        if (stat(own, &s) == 0 && same_file(s, entry)) return true;
    }
    return false;
}

bool is_directory_scratch_name(const std::string& path) {
    std::string settings_target;
    if (!final_target(settings_file_name, settings_target)) settings_target = settings_file_name;
    // The cut file is refused by name too: one made before a torn record
    // is cut would take the record's bytes in among its own.
    const std::string scratch_paths[] = {employee_scratch_path_for(employee_file_name),
                                         sibling_path(settings_target, settings_scratch_name),
                                         cut_path_for(employee_file_name)};
    for (const std::string& scratch : scratch_paths) {
        // Last parts are compared as text but directories by identity, so "./x" and "x" agree; a
        // directory that stat cannot reach gives no match.
        if (base_name(path) == base_name(scratch) && same_directory(directory_of(path), directory_of(scratch)))
            return true;
    }
    return false;
}

bool is_directory_file(const std::string& path) {
    struct stat entry {};
    struct stat reached {};
    return (lstat(path.c_str(), &entry) == 0 && is_directory_own_entry(entry)) ||
           (stat(path.c_str(), &reached) == 0 && is_directory_own_entry(reached)) || is_directory_scratch_name(path);
}
