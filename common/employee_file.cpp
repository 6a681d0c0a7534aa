#include "common/employee_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_io.h"

namespace {

// Closes a descriptor at scope end, whatever leaves the scope (a visit may
// end the manager with an exception).
struct scoped_fd {
    int fd = -1;
    ~scoped_fd() {
        if (fd >= 0) close(fd);
    }
};

file_result lock_result(lock_status s) {
    switch (s) {
    case lock_status::held: return file_result::done;
    case lock_status::busy: return file_result::busy;
    case lock_status::failed: break;
    }
    return file_result::cannot_lock;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the path still names the open file.
bool still_named(const char* path, int fd) {
    struct stat by_name {}, open_file {};
    return stat(path, &by_name) == 0 && fstat(fd, &open_file) == 0 && same_file(by_name, open_file);
}

off_t record_offset(long long index) { return static_cast<off_t>(index) * static_cast<off_t>(employee_record_size); }

// Writes one record back after checking, under the exclusive lock, that the
// file and the record are as they were read. A write that fails part way
// is undone as far as the disk lets.
file_result checked_rewrite(const char* path, int fd, long long index, const char* as_read,
                            const employee_record& rec, const lock_wait& wait) {
    directory_lock lock;
    const file_result locked = lock_result(lock.acquire(path, lock_mode::exclusive, wait));
    if (locked != file_result::done) return locked;
    if (!still_named(path, fd)) return file_result::changed_meanwhile;
    char now[employee_record_size];
    const ssize_t got = pread_full(fd, now, sizeof now, record_offset(index));
    if (got < 0) return file_result::read_failed;
    if (static_cast<std::size_t>(got) != sizeof now || std::memcmp(now, as_read, sizeof now) != 0)
        return file_result::changed_meanwhile;
    if (!pwrite_all(fd, &rec, sizeof rec, record_offset(index))) {
        pwrite_all(fd, as_read, employee_record_size, record_offset(index));
        return file_result::write_failed;
    }
    return file_result::done;
}

}  // namespace

// ---------------------------------------------------------------------------
// Appending

employee_appender::employee_appender(const char* path, lock_wait wait) : path_(path), wait_(std::move(wait)) {}

employee_appender::~employee_appender() {
    if (fd_ >= 0) close(fd_);
}

file_result employee_appender::open_current() {
    if (fd_ >= 0 && still_named(path_, fd_)) return file_result::done;
    if (fd_ >= 0) close(fd_);
    fd_ = open_regular_file(path_, O_RDWR | O_APPEND | O_CREAT, employee_file_mode);
    return fd_ >= 0 ? file_result::done : file_result::cannot_open;
}

file_result employee_appender::add(const employee_record& rec) {
    // Opened with the first record, so that a file that cannot be opened is
    // known at once and costs only that record, as with a single append.
    if (fd_ < 0 && open_current() != file_result::done) return file_result::cannot_open;
    const char* p = reinterpret_cast<const char*>(&rec);
    pending_.insert(pending_.end(), p, p + sizeof rec);
    return pending_.size() >= piece_bytes ? flush() : file_result::done;
}

file_result employee_appender::flush() {
    if (pending_.empty()) return file_result::done;
    directory_lock lock;
    file_result r = lock_result(lock.acquire(path_, lock_mode::exclusive, wait_));
    if (r == file_result::done) r = open_current();
    struct stat st {};
    if (r == file_result::done && fstat(fd_, &st) != 0) r = file_result::write_failed;
    if (r == file_result::done && !write_all(fd_, pending_.data(), pending_.size())) {
        // No part of these records may stay: the next append would land
        // out of step with every record before it.
        // (A disk that refuses even that leaves the piece; nothing more can
        // be done about it here, and the failure is reported all the same.)
        const int err = errno;
        if (ftruncate(fd_, st.st_size) != 0) r = file_result::write_failed;
        errno = err;
        r = file_result::write_failed;
    }
    pending_.clear();
    return r;
}

file_result append_employee_record(const char* path, const employee_record& rec, const lock_wait& wait) {
    employee_appender appender(path, wait);
    const file_result r = appender.add(rec);
    return r == file_result::done ? appender.flush() : r;
}

// ---------------------------------------------------------------------------
// Reading and the in-place scan

file_result read_employee_pieces(int fd, const std::function<bool(const employee_record*, std::size_t)>& take) {
    std::vector<employee_record> piece(records_per_piece);
    for (off_t at = 0;;) {
        const ssize_t got = pread_full(fd, piece.data(), piece_bytes, at);
        if (got < 0) return file_result::read_failed;
        const std::size_t whole = static_cast<std::size_t>(got) / employee_record_size;
        if (whole > 0 && !take(piece.data(), whole)) return file_result::done;
        if (static_cast<std::size_t>(got) < piece_bytes) return file_result::done;
        at += got;
    }
}

file_result scan_employee_file(const char* path, employee_record& rec, long long& index,
                               const std::function<scan_action()>& visit, scan_locking locking,
                               const lock_wait& wait) {
    index = -1;
    directory_lock whole_scan_lock;
    if (locking == scan_locking::whole_scan) {
        const file_result locked = lock_result(whole_scan_lock.acquire(path, lock_mode::exclusive, wait));
        if (locked != file_result::done) return locked;
    }
    scoped_fd file{open_regular_file(path, O_RDWR, 0)};
    if (file.fd < 0) return file_result::cannot_open;

    std::vector<char> piece(piece_bytes);
    file_result result = file_result::done;
    for (off_t at = 0; result == file_result::done;) {
        ssize_t got;
        {
            directory_lock read_lock;
            if (locking == scan_locking::checked_records) {
                result = lock_result(read_lock.acquire(path, lock_mode::shared, wait));
                if (result != file_result::done) break;
            }
            got = pread_full(file.fd, piece.data(), piece_bytes, at);
        }
        if (got < 0) {
            result = file_result::read_failed;
            break;
        }
        const std::size_t whole = static_cast<std::size_t>(got) / employee_record_size;
        // The run of changed records not yet written (whole_scan only).
        std::size_t run_start = 0, run_end = 0;
        auto write_run = [&] {
            if (run_end > run_start &&
                !pwrite_all(file.fd, piece.data() + run_start * employee_record_size,
                            (run_end - run_start) * employee_record_size,
                            at + static_cast<off_t>(run_start * employee_record_size)))
                result = file_result::write_failed;
            run_start = run_end = 0;
        };
        for (std::size_t i = 0; i < whole && result == file_result::done; ++i) {
            char* slot = piece.data() + i * employee_record_size;
            std::memcpy(&rec, slot, employee_record_size);
            ++index;
            if (visit() != scan_action::rewrite) {
                if (locking == scan_locking::whole_scan) write_run();
                continue;
            }
            if (locking == scan_locking::checked_records) {
                result = checked_rewrite(path, file.fd, index, slot, rec, wait);
                std::memcpy(slot, &rec, employee_record_size);
            } else {
                std::memcpy(slot, &rec, employee_record_size);
                if (run_end != i) run_start = i;
                run_end = i + 1;
            }
        }
        if (result == file_result::done) write_run();
        if (static_cast<std::size_t>(got) < piece_bytes) break;
        at += got;
    }
    index = -1;
    return result;
}
