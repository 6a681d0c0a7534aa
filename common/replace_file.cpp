#include "common/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

// The directory part of a path, "." for a bare name.
std::string directory_of(const char* path) {
    const std::string p = path;
    const std::size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

// Makes a rename in the directory durable. A failure here does not undo the
// rename, which has already taken effect.
void sync_directory(const char* path) {
    const int fd = open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

std::FILE* begin_replacement(const char* scratch_path) { return std::fopen(scratch_path, "wb"); }

bool finish_replacement(std::FILE* scratch, const char* scratch_path, const char* target_path) {
    bool ok = std::ferror(scratch) == 0;
    if (ok && std::fflush(scratch) != 0) ok = false;
    if (ok && fsync(fileno(scratch)) != 0) ok = false;
    if (std::fclose(scratch) != 0) ok = false;
    if (ok && std::rename(scratch_path, target_path) != 0) ok = false;
    if (!ok) {
        std::remove(scratch_path);
        return false;
    }
    sync_directory(target_path);
    return true;
}

void abandon_replacement(std::FILE* scratch, const char* scratch_path) {
    std::fclose(scratch);
    std::remove(scratch_path);
}
