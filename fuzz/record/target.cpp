// The employee file's readers on any bytes: the reading of every whole
// record, and the in-place scan that rewrites some of them. The input is the
// content of "emplist.dat".
#include <cstring>
#include <string>
#include <vector>

#include "common/record.h"
#include "fuzz/check.h"

namespace {

// Whether the scan rewrites a record, decided by its own bytes so that the
// fuzzer chooses: a deletion mark with its lowest bit set.
bool to_rewrite(const employee_record& rec) { return (rec.delete_mark & 1) != 0; }

// What the scan does to a record it rewrites: the highlight flag turns over
// and the last name is stored again through set_field, cut to fit.
void change(employee_record& rec) {
    rec.highlight_flag = rec.highlight_flag == '*' ? ' ' : '*';
    set_field(rec.last_name, field_text(rec.last_name));
}

template <std::size_t N>
void check_field_text(const char (&field)[N]) {
    const std::string text = field_text(field);
    require(text.size() <= N, "field_text reads no further than the field");
    require(std::memchr(text.data(), '\0', text.size()) == nullptr, "field_text holds no NUL");
    require(text.size() == N || field[text.size()] == '\0', "field_text stops at the first NUL");
    require(std::memcmp(text.data(), field, text.size()) == 0, "field_text is the field's bytes");
}

void check_fields(const employee_record& r) {
    check_field_text(r.last_name);
    check_field_text(r.first_name);
    check_field_text(r.phone_ext);
    check_field_text(r.employee_number);
    check_field_text(r.dept_code);
    check_field_text(r.ssn);
    check_field_text(r.home_address);
    check_field_text(r.city);
    check_field_text(r.state);
    check_field_text(r.zip_code);
    check_field_text(r.home_phone);
    check_field_text(r.marital_status);
    check_field_text(r.spouse_name);
    check_field_text(r.date_hired);
    check_field_text(r.date_terminated);
}

}  // namespace

void fuzz_record_file(const std::uint8_t* data, std::size_t size) {
    const std::string original(input_bytes(data, size));
    const std::size_t whole = size / employee_record_size;
    memory_file file(original);

    // Reading: every whole record, in order, byte for byte; the short piece
    // at the end never.
    std::vector<employee_record> seen;
    employee_record rec;
    require(for_each_employee_record(file.path(), rec, [&] { seen.push_back(rec); }),
            "a regular file opens for reading");
    require(seen.size() == whole, "one record for every whole 221 bytes");
    std::string expected = original;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        require(std::memcmp(&seen[i], original.data() + i * employee_record_size, employee_record_size) == 0,
                "each record is read as stored");
        check_fields(seen[i]);
        if (to_rewrite(seen[i])) {
            employee_record changed = seen[i];
            change(changed);
            std::memcpy(expected.data() + i * employee_record_size, &changed, employee_record_size);
        }
    }

    // The in-place scan: the records it rewrites change in their own place
    // and nowhere else; the file keeps its length and its short piece.
    long long index = -1;
    long long visits = 0;
    const bool opened = scan_employee_file(file.path(), rec, index, [&] {
        require(index == visits, "the index counts the records read, from 0");
        ++visits;
        if (!to_rewrite(rec)) return scan_action::keep;
        change(rec);
        return scan_action::rewrite;
    });
    require(opened, "a regular file opens for the scan");
    require(index == -1, "the index is -1 after the scan");
    require(visits == static_cast<long long>(whole), "the scan visits every whole record once");
    const std::string after = file.bytes();
    require(after.size() == original.size(), "the scan keeps the file's length");
    require(after == expected, "only the rewritten records change, each in its own place");
}
