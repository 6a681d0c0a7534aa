#include "common/helper_program.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#ifndef RINGWELL_HELPER_DIR
#define RINGWELL_HELPER_DIR "."
#endif

std::string helper_program_path(const std::string& name) {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    const std::string self(path, static_cast<std::size_t>(n));
    const std::size_t slash = self.rfind('/');
    if (slash == std::string::npos) return {};
    return (std::filesystem::path(self.substr(0, slash + 1)) / RINGWELL_HELPER_DIR / name).lexically_normal();
}

int become_helper_program(const char* program, const char* what, const std::string& name,
                          const std::vector<std::string>& args, std::FILE* errors) {
    const std::string path = helper_program_path(name);
    if (path.empty()) {
        std::fprintf(errors, "%s: the %s %s could not be found: the program's own directory is unknown\n", program,
                     what, name.c_str());
        return 1;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Whatever was written so far goes out before the helper takes over.
    std::fflush(nullptr);
    execv(path.c_str(), argv.data());
    std::fprintf(errors, "%s: the %s %s could not be started: %s\n", program, what, path.c_str(),
                 std::strerror(errno));
    return 1;
}
