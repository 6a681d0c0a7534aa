// Test helpers: a fresh temporary working directory, and whole-file reads
// and writes.
#pragma once

#include <sys/types.h>

#include <string>

// Creates a fresh temporary directory and makes it the current directory;
// the destructor goes back and removes it with everything in it.
class temp_work_dir {
public:
    temp_work_dir();
    ~temp_work_dir();
    temp_work_dir(const temp_work_dir&) = delete;
    temp_work_dir& operator=(const temp_work_dir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

// The whole content of a file; an empty string when it cannot be read.
std::string read_file_bytes(const std::string& path);
bool file_exists(const std::string& path);
void write_file_bytes(const std::string& path, const std::string& bytes);
// A file's permission bits (links not followed); 0 when it is not there.
mode_t mode_of(const std::string& path);
// The process number a child writes into a file, once the file holds a
// whole line; -1 when none comes within ten seconds.
pid_t wait_for_pid_file(const std::string& path);

// The directory that holds the built programs (ringwell, scrivo, kitdemo).
std::string built_program(const std::string& name);
