// A person who may read the directory's files but not write them: a piece
// of work run in a child process as another user (nobody) when the tests
// run as root, who may write any file, and as the test's own user
// otherwise. The current directory is opened to every user for it; the
// files the test made stay the test user's, so the child may read them (if
// their mode lets others read) but not write them, and may create files in
// the directory.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/support/child_process.h"

namespace reader_only {

constexpr uid_t other_user = 65534;  // nobody
constexpr gid_t other_group = 65534;
constexpr mode_t open_to_all = 0777;
// A file every user may read and only its owner write.
constexpr mode_t readable_by_all = 0644;
// The same for the test's own user, where it is not root.
constexpr mode_t read_only = 0444;

// Makes the file readable by the child and writable by nobody but root (and
// not by the test's own user where that is the child).
inline bool make_read_only(const std::string& path) {
    return chmod(path.c_str(), geteuid() == 0 ? readable_by_all : read_only) == 0;
}

// Runs work in the child; its result becomes the child's exit status. The
// result, or -1 when the child could not become the reader or did not end
// normally.
inline int run(const std::function<int()>& work) {
    if (chmod(".", open_to_all) != 0) return -1;
    return child_process::run(
        [] {
            return geteuid() != 0 ||
                   (setgroups(0, nullptr) == 0 && setgid(other_group) == 0 && setuid(other_user) == 0);
        },
        work);
}

}  // namespace reader_only
