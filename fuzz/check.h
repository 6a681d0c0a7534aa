// What the fuzz targets share. Each target is a function that takes one
// input, feeds it to a reader and checks what must hold for any input; a
// broken rule throws check_failure. The fuzzers (fuzz_main.cpp) turn that
// into a crash, so that libFuzzer keeps the input; the regression tests
// (tests/*_regress_test.cpp) run the same functions over every stored input
// and report it as a test failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct check_failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws check_failure naming the rule when it does not hold.
void require(bool holds, const char* rule);

// The input as text bytes.
inline std::string_view input_bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A file in memory holding the given bytes, for readers that take a path or
// a stream rather than a buffer: an anonymous memory file (memfd), named by
// its /proc/self/fd path, so that nothing is ever written to a disk and no
// two runs share a file. It is a regular file, which the data-file openers
// require.
class memory_file {
public:
    explicit memory_file(std::string_view bytes);
    ~memory_file();
    memory_file(const memory_file&) = delete;
    memory_file& operator=(const memory_file&) = delete;

    const char* path() const { return path_.c_str(); }
    // The file's whole content as it is now.
    std::string bytes() const;

private:
    int fd_ = -1;
    std::string path_;
};

// A file of the current directory: its whole content (empty when it cannot
// be read), and a new file holding the bytes (a broken rule when it cannot
// be written).
std::string file_bytes(const char* name);
void write_new_file(const char* name, std::string_view bytes);

// A fresh private directory, made the current one while the object lives,
// for readers that work on files of the current directory; it is removed
// with everything in it at the end.
class private_dir {
public:
    private_dir();
    ~private_dir();
    private_dir(const private_dir&) = delete;
    private_dir& operator=(const private_dir&) = delete;

    // The names of the files in it.
    std::vector<std::string> names() const;

private:
    std::string path_;
    std::string previous_;
};

// The entry points, one for each fuzzer. Each is declared here so that the
// regression tests can call it.
void fuzz_record_file(const std::uint8_t* data, std::size_t size);
void fuzz_settings_file(const std::uint8_t* data, std::size_t size);
void fuzz_import_columns(const std::uint8_t* data, std::size_t size);
void fuzz_report(const std::uint8_t* data, std::size_t size);
void fuzz_key_decoder(const std::uint8_t* data, std::size_t size);
void fuzz_csv_import(const std::uint8_t* data, std::size_t size);
void fuzz_ldif_entries(const std::uint8_t* data, std::size_t size);
