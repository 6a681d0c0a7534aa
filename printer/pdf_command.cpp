#include "printer/pdf_command.h"

#include <sys/stat.h>

#include "common/employee_file.h"
#include "common/path.h"
#include "common/settings.h"

namespace {

constexpr const char* pdf_option = "--pdf";

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool is_pdf_command(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == pdf_option || a.rfind(std::string(pdf_option) + "=", 0) == 0) return true;
    return false;
}

bool is_directory_file(const std::string& path) {
    struct stat target {};
    const bool there = lstat(path.c_str(), &target) == 0;
    struct stat reached {};
    const bool reaches = stat(path.c_str(), &reached) == 0;
    const std::string lock = lock_path_for(employee_file_name);
    for (const std::string& own : {std::string(employee_file_name), std::string(settings_file_name), lock}) {
        struct stat s {};
        for (const bool follow : {false, true}) {
            if ((follow ? stat(own.c_str(), &s) : lstat(own.c_str(), &s)) != 0) continue;
            if ((there && same_file(s, target)) || (reaches && same_file(s, reached))) return true;
        }
    }
    // The scratch names, beside the files they replace.
    std::string settings_target;
    if (!final_target(settings_file_name, settings_target)) settings_target = settings_file_name;
    for (const std::string& scratch : {employee_scratch_path_for(employee_file_name),
                                       sibling_path(settings_target, settings_scratch_name)}) {
        if (base_name(path) != base_name(scratch)) continue;
        struct stat a {}, b {};
        if (stat(directory_of(path).c_str(), &a) == 0 && stat(directory_of(scratch).c_str(), &b) == 0 &&
            same_file(a, b))
            return true;
    }
    return false;
}
