/*
 * Moves whole buffers through the replaceable calls in file_io. The four public functions each
 * wrap one call in a lambda and hand it to transfer, which repeats it until the buffer is done,
 * the input ends or an error stops it.
 */
#include "common/file_io.h"

#include <unistd.h>

#include <cerrno>

const file_io_calls system_file_io{::read, ::write, ::pread, ::pwrite, ::fsync, ::fdatasync};
// Defined after system_file_io because objects in one file are initialized in order, and this one
// copies it.
file_io_calls file_io = system_file_io;

namespace {

// One loop for every whole transfer: step(done) moves the next piece and
// returns its size, 0 at the end (reads) or -1 on an error.
template <typename Step>
ssize_t transfer(std::size_t n, bool writing, Step step) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t k = step(done);
        if (k < 0) {
            // An interrupted call moved nothing, so the same piece is tried again from the same
            // done.
            if (errno == EINTR) continue;
            return -1;
        }
        if (k == 0) {
            if (!writing) break;
            errno = ENOSPC;
            return -1;
        }
        done += static_cast<std::size_t>(k);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

bool write_all(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    return transfer(n, true, [&](std::size_t done) { return file_io.write(fd, p + done, n - done); }) >= 0;
}

bool pwrite_all(int fd, const void* data, std::size_t n, off_t offset) {
    const char* p = static_cast<const char*>(data);
    return transfer(n, true, [&](std::size_t done) {
               // Buffer and offset advance together: after 100 of 221 bytes at offset 442, the
               // next call writes 121 at 542.
               return file_io.pwrite(fd, p + done, n - done, offset + static_cast<off_t>(done));
           }) >= 0;
}

ssize_t read_full(int fd, void* buf, std::size_t n) {
    char* p = static_cast<char*>(buf);
    return transfer(n, false, [&](std::size_t done) { return file_io.read(fd, p + done, n - done); });
}

ssize_t pread_full(int fd, void* buf, std::size_t n, off_t offset) {
    char* p = static_cast<char*>(buf);
    return transfer(n, false, [&](std::size_t done) {
        return file_io.pread(fd, p + done, n - done, offset + static_cast<off_t>(done));
    });
}
