#include "common/employee_file.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/file_io.h"
#include "common/path.h"
#include "common/replace_file.h"

namespace {

// Unchanged records a whole-file scan writes back between two changed ones
// rather than make a system call more (about 3.5 KB).
constexpr std::size_t max_unchanged_between = 16;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

off_t record_offset(long long index) { return static_cast<off_t>(index) * static_cast<off_t>(employee_record_size); }

int open_flags(employee_access access) {
    switch (access) {
    case employee_access::read: return O_RDONLY;
    case employee_access::rewrite: return O_RDWR;
    case employee_access::append: break;
    }
    return O_RDWR | O_APPEND | O_CREAT;
}

}  // namespace

employee_file::employee_file(std::string path, lock_wait wait) : path_(std::move(path)), wait_(std::move(wait)) {}

employee_file::~employee_file() { close(); }

failure employee_file::failed_on_file(failed what, int err) const { return failure_of(what, path_, err); }

failure employee_file::open(employee_access access) {
    close();
    fd_ = open_data_file(path_.c_str(), open_flags(access), new_file_mode_beside(path_, employee_file_mode));
    if (fd_ >= 0) return {};
    if (errno == EPERM && leads_through_foreign_link(path_)) return {failed::open, path_, 0, foreign_link_reason};
    return failed_on_file(failed::open, errno);
}

failure employee_file::lock(lock_mode mode) { return lock_.acquire(path_, mode, wait_); }

bool employee_file::still_locked() const { return lock_.still_held(); }

failure employee_file::lock_lost() const {
    return {failed::lock, lock_path_for(path_), 0, "removed while it was held"};
}

void employee_file::unlock() { lock_.release(); }

namespace {

// An unlinked file of the user's alone, in the first of the directories
// that can hold one; -1 when none can.
int open_private_scratch(const std::string& data_path) {
    const std::size_t slash = data_path.rfind('/');
    const std::string beside = slash == std::string::npos ? "." : slash == 0 ? "/" : data_path.substr(0, slash);
    const char* tmpdir = std::getenv("TMPDIR");
    for (const std::string& dir : {beside, std::string(tmpdir ? tmpdir : ""), std::string("/tmp")}) {
        if (dir.empty()) continue;
        const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
    }
    return -1;
}

// Copies size bytes of from into to, in the kernel: copy_file_range, which
// a file system may make a shared copy of the blocks, or sendfile where it
// cannot (across file systems on older kernels).
bool copy_bytes(int from, int to, off_t size) {
    off_t in = 0, out = 0;
    bool ranges = true;
    while (in < size) {
        const auto left = static_cast<std::size_t>(size - in);
        ssize_t n = -1;
        if (ranges) {
            n = copy_file_range(from, &in, to, &out, left, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) && in == 0) {
                ranges = false;
                continue;
            }
        } else {
            n = sendfile(to, from, &in, left);
        }
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // failed, or the file shrank under the lock
    }
    return true;
}

}  // namespace

bool employee_file::read_from_copy() {
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
    const int copy = open_private_scratch(path_);
    if (copy < 0) return false;
    if (!copy_bytes(fd_, copy, st.st_size)) {
        ::close(copy);
        return false;
    }
    ::close(fd_);
    fd_ = copy;
    unlock();
    return true;
}

void employee_file::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Whether the path still names the open file.
bool employee_file::still_named() const {
    struct stat by_name {};
    struct stat open_file {};
    return stat(path_.c_str(), &by_name) == 0 && fstat(fd_, &open_file) == 0 && same_file(by_name, open_file);
}

// ---------------------------------------------------------------------------
// Reading on the calling thread

namespace {

// Hands each piece to a take that may change it and stop the reading.
class piece_taker final : public record_units {
public:
    explicit piece_taker(const std::function<bool(employee_record*, std::size_t)>& take) : take_(take) {}
    void begin(std::size_t) override {}
    void take(std::size_t, const employee_record* records, std::size_t n) override {
        // The records are in the reading's own piece, which take may change.
        if (going_) going_ = take_(const_cast<employee_record*>(records), n);
    }
    bool deliver(std::size_t) override { return going_; }

private:
    const std::function<bool(employee_record*, std::size_t)>& take_;
    bool going_ = true;
};

}  // namespace

