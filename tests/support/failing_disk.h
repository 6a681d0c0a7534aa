// A disk that fails for one test: the data files' writes (or reads) go
// through common/file_io, and a failing_disk in scope lets the first
// good_bytes through and then fails every call with the given errno. A
// call that crosses the limit moves only the bytes before it (a short
// write, as a full disk gives). The real calls come back at scope end.
#pragma once

#include <cerrno>
#include <cstddef>

#include "common/file_io.h"

class failing_disk {
public:
    enum class fails { writes, reads };

    failing_disk(fails which, std::size_t good_bytes, int error = EIO) {
        budget() = good_bytes;
        error_code() = error;
        if (which == fails::writes) {
            file_io.write = [](int fd, const void* p, std::size_t n) -> ssize_t {
                const std::size_t k = take(n);
                if (k == 0) return refuse();
                return system_file_io.write(fd, p, k);
            };
            file_io.pwrite = [](int fd, const void* p, std::size_t n, off_t at) -> ssize_t {
                const std::size_t k = take(n);
                if (k == 0) return refuse();
                return system_file_io.pwrite(fd, p, k, at);
            };
        } else {
            file_io.read = [](int fd, void* p, std::size_t n) -> ssize_t {
                const std::size_t k = take(n);
                if (k == 0) return refuse();
                return system_file_io.read(fd, p, k);
            };
            file_io.pread = [](int fd, void* p, std::size_t n, off_t at) -> ssize_t {
                const std::size_t k = take(n);
                if (k == 0) return refuse();
                return system_file_io.pread(fd, p, k, at);
            };
        }
    }
    ~failing_disk() { file_io = system_file_io; }
    failing_disk(const failing_disk&) = delete;
    failing_disk& operator=(const failing_disk&) = delete;

private:
    static std::size_t& budget() {
        static std::size_t b = 0;
        return b;
    }
    static int& error_code() {
        static int e = EIO;
        return e;
    }
    static std::size_t take(std::size_t n) {
        const std::size_t k = n < budget() ? n : budget();
        budget() -= k;
        return k;
    }
    static ssize_t refuse() {
        errno = error_code();
        return -1;
    }
};
