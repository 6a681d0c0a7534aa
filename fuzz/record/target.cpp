// The employee file's readers on any bytes: the reading of every whole
// record, and the in-place scan that rewrites some of them, in both its
// ways of locking, also with a failing disk call on the way.
//
// The input: a control byte, a filler byte, then the content of
// "emplist.dat".
// - control bit 0: the scan's locking (whole scan or checked records);
// - control bit 1: empty records go in front of the content, a piece less
//   a few to a piece and a few more (from the filler byte), so that the
//   content straddles the end of the first piece the readers read;
// - control bits 2 to 7: 0, or the number of the file_io call that fails
//   (counted from 1 once the file is written); filler bit 7 makes that
//   call go half way first (a short transfer) and the call after it fail.
//   Every other call works: the disk fails once, as a network disk or a
//   full one may.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/employee_file.h"
#include "common/record.h"
#include "fuzz/check.h"
#include "fuzz/faulty_disk.h"

namespace {

constexpr const char* file_name = "emplist.dat";
constexpr std::size_t control_bytes = 2;
constexpr unsigned filler_spread = 16;

// Whether the scan rewrites a record, decided by its own bytes so that the
// fuzzer chooses: a highlighted record unless its deletion mark is odd, and
// any other record whose deletion mark is odd.
bool to_rewrite(const employee_record& rec) { return (rec.highlight_flag == '*') != ((rec.delete_mark & 1) != 0); }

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

const char* record_at(const std::string& bytes, std::size_t i) { return bytes.data() + i * employee_record_size; }

}  // namespace

void fuzz_record_file(const std::uint8_t* data, std::size_t size) {
    if (size < control_bytes) return;
    const std::uint8_t control = data[0], filler = data[1];
    const scan_locking locking = (control & 1) ? scan_locking::checked_records : scan_locking::whole_scan;
    std::string original;
    const std::size_t filler_records =
        (control & 2) ? records_per_piece - filler_spread / 2 + filler % filler_spread : 0;
    original.assign(filler_records * employee_record_size, '\0');
    original.append(input_bytes(data + control_bytes, size - control_bytes));
    const injected_fault planned{static_cast<unsigned>(control >> 2), (filler & 0x80) != 0};

    private_dir dir;
    write_new_file(file_name, original);
    const std::size_t whole = original.size() / employee_record_size;

    // What the scan makes of the file when every rewrite lands.
    std::string expected = original;
    std::vector<bool> rewritten(whole, false);
    for (std::size_t i = 0; i < whole; ++i) {
        employee_record rec;
        std::memcpy(&rec, record_at(original, i), employee_record_size);
        if (i >= filler_records) check_fields(rec);  // the empty filler has nothing to show
        if (!to_rewrite(rec)) continue;
        change(rec);
        rewritten[i] = true;
        std::memcpy(expected.data() + i * employee_record_size, &rec, employee_record_size);
    }

    // Reading: every whole record, in order, byte for byte; the short piece
    // at the end never.
    {
        employee_file file(file_name);
        require(file.open(employee_access::read) == failed::nothing, "a regular file opens for reading");
        std::size_t seen = 0;
        bool same = true;
        const failure r = file.read_pieces([&](const employee_record* recs, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i, ++seen)
                same =
                    same && seen < whole && std::memcmp(&recs[i], record_at(original, seen), employee_record_size) == 0;
            return true;
        });
        require(r == failed::nothing, "a readable file reads to its end");
        require(seen == whole && same, "every whole record is read as stored, once, in order");
    }

    // The in-place scan, with the planned fault.
    long long index = -1;
    long long visits = 0;
    employee_record rec;
    failure result;
    {
        const faulty_disk disk(planned);
        result = scan_employee_file(
            file_name, rec, index,
            [&] {
                require(index == visits, "the index counts the records read, from 0");
                ++visits;
                if (!to_rewrite(rec)) return scan_action::keep;
                change(rec);
                return scan_action::rewrite;
            },
            locking, no_lock_wait);
    }
    require(index == -1, "the index is -1 after the scan");
    const std::string after = file_bytes(file_name);
    require(after.size() == original.size(), "the scan keeps the file's length");
    require(after.compare(whole * employee_record_size, std::string::npos, original, whole * employee_record_size) == 0,
            "the short piece at the end stays as it was");
    if (planned.failing_call == 0) {
        require(result == failed::nothing, "with a sound disk the scan ends done");
        require(visits == static_cast<long long>(whole), "the scan visits every whole record once");
        require(after == expected, "only the rewritten records change, each in its own place");
        return;
    }
    require(result == failed::nothing || result == failed::read || result == failed::write,
            "a failing disk call ends the scan as a failed read or write");
    if (result == failed::nothing) require(after == expected, "a scan that ends done has made every rewrite");
    for (std::size_t i = 0; i < whole; ++i) {
        const bool as_read = std::memcmp(record_at(after, i), record_at(original, i), employee_record_size) == 0;
        const bool as_changed =
            rewritten[i] && std::memcmp(record_at(after, i), record_at(expected, i), employee_record_size) == 0;
        require(as_read || as_changed, "no record is torn: each is as it was or as rewritten");
    }
}