failure employee_file::read_pieces(const std::function<bool(employee_record*, std::size_t)>& take) {
    piece_taker taker(take);
    return read(taker, read_strategy::in_turn);
}

// ---------------------------------------------------------------------------
// The in-place scan and the checked rewrite

failure employee_file::rewrite_record(long long index, const char* as_read, const employee_record& rec) {
    directory_lock lock;
    if (failure locked = lock.acquire(path_, lock_mode::exclusive, wait_)) return locked;
    // The name may lead to another file now: another writer's copy renamed
    // over this one. An import's copy holds every record where it was, its
    // new rows after them, so an edit open meanwhile still saves. The record
    // is written there only when the record at the same index holds exactly
    // the bytes read. After a Delete Marked that removed records before it,
    // the record at that index is another entry, which can hold those bytes
    // only as a true duplicate, byte for byte: writing the edit onto it
    // leaves the directory as editing the one read would have, but for the
    // order of two entries no one can tell apart.
    int target = fd_;
    struct replaced_file {
        int fd = -1;
        ~replaced_file() {
            if (fd >= 0) ::close(fd);
        }
    } replaced;
    if (!still_named()) {
        replaced.fd = open_data_file(path_.c_str(), open_flags(employee_access::rewrite));
        if (replaced.fd < 0) return failed_on_file(failed::changed_meanwhile, 0);
        target = replaced.fd;
    }
    char now[employee_record_size];
    const ssize_t got = pread_full(target, now, sizeof now, record_offset(index));
    if (got < 0) return failed_on_file(failed::read, errno);
    if (static_cast<std::size_t>(got) != sizeof now || std::memcmp(now, as_read, sizeof now) != 0)
        return failed_on_file(failed::changed_meanwhile, 0);
    // Someone removed the lock file meanwhile: another writer may hold a
    // lock on a new one and be changing the record.
    if (!lock.still_held()) return lock_lost();
    if (!pwrite_all(target, &rec, sizeof rec, record_offset(index))) {
        const int err = errno;
        pwrite_all(target, as_read, employee_record_size, record_offset(index));
        return failed_on_file(failed::write, err);
    }
    // The scan reads on in the file that has the name, as an append does.
    if (replaced.fd >= 0) {
        ::close(fd_);
        fd_ = std::exchange(replaced.fd, -1);
    }
    return {};
}

