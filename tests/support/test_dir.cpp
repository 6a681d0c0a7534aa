/*
 * Gives a test a scratch directory to work in, and small helpers that read, write and inspect
 * files by path. The constructor moves the whole process into the new directory, so relative paths
 * resolve there until the destructor moves back. wait_for_pid_file polls through read_file_bytes
 * until a complete line has arrived.
 */
#include "tests/support/test_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

temp_work_dir::temp_work_dir() {
    previous_ = fs::current_path().string();
    std::string templ = (fs::temp_directory_path() / "ringwell-test-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("cannot create a temporary directory");
    path_ = templ;
    fs::current_path(path_);
}

temp_work_dir::~temp_work_dir() {
    std::error_code ec;
    // Leaving comes before removal, so the process is not left standing in a deleted directory;
    // the error_code overloads report failures without throwing out of the destructor.
    fs::current_path(previous_, ec);
    fs::remove_all(path_, ec);
}

std::string read_file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool file_exists(const std::string& path) { return fs::exists(path); }

void write_file_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

mode_t mode_of(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

pid_t wait_for_pid_file(const std::string& path) {
    constexpr auto timeout = std::chrono::seconds(10);
    constexpr auto poll_step = std::chrono::milliseconds(5);
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        const std::string text = read_file_bytes(path);
        // The closing newline marks the number as complete: "123" without it counts as unfinished
        // and is polled again.
        if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
        std::this_thread::sleep_for(poll_step);
    }
    return -1;
}

std::string built_program(const std::string& name) { return std::string(RINGWELL_BIN_DIR) + "/" + name; }
