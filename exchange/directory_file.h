// Reading the whole employee file for the shell's look-up and export, and
// the directory fields as text.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "common/employee_file.h"
#include "common/record.h"

// Calls visit for every whole record of the file, in file order, under the
// directory's shared lock (a writer holding it is waited for); a short
// piece at the end is not a record. The failure (busy, lock, open or read)
// when the file cannot be read to its end; shell_failure_text says it.
failure read_every_record(const char* path, const std::function<void(const employee_record&)>& visit);
// The same, handing the records over a block at a time (one call for
// hundreds of records rather than one for each).
failure read_record_blocks(const char* path, const std::function<void(const employee_record*, std::size_t)>& visit);

// The file read in units (common/employee_file.h) by several threads at
// once, for the shell's look-up and CSV export of a large file; a small
// file is read on the calling thread alone. Fails as read_record_blocks
// does (no unit from the one that failed on is delivered); a delivery that
// returns false ends the reading with nothing failed. An exception thrown
// by begin, take or deliver comes out of the call, every thread having
// ended.
failure read_record_units(const char* path, record_units& units);

// Opens the file under the directory's shared lock, so that no writer is
// half way through a record meanwhile (a writer holding it is waited for),
// and hands it to read, which may read it as often as it needs while the
// lock is held, or, while readers_take_a_copy is set, from a private copy
// taken under the lock once the lock is let go (under the lock as before
// where no copy can be made). The failure of the lock, the opening or
// read().
failure read_locked(const char* path, const std::function<failure(employee_file&)>& read);

// Whether the shell's readings read a copy of the file (read_locked): set
// while an export writes to an output that may wait on someone, so that a
// reader stuck on its output (`ringwell --export csv | less` left open)
// never holds a writer up.
extern bool readers_take_a_copy;

// Whether writing to fd may wait on someone else: anything but a regular
// file or /dev/null (a pipe, a terminal, a socket).
bool output_may_wait(int fd);

// readers_take_a_copy set for as long as it lives, as given.
class copy_for_readers {
public:
    explicit copy_for_readers(bool on) : before_(readers_take_a_copy) { readers_take_a_copy = on; }
    ~copy_for_readers() { readers_take_a_copy = before_; }
    copy_for_readers(const copy_for_readers&) = delete;
    copy_for_readers& operator=(const copy_for_readers&) = delete;

private:
    bool before_;
};

// A field's text, read no further than its width, without a copy.
template <std::size_t N>
std::string_view field_view(const char (&field)[N]) {
    const void* nul = std::memchr(field, '\0', N);
    return {field, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : N};
}

// Whether a record names anyone: an entry with both names empty is none.
inline bool has_a_name(const employee_record& rec) { return rec.last_name[0] != '\0' || rec.first_name[0] != '\0'; }

// Department selection as Print Group makes it: the code trimmed of blanks
// and underscores; "all" in any case selects everything, and any other code
// is compared exactly, letter case included.
struct department_filter {
    bool everything = true;
    std::string code;  // code page 437
    bool admits(const employee_record& rec) const { return everything || field_view(rec.dept_code) == code; }
};

// The filter for a code typed in UTF-8. False, with the reason in error,
// for a code longer than five characters or one code page 437 cannot hold.
bool make_department_filter(std::string_view utf8_code, department_filter& filter, std::string& error);

// What a failed open or write of a file says: errno's text, except that a
// directory, FIFO or device refused in a regular file's place (EINVAL) is
// "not a regular file".
std::string file_error_reason(int err);
// A failure as the shell options say it after "ringwell: ": "FILE: REASON",
// the reason as file_error_reason gives it (strerror's for a write).
std::string shell_failure_text(const failure& f);

// Stored (code page 437) text as UTF-8 (append_cp437_as_utf8, text/cp437.h),
// with the control bytes 1 to 31 and 127 as the glyphs the screen
// shows for them (☺ ... ⌂): text for a terminal, where a stored ESC must not
// become a control sequence.
void append_cp437_as_glyphs(std::string& out, std::string_view text);

// True for a byte the screen shows as a glyph but a terminal or a vCard
// takes as a control: 1 to 31 and 127.
inline bool is_control_byte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }
