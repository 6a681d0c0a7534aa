/*
 * Splits paths as plain text and walks symbolic links one hop at a time, so that the owner of each
 * link is checked before it is followed. final_target and leads_through_foreign_link share that
 * walk, and beside_data_file builds its name on the walk's result. The text functions do not touch
 * the disk or tidy a path.
 */
#include "common/path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

namespace {

// Links followed before giving up, as the kernel does (ELOOP).
constexpr int max_link_hops = 40;

}  // namespace

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string sibling_path(const std::string& path, const std::string& name) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return name;
    // The slash stays with the directory part, so "/a" with "b" gives "/b" and the root needs no
    // case of its own.
    return path.substr(0, slash + 1) + name;
}

namespace {

// final_target's walk; *foreign, when given, says whether it stopped at a
// link that may not be followed.
bool follow_links(const std::string& path, std::string& target, bool* foreign) {
    if (foreign) *foreign = false;
    std::string p = path;
    for (int hop = 0; hop < max_link_hops; ++hop) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0) {
            // A dangling link therefore succeeds, with the missing name it points to as the
            // target; other errors end the walk with lstat's errno.
            if (errno != ENOENT) return false;
            target = p;  // not there yet: the name itself is the file
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = p;
            return true;
        }
        if (!link_may_be_followed(p, st)) {
            if (foreign) *foreign = true;
            return false;
        }
        char buf[PATH_MAX];
        const ssize_t n = readlink(p.c_str(), buf, sizeof buf);
        if (n < 0) return false;
        // readlink cuts a long target without an error, so a completely filled buffer is taken as
        // too long.
        if (static_cast<std::size_t>(n) == sizeof buf) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string link(buf, static_cast<std::size_t>(n));
        // For a link "a/l" holding "../b" the next name is "a/../b", left for the kernel to
        // resolve.
        p = link.front() == '/' ? link : sibling_path(p, link);
    }
    errno = ELOOP;
    return false;
}

}  // namespace

bool final_target(const std::string& path, std::string& target) { return follow_links(path, target, nullptr); }

bool leads_through_foreign_link(const std::string& path) {
    std::string target;
    bool foreign = false;
    // The walk's result is ignored on purpose: a circle or an unreadable link also fails, but is
    // not foreign and yields false.
    follow_links(path, target, &foreign);
    return foreign;
}

std::string beside_data_file(const std::string& data_path, const std::string& extension) {
    std::string target;
    if (!final_target(data_path, target)) target = data_path;
    std::string name = base_name(target);
    const std::size_t dot = name.rfind('.');
    // Only the last extension goes, "a.b.dat" becoming "a.b"; a name whose only dot comes first,
    // such as ".dat", is kept whole.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return sibling_path(target, name + extension);
}

mode_t new_file_mode_beside(const std::string& path, mode_t private_mode) {
    struct stat dir {};
    if (stat(directory_of(path).c_str(), &dir) != 0) return private_mode;
    const bool group_directory = (dir.st_mode & S_ISGID) != 0 && (dir.st_mode & S_IWGRP) != 0;
    // The owner's bits move down three places: 0640 gives 0600 >> 3 = 0060, and together 0660.
    return group_directory ? private_mode | ((private_mode & 0700) >> 3) : private_mode;
}

bool link_may_be_followed(const std::string& path, const struct stat& link) {
    const uid_t user = geteuid();
    if (link.st_uid == user) return true;
    struct stat dir {};
    if (stat(directory_of(path).c_str(), &dir) == 0 && link.st_uid == dir.st_uid) return true;
    errno = EPERM;
    return false;
}
