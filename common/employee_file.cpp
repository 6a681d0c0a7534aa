#include "common/employee_file.h"

#include "common/path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_io.h"

namespace {

// Unchanged records a whole-file scan writes back between two changed ones
// rather than make a system call more (about 3.5 KB).
constexpr std::size_t max_unchanged_between = 16;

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
    // A piece shorter than a record at the end is never a record: what an
    // append killed part way (a write cut by a fatal signal) or a damaged
    // copy left. The new records go in step with every record before them.
    const off_t whole_end = st.st_size - st.st_size % static_cast<off_t>(employee_record_size);
    if (r == file_result::done && whole_end != st.st_size) {
        if (ftruncate(fd_, whole_end) != 0) r = file_result::write_failed;
        st.st_size = whole_end;
    }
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

file_result read_employee_pieces(int fd, const std::function<bool(employee_record*, std::size_t)>& take) {
    constexpr std::size_t read_bytes = records_per_read_piece * employee_record_size;
    std::vector<employee_record> piece(records_per_read_piece);
    for (off_t at = 0;;) {
        const ssize_t got = pread_full(fd, piece.data(), read_bytes, at);
        if (got < 0) return file_result::read_failed;
        const std::size_t whole = static_cast<std::size_t>(got) / employee_record_size;
        if (whole > 0 && !take(piece.data(), whole)) return file_result::done;
        if (static_cast<std::size_t>(got) < read_bytes) return file_result::done;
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

    // The scan's pieces are the copying read's: the piece and its copy as
    // read stay in the processor's cache while they are read, changed and
    // written back.
    constexpr std::size_t scan_bytes = records_per_read_piece * employee_record_size;
    std::vector<char> piece(scan_bytes);
    // The piece's bytes as read (whole_scan only), so that a run whose
    // write fails part way can be put back.
    std::vector<char> as_read(locking == scan_locking::whole_scan ? scan_bytes : 0);
    file_result result = file_result::done;
    for (off_t at = 0; result == file_result::done;) {
        ssize_t got;
        {
            directory_lock read_lock;
            if (locking == scan_locking::checked_records) {
                result = lock_result(read_lock.acquire(path, lock_mode::shared, wait));
                if (result != file_result::done) break;
            }
            got = pread_full(file.fd, piece.data(), scan_bytes, at);
        }
        if (got < 0) {
            result = file_result::read_failed;
            break;
        }
        const std::size_t whole = static_cast<std::size_t>(got) / employee_record_size;
        if (locking == scan_locking::whole_scan)
            std::memcpy(as_read.data(), piece.data(), whole * employee_record_size);
        // The run of records to write back (whole_scan only): from the first
        // changed record to the last, written at the end of the piece or
        // when the next change lies too far on.
        std::size_t run_start = 0, run_end = 0;
        // A run whose write fails part way is undone as far as the disk
        // lets, as a checked rewrite is: no record is left half written.
        auto write_run = [&] {
            const std::size_t from = run_start * employee_record_size;
            const std::size_t length = (run_end - run_start) * employee_record_size;
            const off_t offset = at + static_cast<off_t>(from);
            if (length > 0 && !pwrite_all(file.fd, piece.data() + from, length, offset)) {
                pwrite_all(file.fd, as_read.data() + from, length, offset);
                result = file_result::write_failed;
            }
            run_start = run_end = 0;
        };
        for (std::size_t i = 0; i < whole && result == file_result::done; ++i) {
            char* slot = piece.data() + i * employee_record_size;
            std::memcpy(&rec, slot, employee_record_size);
            ++index;
            if (visit() != scan_action::rewrite) continue;
            if (locking == scan_locking::checked_records) {
                // slot still holds the bytes as read, which the check needs.
                result = checked_rewrite(path, file.fd, index, slot, rec, wait);
                continue;
            }
            std::memcpy(slot, &rec, employee_record_size);
            // Speed: a few unchanged records between two changed ones are
            // written back with them, as they were read (the exclusive lock
            // keeps anyone else from changing them meanwhile): one system
            // call instead of one per changed record. Clear Highlights on
            // every second record of 32,767 went from 16,384 writes to 8.
            if (run_end > run_start && i - run_end > max_unchanged_between) write_run();
            if (run_end == run_start) run_start = i;
            run_end = i + 1;
        }
        if (result == file_result::done) write_run();
        if (static_cast<std::size_t>(got) < scan_bytes) break;
        at += got;
    }
    index = -1;
    return result;
}

std::string employee_scratch_path_for(const std::string& data_path) {
    return beside_data_file(data_path, employee_scratch_extension);
}