failure employee_file::scan(employee_record& rec, long long& index, const std::function<scan_action()>& visit,
                            scan_locking locking) {
    index = -1;
    if (locking == scan_locking::whole_scan) {
        if (failure locked = lock(lock_mode::exclusive)) return locked;
    }
    struct closed_at_end {
        employee_file& f;
        // A visit may end the manager with an exception.
        ~closed_at_end() {
            f.close();
            f.unlock();
        }
    } closing{*this};
    if (failure opened = open(employee_access::rewrite)) return opened;

    // The piece and its copy as read stay in the processor's cache while
    // they are read, changed and written back.
    std::vector<char> piece(piece_bytes);
    // The piece's bytes as read (whole_scan only), so that a run whose
    // write fails part way can be put back.
    std::vector<char> as_read(locking == scan_locking::whole_scan ? piece_bytes : 0);
    failure result;
    for (off_t at = 0; !result;) {
        ssize_t got;
        {
            directory_lock read_lock;
            if (locking == scan_locking::checked_records) {
                result = read_lock.acquire(path_, lock_mode::shared, wait_);
                if (result) break;
            }
            got = pread_full(fd_, piece.data(), piece_bytes, at);
        }
        if (got < 0) {
            result = failed_on_file(failed::read, errno);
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
            // Someone removed the lock file meanwhile: another writer may
            // have changed the records since they were read.
            if (length > 0 && !still_locked()) {
                result = lock_lost();
            } else if (length > 0 && !pwrite_all(fd_, piece.data() + from, length, offset)) {
                const int err = errno;
                pwrite_all(fd_, as_read.data() + from, length, offset);
                result = failed_on_file(failed::write, err);
            }
            run_start = run_end = 0;
        };
        for (std::size_t i = 0; i < whole && !result; ++i) {
            char* slot = piece.data() + i * employee_record_size;
            std::memcpy(&rec, slot, employee_record_size);
            ++index;
            if (visit() != scan_action::rewrite) continue;
            if (locking == scan_locking::checked_records) {
                // slot still holds the bytes as read, which the check needs.
                result = rewrite_record(index, slot, rec);
                continue;
            }
            std::memcpy(slot, &rec, employee_record_size);
            // Speed: a few unchanged records between two changed ones are
            // written back with them, as they were read (the exclusive lock
            // keeps anyone else from changing them meanwhile): one system
            // call instead of one per changed record.
            if (run_end > run_start && i - run_end > max_unchanged_between) write_run();
            if (run_end == run_start) run_start = i;
            run_end = i + 1;
        }
        if (!result) write_run();
        if (static_cast<std::size_t>(got) < piece_bytes) break;
        at += got;
    }
    index = -1;
    return result;
}

failure scan_employee_file(const char* path, employee_record& rec, long long& index,
                           const std::function<scan_action()>& visit, scan_locking locking, const lock_wait& wait) {
    employee_file file(path, wait);
    return file.scan(rec, index, visit, locking);
}

// ---------------------------------------------------------------------------
// Appending

failure employee_file::append(const void* records, std::size_t bytes) {
    directory_lock lock;
    if (failure locked = lock.acquire(path_, lock_mode::exclusive, wait_)) return locked;
    // The file that has the name now: one replaced since the last append
    // is let go.
    if (!(is_open() && still_named())) {
        if (failure opened = open(employee_access::append)) return opened;
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0) return failed_on_file(failed::write, errno);
    // A piece shorter than a record at the end is never a record: what an
    // append killed part way (a write cut by a fatal signal) left is cut
    // off and kept, so that the new records go in step with every record
    // before them; anything else is not appended to.
    if (st.st_size % static_cast<off_t>(employee_record_size) != 0) {
        if (failure repaired = repair_torn_tail()) return repaired;
        st.st_size -= static_cast<off_t>(cut_bytes_);
    }
    if (!write_all(fd_, records, bytes)) {
        // No part of these records may stay: the next append would land
        // out of step with every record before it.
        // (A disk that refuses even that leaves the piece; nothing more can
        // be done about it here, and the failure is reported all the same.)
        const int err = errno;
        const int cut = ftruncate(fd_, st.st_size);
        static_cast<void>(cut);
        return failed_on_file(failed::write, err);
    }
    return {};
}

employee_appender::employee_appender(const char* path, lock_wait wait) : file_(path, std::move(wait)) {}

failure employee_appender::add(const employee_record& rec) {
    // Opened with the first record, so that a file that cannot be opened is
    // known at once and costs only that record, as with a single append.
    if (!file_.is_open()) {
        if (failure opened = file_.open(employee_access::append)) return opened;
    }
    const char* p = reinterpret_cast<const char*>(&rec);
    pending_.insert(pending_.end(), p, p + sizeof rec);
    return pending_.size() >= unit_bytes ? flush() : failure{};
}

failure employee_appender::flush() {
    if (pending_.empty()) return {};
    failure r = file_.append(pending_.data(), pending_.size());
    pending_.clear();
    return r;
}

failure append_employee_record(const char* path, const employee_record& rec, const lock_wait& wait, std::size_t* cut) {
    employee_appender appender(path, wait);
    failure r = appender.add(rec);
    if (!r) r = appender.flush();
    if (cut) *cut = appender.cut_bytes();
    return r;
}

