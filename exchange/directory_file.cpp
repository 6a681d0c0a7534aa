#include "exchange/directory_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "text/cp437.h"

namespace {

// Records read at once: 4,096 records (about 0.9 MB) per read keep the
// number of system calls low without holding the file in memory.
constexpr std::size_t records_per_read = 4096;

constexpr std::size_t max_dept_code = sizeof(employee_record::dept_code) - 1;

std::string reason_of(int err) {
    // open_for_reading refuses what is not a regular file with EINVAL.
    return err == EINVAL ? "not a regular file" : std::strerror(err);
}

}  // namespace

bool read_every_record(const char* path, const std::function<void(const employee_record&)>& visit,
                       std::string& error) {
    std::FILE* f = open_for_reading(path);
    if (!f) {
        error = std::string(path) + ": " + reason_of(errno);
        return false;
    }
    // One read fills many records; glibc reads a request this large
    // straight into the buffer.
    std::unique_ptr<employee_record[]> block(new employee_record[records_per_read]);
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(block.get(), sizeof(employee_record), records_per_read, f);
        for (std::size_t i = 0; i < n; ++i) visit(block[i]);
        if (n < records_per_read) {
            if (std::ferror(f)) {
                error = std::string(path) + ": " + reason_of(errno);
                ok = false;
            }
            break;
        }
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
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            append_utf8(out, cp437_to_unicode(byte));
        }
    }
}
