#include "common/lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "common/employee_file.h"
#include "common/path.h"

namespace {

constexpr mode_t lock_file_mode = 0600;
constexpr const char* lock_extension = ".lck";

// Opens (creating where it may) the lock file as a regular file of its own,
// never through a link. -1 with errno when it cannot.
int open_lock_file(const std::string& path, lock_mode mode) {
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | flags, new_file_mode_beside(path, lock_file_mode));
    if (fd < 0 && mode == lock_mode::shared && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = open(path.c_str(), O_RDONLY | flags);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// One try at the lock on the whole file. 0 when taken, else the errno
// (EAGAIN or EACCES while another holds it).
int try_lock(int fd, lock_mode mode) {
    struct flock fl {};
    fl.l_type = mode == lock_mode::exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;  // the whole file, however long
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    if (errno == EINVAL) {
        // No open-file-description locks here: a plain fcntl lock, which
        // also ends with the process.
        fl.l_pid = 0;
        if (fcntl(fd, F_SETLK, &fl) == 0) return 0;
    }
    return errno;
}

}  // namespace

bool no_lock_wait(int) { return false; }

lock_wait bounded_lock_wait(std::chrono::milliseconds limit, std::chrono::milliseconds retry_interval,
                            std::function<void(std::chrono::milliseconds)> pause) {
    if (!pause) pause = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    const long long tries = retry_interval.count() > 0 ? limit.count() / retry_interval.count() : 0;
    return [tries, retry_interval, pause](int failed_tries) {
        if (failed_tries == 0) return false;  // the waiting is over
        if (failed_tries > tries) return false;
        pause(retry_interval);
        return true;
    };
}

std::string lock_path_for(const std::string& data_path) { return beside_data_file(data_path, lock_extension); }

directory_lock::directory_lock(directory_lock&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
    other.fd_ = -1;
}

directory_lock& directory_lock::operator=(directory_lock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

namespace {

// Whether the name leads to the open lock file: one removed (or replaced)
// while it was waited for or held locks nothing anyone else can find.
bool name_leads_to(const std::string& path, int fd) {
    struct stat by_name {};
    struct stat held {};
    return lstat(path.c_str(), &by_name) == 0 && fstat(fd, &held) == 0 && by_name.st_dev == held.st_dev &&
           by_name.st_ino == held.st_ino;
}

// The failure of a lock file that cannot be opened. One that is there and
// another user's, without write access for this one, is said as such: the
// directory is shared, but its lock file was made private (as it was before
// a directory set up for a group made it the group's).
failure lock_file_refused(const std::string& path, int err) {
    struct stat st {};
    if (err == EACCES && lstat(path.c_str(), &st) == 0 && st.st_uid != geteuid())
        return {failed::lock, path, 0, another_users_lock_reason};
    return failure_of(failed::lock, path, err);
}

// Times the lock is taken again after its file was found gone from its
// name before giving up: each one means someone removed the lock file
// just then.
constexpr int relock_tries = 100;

}  // namespace

failure directory_lock::acquire(const std::string& data_path, lock_mode mode, const lock_wait& wait) {
    release();
    const std::string lock_path = lock_path_for(data_path);
    failure result;
    int failed_tries = 0;
    int fd = -1;
    for (int relocks = 0;; ++relocks) {
        fd = open_lock_file(lock_path, mode);
        if (fd < 0) {
            const int err = errno;
            if (failed_tries > 0 && wait) wait(0);
            if (mode == lock_mode::shared && err == ENOENT) return {};
            return lock_file_refused(lock_path, err);
        }
        for (;;) {
            const int err = try_lock(fd, mode);
            if (err == 0) break;
            if (err != EAGAIN && err != EACCES) {
                result = failure_of(failed::lock, lock_path, err);
                break;
            }
            ++failed_tries;
            if (!wait || !wait(failed_tries)) {
                result = failure_of(failed::busy, data_path, err);
                break;
            }
        }
        // A lock is held only on the file the name leads to: taken on one
        // that was removed meanwhile, it is taken again on the new one.
        if (result || name_leads_to(lock_path, fd)) break;
        close(fd);
        fd = -1;
        if (relocks == relock_tries) {
            result = failure_of(failed::lock, lock_path, ESTALE);
            break;
        }
    }
    if (failed_tries > 0 && wait) wait(0);
    if (result) {
        if (fd >= 0) close(fd);
    } else {
        fd_ = fd;
        path_ = lock_path;
        // The copy of a Delete Marked that was killed holds the personal
        // data of every entry: whoever next holds the lock alone removes
        // it (no live writer uses the name without the lock).
        if (mode == lock_mode::exclusive) unlink(employee_scratch_path_for(data_path).c_str());
    }
    return result;
}

bool directory_lock::still_held() const { return fd_ >= 0 && name_leads_to(path_, fd_); }

void directory_lock::release() {
    if (fd_ < 0) return;
    close(fd_);
    fd_ = -1;
}
