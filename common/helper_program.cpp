/*
 * Finds a helper from the running executable's own path and replaces the process with it, so a
 * failure comes back only when that did not happen.
 */
#include "common/helper_program.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#ifndef RINGWELL_HELPER_DIR
#define RINGWELL_HELPER_DIR "."
#endif

std::string helper_program_path(const std::string& name) {
    char path[PATH_MAX];
    // readlink writes no ending null, so n alone gives the length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    const std::string self(path, static_cast<std::size_t>(n));
    const std::size_t slash = self.rfind('/');
    if (slash == std::string::npos) return {};
    // With the default ".", /usr/bin/ringwell and the name pdf give /usr/bin/pdf; an absolute
    // RINGWELL_HELPER_DIR would replace the program's directory altogether.
    return (std::filesystem::path(self.substr(0, slash + 1)) / RINGWELL_HELPER_DIR / name).lexically_normal();
}

failure become_helper(const std::string& name, const std::vector<std::string>& args) {
    const std::string path = helper_program_path(name);
    if (path.empty()) return {failed::open, name, 0, "the program's own directory is unknown"};
    std::vector<char*> argv;
    // execv takes char* but leaves the strings unchanged; path and args outlive the call.
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Whatever was written so far goes out before the helper takes over.
    std::fflush(nullptr);
    execv(path.c_str(), argv.data());
    return failure_of(failed::start, path, errno);
}

std::string helper_failure_text(const char* what, const failure& f) {
    return std::string("the ") + what + " " + f.file +
           (f == failed::start ? " could not be started: " : " could not be found: ") + f.why();
}
