/*
 * Swaps the file_io table for wrappers that count the disk calls and spoil the planned one. A
 * wrapper asks verdict once, then fails with EIO or passes the call to system_file_io, perhaps
 * with half the length. Plan and counter are shared by the whole program, so only one faulty_disk
 * may live at a time.
 */
#include "fuzz/faulty_disk.h"

#include <cerrno>
#include <cstddef>

#include "common/file_io.h"

namespace {

injected_fault planned;
unsigned calls = 0;

// What the next call does: 1 to go on, 0 to go half way, -1 to fail.
int verdict() {
    ++calls;
    if (planned.failing_call == 0) return 1;
    // With failing_call 2 and short_first, call 1 is whole, call 2 goes half way, call 3 fails and
    // call 4 works again.
    if (calls == planned.failing_call) return planned.short_first ? 0 : -1;
    if (planned.short_first && calls == planned.failing_call + 1) return -1;
    return 1;
}

// One byte stays one, since a read of 0 bytes would look like the end of the file.
std::size_t half(std::size_t n) { return n > 1 ? n / 2 : n; }

ssize_t faulty_read(int fd, void* buf, std::size_t n) {
    const int v = verdict();
    if (v < 0) return errno = EIO, -1;
    return system_file_io.read(fd, buf, v == 0 ? half(n) : n);
}
ssize_t faulty_write(int fd, const void* buf, std::size_t n) {
    const int v = verdict();
    if (v < 0) return errno = EIO, -1;
    return system_file_io.write(fd, buf, v == 0 ? half(n) : n);
}
ssize_t faulty_pread(int fd, void* buf, std::size_t n, off_t at) {
    const int v = verdict();
    if (v < 0) return errno = EIO, -1;
    return system_file_io.pread(fd, buf, v == 0 ? half(n) : n, at);
}
ssize_t faulty_pwrite(int fd, const void* buf, std::size_t n, off_t at) {
    const int v = verdict();
    if (v < 0) return errno = EIO, -1;
    return system_file_io.pwrite(fd, buf, v == 0 ? half(n) : n, at);
}
// A sync has no half: on a verdict of 0 it runs whole, and the next call fails.
int faulty_fsync(int fd) {
    if (verdict() < 0) return errno = EIO, -1;
    return system_file_io.fsync(fd);
}
int faulty_fdatasync(int fd) {
    if (verdict() < 0) return errno = EIO, -1;
    return system_file_io.fdatasync(fd);
}

}  // namespace

faulty_disk::faulty_disk(const injected_fault& fault) {
    planned = fault;
    calls = 0;
    file_io = {faulty_read, faulty_write, faulty_pread, faulty_pwrite, faulty_fsync, faulty_fdatasync};
}

faulty_disk::~faulty_disk() {
    file_io = system_file_io;
    planned = {};
}
