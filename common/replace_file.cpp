#include "common/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_io.h"
#include "common/path.h"

namespace {

// Tries at a unique scratch name before giving up (each clash means a name
// another run has just made).
constexpr int unique_name_tries = 100;

// Pieces at least this large are written as they come, not gathered.
constexpr std::size_t direct_write_size = replacement_buffer_size / 4;

// Makes a rename in the directory durable. A failure here does not undo the
// rename, which has already taken effect.
void sync_directory(const std::string& path) {
    const int fd = open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    file_io.fsync(fd);
    close(fd);
}

// Whether the process may write the file as it stands (EACCES or EROFS in
// errno when not), by its effective user and groups, as open would decide.
bool may_write(const std::string& path) { return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

int create_scratch(const std::string& path, mode_t mode) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

}  // namespace

bool file_replacement::fail(failed step) {
    if (!failure_) failure_ = failure_of(step, step == failed::create ? scratch_ : target_, errno != 0 ? errno : EIO);
    return false;
}

namespace {

// Whether a rename over the file in its directory would be refused by the
// sticky-directory rule: the file is neither the process's user's nor the
// directory's owner's (root may replace any).
bool sticky_refuses(const std::string& path, const struct stat& file) {
    const uid_t user = geteuid();
    if (user == 0 || file.st_uid == user) return false;
    struct stat dir {};
    if (stat(directory_of(path).c_str(), &dir) != 0) return false;
    return (dir.st_mode & S_ISVTX) != 0 && dir.st_uid != user;
}

// Why an existing file in the target's place may not be replaced, as an
// errno; 0 when it may. link: a link that replace_link replaces itself.
int refusal(const std::string& path, const struct stat& st, link_rule links) {
    const bool link = S_ISLNK(st.st_mode);
    if (link) return 0;
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    // A file the process may not write is not its to replace, though
    // the directory would let the rename through.
    if (!may_write(path)) return errno != 0 ? errno : EACCES;
    if (links == link_rule::replace_target && st.st_nlink > 1) return EMLINK;
    if (sticky_refuses(path, st)) return EPERM;
    return 0;
}

}  // namespace

bool file_replacement::begin(const std::string& target_path, const replacement_options& options) {
    abandon();
    failure_ = {};
    write_failed_ = false;
    scratch_.clear();
    if (options.links == link_rule::replace_target) {
        if (!final_target(target_path, target_)) {
            target_ = target_path;
            return fail(failed::replace);
        }
    } else {
        target_ = target_path;
    }

    struct stat st {};
    if (lstat(target_.c_str(), &st) == 0) {
        if (const int err = refusal(target_, st, options.links)) {
            errno = err;
            return fail(failed::replace);
        }
    } else if (errno != ENOENT) {
        return fail(failed::replace);
    }
    const mode_t new_mode =
        options.shared_with_group ? new_file_mode_beside(target_, options.new_file_mode) : options.new_file_mode;

    if (options.scratch_name) {
        scratch_ = sibling_path(target_, options.scratch_name);
        // Left by a run that was killed (the caller holds the lock, so no
        // live writer owns it). unlink removes a planted link itself, never
        // its target.
        if (unlink(scratch_.c_str()) != 0 && errno != ENOENT) return fail(failed::create);
        fd_ = create_scratch(scratch_, new_mode);
    } else {
        for (int n = 0; n < unique_name_tries && fd_ < 0; ++n) {
            scratch_ = target_ + "." + std::to_string(getpid()) + "-" + std::to_string(n);
            fd_ = create_scratch(scratch_, new_mode);
            if (fd_ < 0 && errno != EEXIST) break;
        }
    }
    if (fd_ < 0) {
        fail(failed::create);
        scratch_.clear();
        return false;
    }
    durable_ = options.durable;
    buffer_.reserve(replacement_buffer_size);
    return true;
}

bool file_replacement::flush() {
    if (buffer_.empty()) return true;
    const bool ok = write_all(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool file_replacement::write(const void* data, std::size_t n) {
    if (fd_ < 0 || write_failed_) return false;
    const char* p = static_cast<const char*>(data);
    if (buffer_.size() + n > replacement_buffer_size || n >= direct_write_size) {
        if (!flush()) {
            write_failed_ = true;
            return fail(failed::write);
        }
        if (n >= direct_write_size) {
            // A large piece goes out directly: copying it into the buffer
            // first would only cost time.
            if (!write_all(fd_, p, n)) {
                write_failed_ = true;
                return fail(failed::write);
            }
            return true;
        }
    }
    buffer_.insert(buffer_.end(), p, p + n);
    return true;
}

bool file_replacement::commit() {
    if (fd_ < 0) return false;
    constexpr failed w = failed::write;
    bool ok = !write_failed_ && (flush() || fail(w));
    struct stat old {};
    // lstat: a link in the target's place (replace_link) is replaced by a
    // file of the process's own, which takes nothing of what the link
    // leads to.
    if (ok && lstat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // The group first: a change of group may clear the set-ID bits
        // that the mode then puts back. A group the process may not give
        // is left as the directory made it.
        if (fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM) ok = fail(w);
        if (ok && fchmod(fd_, old.st_mode & 07777) != 0) ok = fail(w);
    }
    // The data and the size that reads it back reach the disk; the times
    // the file was changed need not (fdatasync: as safe for the rename
    // that follows, and cheaper than fsync).
    if (ok && durable_ && file_io.fdatasync(fd_) != 0) ok = fail(w);
    if (close(fd_) != 0 && ok) ok = fail(w);
    fd_ = -1;
    if (ok && std::rename(scratch_.c_str(), target_.c_str()) != 0) ok = fail(failed::rename);
    if (!ok) {
        unlink(scratch_.c_str());
        scratch_.clear();
        return false;
    }
    scratch_.clear();
    if (durable_) sync_directory(target_);
    return true;
}

void file_replacement::abandon() {
    if (fd_ < 0) return;
    close(fd_);
    fd_ = -1;
    unlink(scratch_.c_str());
    scratch_.clear();
    buffer_.clear();
}

failure replace_whole_file(const std::string& target_path, const void* data, std::size_t n,
                           const replacement_options& options) {
    file_replacement r;
    if (r.begin(target_path, options) && r.write(data, n) && r.commit()) return {};
    return r.last_failure();
}

failure replacement_refusal(const std::string& target_path, link_rule links) {
    std::string target = target_path;
    if (links == link_rule::replace_target && !final_target(target_path, target))
        return failure_of(failed::replace, target_path, errno);
    const std::string dir = directory_of(target);
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) return failure_of(failed::replace, target, errno);
    // A directory that was removed while in use has no links left, and
    // nothing can be created in it.
    if (!S_ISDIR(st.st_mode) || st.st_nlink == 0) return failure_of(failed::replace, target, ENOENT);
    if (access(dir.c_str(), W_OK | X_OK) != 0) return failure_of(failed::replace, target, errno);
    // A file that is there must be the process's to replace (see begin()).
    struct stat file {};
    if (lstat(target.c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
        if (const int err = refusal(target, file, links)) return failure_of(failed::replace, target, err);
    }
    return {};
}
