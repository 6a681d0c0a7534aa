// The employee record of "emplist.dat" and the file operations on it.
//
// The file is a plain sequence of 221-byte records with no header. Every
// text field is a NUL-terminated string inside its slot; the bytes after
// the NUL carry no meaning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct employee_record {
    char last_name[16];
    char first_name[16];
    char phone_ext[10];
    char employee_number[11];
    char dept_code[6];
    char ssn[12];
    char home_address[26];
    char city[21];
    char state[3];
    char zip_code[12];
    char home_phone[18];
    char marital_status[2];
    char spouse_name[16];
    char reserved_1[13];
    char date_hired[13];
    char date_terminated[13];
    char reserved_2[7];
    char reserved_3[3];
    char highlight_flag;
    char group_mark;
    char delete_mark;
};

constexpr std::size_t employee_record_size = 221;

// The employee file's name in the current directory; the directory's lock
// (common/lock.h) is named after it.
constexpr const char* employee_file_name = "emplist.dat";

static_assert(sizeof(employee_record) == employee_record_size);
static_assert(offsetof(employee_record, last_name) == 0);
static_assert(offsetof(employee_record, first_name) == 16);
static_assert(offsetof(employee_record, phone_ext) == 32);
static_assert(offsetof(employee_record, employee_number) == 42);
static_assert(offsetof(employee_record, dept_code) == 53);
static_assert(offsetof(employee_record, ssn) == 59);
static_assert(offsetof(employee_record, home_address) == 71);
static_assert(offsetof(employee_record, city) == 97);
static_assert(offsetof(employee_record, state) == 118);
static_assert(offsetof(employee_record, zip_code) == 121);
static_assert(offsetof(employee_record, home_phone) == 133);
static_assert(offsetof(employee_record, marital_status) == 151);
static_assert(offsetof(employee_record, spouse_name) == 153);
static_assert(offsetof(employee_record, reserved_1) == 169);
static_assert(offsetof(employee_record, date_hired) == 182);
static_assert(offsetof(employee_record, date_terminated) == 195);
static_assert(offsetof(employee_record, reserved_2) == 208);
static_assert(offsetof(employee_record, reserved_3) == 215);
static_assert(offsetof(employee_record, highlight_flag) == 218);
static_assert(offsetof(employee_record, group_mark) == 219);
static_assert(offsetof(employee_record, delete_mark) == 220);

// The text of a field, read no further than the field's width: a damaged
// record whose field holds no NUL yields the whole width and nothing more.
template <std::size_t N>
std::string field_text(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    return std::string(field, n);
}

// Copies text into a field, cut to fit with its NUL; the rest of the field
// is filled with NUL bytes.
template <std::size_t N>
void set_field(char (&field)[N], const std::string& text) {
    std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    for (std::size_t i = 0; i < N; ++i) field[i] = i < n ? text[i] : '\0';
}

// Opens a data file as open(2) would with flags (and mode, when it creates
// one), but only a regular file: the open itself never waits (a FIFO in the
// file's place cannot block), and a directory, device or FIFO counts as a
// file that cannot be opened (-1, errno EISDIR or EINVAL), so that reading
// one can neither fail silently nor run for ever, and an append to one
// cannot vanish.
int open_regular_file(const char* path, int flags, unsigned mode = 0);

// open_regular_file for a data file (the employee file, the settings):
// links at its name are followed only as final_target (common/path.h)
// allows. A refused link: -1, errno EPERM.
int open_data_file(const char* path, int flags, unsigned mode = 0);

// The same as a stream for reading ("rb").
std::FILE* open_for_reading(const char* path);

// Puts a NUL into the first byte of every field, reserved stretches and the
// three flag bytes included; the rest of each field is cleared as well.
void clear_employee_record(employee_record& rec);
