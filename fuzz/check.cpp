#include "fuzz/check.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <sys/mman.h>
#include <unistd.h>

void require(bool holds, const char* rule) {
    if (!holds) throw check_failure(rule);
}

namespace {

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("memory file: write failed");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

memory_file::memory_file(std::string_view bytes) {
    fd_ = memfd_create("ringwell-fuzz", MFD_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("memory file: memfd_create failed");
    write_all(fd_, bytes);
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

memory_file::~memory_file() {
    if (fd_ >= 0) close(fd_);
}

std::string memory_file::bytes() const {
    std::string out;
    char buf[4096];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd_, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    return out;
}

private_dir::private_dir() {
    previous_ = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "ringwell-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("private directory: mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
}

private_dir::~private_dir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> private_dir::names() const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) out.push_back(entry.path().filename().string());
    return out;
}
