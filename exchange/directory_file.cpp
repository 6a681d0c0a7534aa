/*
 * Reads the employee file for the shell commands, checks the department code they are given and
 * words their errors. The record readers all go through read_locked, which locks, opens and then
 * hands the file to a callback; they differ in how records are passed on. A failure at any step
 * comes back to the caller, and shell_failure_text can turn it into a message.
 */
#include "exchange/directory_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "common/employee_file.h"
#include "common/lock.h"
#include "text/cp437.h"

namespace {

constexpr std::size_t max_dept_code = sizeof(employee_record::dept_code) - 1;

}  // namespace

failure read_every_record(const char* path, const std::function<void(const employee_record&)>& visit) {
    return read_record_blocks(path, [&](const employee_record* records, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) visit(records[i]);
    });
}

bool readers_take_a_copy = false;

// The lock comes before the open, so the file opened is the one that stands under the lock. The
// employee_file lives only for this call: read must not keep a reference to it.
failure read_locked(const char* path, const std::function<failure(employee_file&)>& read) {
    employee_file file(path, bounded_lock_wait());
    if (failure locked = file.lock(lock_mode::shared)) return locked;
    if (failure opened = file.open(employee_access::read)) return opened;
    if (readers_take_a_copy) file.read_from_copy();
    return read(file);
}

bool output_may_wait(int fd) {
    struct stat st {};
    // A descriptor that cannot be examined counts as one that may wait, the cautious answer.
    if (fstat(fd, &st) != 0) return true;
    if (S_ISREG(st.st_mode)) return false;
    struct stat null {};
    // Of the character devices only /dev/null, known by its device number, never waits; terminals,
    // pipes and sockets may.
    return !(S_ISCHR(st.st_mode) && stat("/dev/null", &null) == 0 && st.st_rdev == null.st_rdev);
}

failure read_record_blocks(const char* path, const std::function<void(const employee_record*, std::size_t)>& visit) {
    return read_locked(path, [&](employee_file& file) {
        return file.read_pieces([&](employee_record* records, std::size_t n) {
            visit(records, n);
            // Always true: visit has no way to end the reading early.
            return true;
        });
    });
}

failure read_record_units(const char* path, record_units& units) {
    return read_locked(path, [&](employee_file& file) { return file.read(units, read_strategy::threaded); });
}

// On failure only error is set and filter stays as it was.
bool make_department_filter(std::string_view utf8_code, department_filter& filter, std::string& error) {
    std::string code;
    if (utf8_to_cp437(utf8_code, code) != text_converted) {
        error = "the department code holds a character the directory cannot store";
        return false;
    }
    const std::size_t first = code.find_first_not_of(" _");
    if (first == std::string::npos) {
        code.clear();
    } else {
        // Only the ends are trimmed: " _IT_ " has first 2 and last 3, so two characters, "IT",
        // remain.
        code = code.substr(first, code.find_last_not_of(" _") - first + 1);
    }
    if (code.empty()) {
        error = "the department code is empty";
        return false;
    }
    // Counted after conversion, so an accented letter is one byte here, not two.
    if (code.size() > max_dept_code) {
        error = "a department code holds at most five characters";
        return false;
    }
    // Setting bit 0x20 lowers ASCII capitals, so "ALL", "All" and "all" match.
    filter.everything =
        code.size() == 3 && (code[0] | 0x20) == 'a' && (code[1] | 0x20) == 'l' && (code[2] | 0x20) == 'l';
    filter.code = code;
    return true;
}

std::string shell_failure_text(const failure& f) {
    if (f == failed::busy) return f.file + ": another manager is changing the directory; try again";
    if (f.error == 0) return f.file + ": " + f.reason;
    // EINVAL gets its special wording only outside writes.
    return f.file + ": " + (f == failed::write ? std::strerror(f.error) : file_error_reason(f.error));
}

std::string file_error_reason(int err) {
    // The data files' openers and the file replacement refuse what is not a
    // regular file with EINVAL.
    return err == EINVAL ? "not a regular file" : std::strerror(err);
}

void append_cp437_as_glyphs(std::string& out, std::string_view text) {
    // Runs of printable ASCII are appended whole, as append_cp437_as_utf8
    // does: a byte at a time was a visible part of a large look-up's table.
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80 && !is_control_byte(byte)) continue;
        out.append(text.data() + start, i - start);
        append_utf8(out, cp437_to_unicode(byte));
        start = i + 1;
    }
    // The run after the last converted byte, or the whole text if none was.
    out.append(text.data() + start, text.size() - start);
}
