/*
 * Helpers that put fuzz inputs into real files and turn a broken rule into an exception. Both file
 * writers share one loop that finishes partial writes, and both readers share one that reads from
 * offset 0. A private_dir changes the working directory of the whole process, so relative names
 * given to file_bytes and write_new_file resolve inside it while it lives.
 */
#include "fuzz/check.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <sys/mman.h>
#include <unistd.h>

void require(bool holds, const char* rule) {
    if (!holds) throw check_failure(rule);
}

namespace {

bool write_whole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 counts as failure too, since retrying it could loop forever.
        if (n <= 0) return false;
        // After a short write only the rest is sent: if 4 of 10 bytes went out, the next call gets
        // the last 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The bytes of an open file from its start.
std::string whole_content(int fd) {
    std::string out;
    char buf[65536];
    for (off_t at = 0;;) {
        // pread leaves the descriptor's own offset alone, which stands at the end after
        // write_whole.
        const ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    return out;
}

}  // namespace

memory_file::memory_file(std::string_view bytes) {
    fd_ = memfd_create("ringwell-fuzz", MFD_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("memory file: memfd_create failed");
    if (!write_whole(fd_, bytes)) throw std::runtime_error("memory file: write failed");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

memory_file::~memory_file() {
    if (fd_ >= 0) close(fd_);
}

std::string memory_file::bytes() const { return whole_content(fd_); }

std::string file_bytes(const char* name) {
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    // A missing file and an empty one give the same result.
    if (fd < 0) return {};
    std::string out = whole_content(fd);
    close(fd);
    return out;
}

void write_new_file(const char* name, std::string_view bytes) {
    // O_EXCL makes a name that already exists a broken rule instead of overwriting it.
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && write_whole(fd, bytes);
    // close comes before written in the chain, so the descriptor is closed even when the write
    // failed.
    require(fd >= 0 && close(fd) == 0 && written, "the input file is written");
}

private_dir::private_dir() {
    previous_ = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "ringwell-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("private directory: mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
}

private_dir::~private_dir() {
    std::error_code ignored;
    // Step out before removing the directory; the error_code overloads report failures without
    // throwing from the destructor.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> private_dir::names() const {
    std::vector<std::string> out;
    // The order is unspecified, and subdirectories are listed but not entered.
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        out.push_back(entry.path().filename().string());
    return out;
}
