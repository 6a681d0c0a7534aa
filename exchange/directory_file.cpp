#include "exchange/directory_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "common/employee_file.h"
#include "common/lock.h"
#include "text/cp437.h"

namespace {

constexpr std::size_t max_dept_code = sizeof(employee_record::dept_code) - 1;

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
    // Read under the directory's shared lock, so that no writer is half way
    // through a record meanwhile; a writer holding it is waited for.
    directory_lock lock;
    const lock_status locked = lock.acquire(path, lock_mode::shared, bounded_lock_wait());
    if (locked == lock_status::busy) {
        error = std::string(path) + ": another manager is changing the directory; try again";
        return false;
    }
    if (locked == lock_status::failed) {
        error = lock_path_for(path) + ": " + file_error_reason(lock.error());
        return false;
    }
    const int fd = open_regular_file(path, O_RDONLY);
    if (fd < 0) {
        error = std::string(path) + ": " + file_error_reason(errno);
        return false;
    }
    const file_result read = read_employee_pieces(fd, [&](employee_record* records, std::size_t n) {
        visit(records, n);
        return true;
    });
    const int read_error = errno;
    close(fd);
    if (read != file_result::done) {
        error = std::string(path) + ": " + file_error_reason(read_error);
        return false;
    }
    return true;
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

std::string file_error_reason(int err) {
    // The data files' openers and the file replacement refuse what is not a
    // regular file with EINVAL.
    return err == EINVAL ? "not a regular file" : std::strerror(err);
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

void append_cp437_as_glyphs(std::string& out, std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && !is_control_byte(byte)) {
            out += c;
        } else {
            append_utf8(out, cp437_to_unicode(byte));
        }
    }
}
