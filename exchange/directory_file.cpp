#include "exchange/directory_file.h"

#include <cerrno>
#include <cstdio>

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

namespace {

// Reads the file as read() says, under the directory's shared lock, so
// that no writer is half way through a record meanwhile (a writer holding
// it is waited for). False with the failure said in error.
bool read_whole_file(const char* path, std::string& error, const std::function<failure(employee_file&)>& read) {
    employee_file file(path, bounded_lock_wait());
    failure f = file.lock(lock_mode::shared);
    if (!f) f = file.open(employee_access::read);
    if (!f) f = read(file);
    if (!f) return true;
    error = shell_failure_text(f);
    return false;
}

// Stops the reading after a failed delivery, which the caller is told of
// by no error.
class delivery_watch final : public record_units {
public:
    explicit delivery_watch(record_units& units) : units_(units) {}
    void begin(std::size_t slot) override { units_.begin(slot); }
    void take(std::size_t slot, const employee_record* records, std::size_t n) override {
        units_.take(slot, records, n);
    }
    bool deliver(std::size_t slot) override { return delivered_ = units_.deliver(slot); }
    bool all_delivered() const { return delivered_; }

private:
    record_units& units_;
    bool delivered_ = true;
};

}  // namespace

bool read_record_blocks(const char* path,
                        const std::function<void(const employee_record*, std::size_t)>& visit,
                        std::string& error) {
    return read_whole_file(path, error, [&](employee_file& file) {
        return file.read_pieces([&](employee_record* records, std::size_t n) {
            visit(records, n);
            return true;
        });
    });
}

bool read_record_units(const char* path, record_units& units, std::string& error) {
    delivery_watch watch(units);
    const bool read = read_whole_file(
        path, error, [&](employee_file& file) { return file.read(watch, read_strategy::threaded); });
    return read && watch.all_delivered();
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

std::string shell_failure_text(const failure& f) {
    if (f == failed::busy) return f.file + ": another manager is changing the directory; try again";
    return f.file + ": " + (f.error != 0 ? file_error_reason(f.error) : f.reason);
}

std::string file_error_reason(int err) {
    // The data files' openers and the file replacement refuse what is not a
    // regular file with EINVAL.
    return err == EINVAL ? "not a regular file" : std::strerror(err);
}

void append_cp437_as_glyphs(std::string& out, std::string_view text) {
    // Runs of printable ASCII are appended whole, as append_cp437_as_utf8
    // does (--find carol on
    // 1,000,000 records: a byte at a time took 13 of the 437 samples of a
    // run, about 3 ms of the calling thread's time, for the 17,735
    // entries' table).
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80 && !is_control_byte(byte)) continue;
        out.append(text.data() + start, i - start);
        append_utf8(out, cp437_to_unicode(byte));
        start = i + 1;
    }
    out.append(text.data() + start, text.size() - start);
}
