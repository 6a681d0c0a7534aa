#include "exchange/directory_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "text/cp437.h"

namespace {

// Records read at once: 593 records, just under 128 KiB, as much as cat
// reads at a time. Read straight with read(2): through stdio, a request
// that is no multiple of its 4 KiB buffer was split into a large read and
// a 4 KiB one, which doubled the kernel's copying time (--find on
// 1,000,000 records: 89 ms against 47 ms for reading the file alone).
constexpr std::size_t records_per_read = 593;

constexpr std::size_t max_dept_code = sizeof(employee_record::dept_code) - 1;

std::string reason_of(int err) {
    // open_for_reading refuses what is not a regular file with EINVAL.
    return err == EINVAL ? "not a regular file" : std::strerror(err);
}

}  // namespace

bool read_every_record(const char* path, const std::function<void(const employee_record&)>& visit,
                       std::string& error) {
    return read_record_blocks(
        path,
        [&](const employee_record* records, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) visit(records[i]);
        },
        error);
}

bool read_record_blocks(const char* path,
                        const std::function<void(const employee_record*, std::size_t)>& visit,
                        std::string& error) {
    std::FILE* f = open_for_reading(path);
    if (!f) {
        error = std::string(path) + ": " + reason_of(errno);
        return false;
    }
    std::unique_ptr<employee_record[]> block(new employee_record[records_per_read]);
    // The records' bytes are read straight into them (they are plain
    // characters); a piece of a record read at the end of one read is moved
    // to the front and completed by the next.
    char* bytes = reinterpret_cast<char*>(block.get());
    const std::size_t capacity = records_per_read * sizeof(employee_record);
    const int fd = fileno(f);
    std::size_t have = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, bytes + have, capacity - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::string(path) + ": " + reason_of(errno);
            ok = false;
            break;
        }
        if (n == 0) break;  // what is left is a short piece, no record
        have += static_cast<std::size_t>(n);
        const std::size_t whole = have / sizeof(employee_record);
        visit(block.get(), whole);
        const std::size_t rest = have - whole * sizeof(employee_record);
        std::memmove(bytes, bytes + whole * sizeof(employee_record), rest);
        have = rest;
    }
    std::fclose(f);
    return ok;
}

bool make_department_filter(std::string_view utf8_code, department_filter& filter,
                            std::string& error) {
    std::string code;
    if (utf8_to_cp437(utf8_code, code) != text_converted) {
        error = "the department code holds a character the directory cannot store";
        return false;
    }
    const std::size_t first = code.find_first_not_of(" _");
    if (first == std::string::npos) {
        code.clear();
    } else {
        code = code.substr(first, code.find_last_not_of(" _") - first + 1);
    }
    if (code.empty()) {
        error = "the department code is empty";
        return false;
    }
    if (code.size() > max_dept_code) {
        error = "a department code holds at most five characters";
        return false;
    }
    filter.everything = code.size() == 3 && (code[0] | 0x20) == 'a' && (code[1] | 0x20) == 'l' &&
                        (code[2] | 0x20) == 'l';
    filter.code = code;
    return true;
}

void append_cp437_as_utf8(std::string& out, std::string_view text) {
    // Runs of ASCII are appended whole; only the bytes 128 to 255 are
    // converted one by one.
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) continue;
        out.append(text.data() + start, i - start);
        append_utf8(out, cp437_to_unicode(byte));
        start = i + 1;
    }
    out.append(text.data() + start, text.size() - start);
}