// ---------------------------------------------------------------------------
// Torn tails

namespace {

// Whether the text field, as far as the bytes reach, ends inside its
// width: a field wholly inside them must hold its NUL.
bool field_ends_inside(const char* bytes, std::size_t length, std::size_t offset, std::size_t width) {
    if (offset + width > length) return true;
    return std::memchr(bytes + offset, '\0', width) != nullptr;
}

// Whether the bytes (a whole record, or the start of one) look as the
// programs write an employee record: the fields every reader copies as
// strings end inside their slots, and the highlight flag, where it is
// reached, is one a writer puts there.
bool looks_like_a_record(const char* bytes, std::size_t length) {
    using rec = employee_record;
    if (!field_ends_inside(bytes, length, offsetof(rec, last_name), sizeof rec::last_name) ||
        !field_ends_inside(bytes, length, offsetof(rec, first_name), sizeof rec::first_name) ||
        !field_ends_inside(bytes, length, offsetof(rec, phone_ext), sizeof rec::phone_ext) ||
        !field_ends_inside(bytes, length, offsetof(rec, dept_code), sizeof rec::dept_code))
        return false;
    const std::size_t flag = offsetof(rec, highlight_flag);
    return length <= flag || bytes[flag] == '*' || bytes[flag] == ' ' || bytes[flag] == '\0';
}

}  // namespace

failure employee_file::repair_torn_tail() {
    cut_bytes_ = 0;
    struct stat st {};
    if (fstat(fd_, &st) != 0) return failed_on_file(failed::read, errno);
    const off_t whole_end = st.st_size - st.st_size % static_cast<off_t>(employee_record_size);
    if (whole_end == st.st_size) return {};
    // Every whole record, then the piece after them: only an employee file
    // is shortened, and only by what a writer of it can have left.
    bool employee_file_so_far = true;
    if (failure read = read_pieces([&](employee_record* recs, std::size_t n) {
            for (std::size_t i = 0; i < n && employee_file_so_far; ++i)
                employee_file_so_far = looks_like_a_record(reinterpret_cast<const char*>(&recs[i]), sizeof recs[i]);
            return employee_file_so_far;
        }))
        return read;
    const std::size_t tail_length = static_cast<std::size_t>(st.st_size - whole_end);
    char tail[employee_record_size];
    const ssize_t got = pread_full(fd_, tail, tail_length, whole_end);
    if (got < 0) return failed_on_file(failed::read, errno);
    if (!employee_file_so_far || static_cast<std::size_t>(got) != tail_length ||
        !looks_like_a_record(tail, tail_length))
        return {failed::write, path_, 0, not_whole_records_reason};

    // The cut bytes are kept before the file is shortened.
    const std::string kept = cut_path_for(path_);
    const int out = ::open(kept.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                           new_file_mode_beside(kept, employee_file_mode));
    if (out < 0) return failure_of(failed::write, kept, errno);
    const bool saved = write_all(out, tail, tail_length) && file_io.fdatasync(out) == 0;
    const int err = errno;
    ::close(out);
    if (!saved) return failure_of(failed::write, kept, err);
    if (ftruncate(fd_, whole_end) != 0) return failed_on_file(failed::write, errno);
    cut_bytes_ = tail_length;
    return {};
}

std::string cut_path_for(const std::string& data_path) { return beside_data_file(data_path, employee_cut_extension); }

// ---------------------------------------------------------------------------
// Replacing

failure employee_file::begin_replacement(file_replacement& copy) const {
    replacement_options options;
    const std::string scratch = base_name(employee_scratch_path_for(path_));
    options.scratch_name = scratch.c_str();
    if (copy.begin(path_, options)) return {};
    return failure_of(failed::create, employee_scratch_path_for(path_), copy.last_failure().error);
}

std::string employee_scratch_path_for(const std::string& data_path) {
    return beside_data_file(data_path, employee_scratch_extension);
}
