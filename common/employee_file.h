// The file operations on "emplist.dat": the append, the in-place scan and
// the copying read, each under the directory lock (common/lock.h).
//
// - Writers hold the lock exclusively while they write; readers hold it
//   shared while they read. A program that cannot have it waits as the
//   given lock_wait says, and then changes nothing (file_result::busy).
// - Every read and write goes through common/file_io in large pieces, and
//   every failure is reported: a failed append is cut back so that no part
//   of a record stays, and a scan stops at its first failed rewrite, so
//   that no write ever lands on another record.
// - Only a regular file is opened; a missing file is created (by an
//   append only) with mode 0600, umask on top.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <functional>
#include <vector>

#include "common/lock.h"
#include "common/record.h"

enum class file_result {
    done,
    cannot_open,        // missing (for a reader), or not a regular file
    busy,               // another program held the lock for the whole wait
    cannot_lock,        // the lock file cannot be opened or locked
    read_failed,        // a read failed before the end of the file
    write_failed,       // a write failed or wrote short: nothing of it stays
    changed_meanwhile,  // the record is no longer as it was read: not written
};

// Records gathered per piece: about 1 MB read or written per system call
// instead of one call per record.
constexpr std::size_t records_per_piece = 4096;
constexpr std::size_t piece_bytes = records_per_piece * employee_record_size;
// The copying read (read_employee_pieces) and the in-place scan take smaller
// pieces, 113 KB, which stay in the processor's cache, where the kernel
// copies into them fastest and the scan's changes and write-back find them
// (ringwell --find on 1,000,000 records: 186 ms with pieces of 4,096
// records, 115 ms so; Clear Highlights on 1,000,000, half rewritten: 117 ms
// -> 47 ms, and Edit at the last record 108 ms -> 56 ms). A divisor of
// records_per_piece: every end of a piece of the one is an end of a piece of
// the other.
constexpr std::size_t records_per_read_piece = 512;
static_assert(records_per_piece % records_per_read_piece == 0);

constexpr mode_t employee_file_mode = 0600;

// The scratch file of the copy Delete Marked writes beside the employee
// file (its final target) and renames over it: named as the directory's
// lock is, after the file's own name ("emplist.tmp" for "emplist.dat"), so
// that two data files in one directory, each under its own lock, never
// share one.
constexpr const char* employee_scratch_extension = ".tmp";
std::string employee_scratch_path_for(const std::string& data_path);

// Appends records to the employee file, opening it once (and only when
// there is something to write, so an import that saves nothing creates no
// file) and gathering them into large writes. Each write is made under the
// exclusive lock, to the file that then has the name: a file replaced by
// another manager since the last write is let go and the new one opened.
// A write that fails is cut back to the file's length before it, so that
// the file never ends in a part of a record; those records are not saved.
// A piece shorter than a record found at the end (left by an append that
// was killed part way) is cut off before the next write, so that every
// appended record starts at a multiple of 221.
class employee_appender {
public:
    employee_appender(const char* path, lock_wait wait);
    ~employee_appender();
    employee_appender(const employee_appender&) = delete;
    employee_appender& operator=(const employee_appender&) = delete;

    // Adds a record; the file is written when a piece is full. The result
    // of that write, or done; cannot_open (the record is not kept) when the
    // file cannot be opened.
    file_result add(const employee_record& rec);
    // Writes every record added so far. Call it before a person is asked
    // anything, so that no lock is held and nothing waits meanwhile.
    file_result flush();

private:
    file_result open_current();

    const char* path_;
    lock_wait wait_;
    int fd_ = -1;
    std::vector<char> pending_;
};

// One record appended at once (Add Employee).
file_result append_employee_record(const char* path, const employee_record& rec, const lock_wait& wait);

// How a scan that rewrites in place holds the lock.
enum class scan_locking {
    // Exclusive for the whole scan (Clear Highlights, Highlight Dept.): no
    // person is asked anything on the way, and the changed records of a
    // piece are written back at its end in runs, each from a changed record
    // to a changed record (with at most a few unchanged ones between, as
    // they were read). A failed write ends the scan there.
    whole_scan,
    // Shared only while a piece is read, and exclusive only while one record
    // is written back (Edit, Mark/Unmark, where a person may keep a record
    // open as long as they like). Before the write the scan checks that the
    // name still names the file it reads and that the record still holds the
    // bytes read; if not, nothing is written (changed_meanwhile).
    checked_records,
};

// What a rewriting scan does with a record it has read.
enum class scan_action { keep, rewrite };

// The in-place scan: every whole record is read into rec in file order, and
// visit decides; a record to rewrite goes back to its own place (index ×
// 221). index counts the records read from 0, and is -1 before the first
// and again at the end. A trailing piece shorter than a record is never
// read or written. The scan ends at the first failure, whose result it
// gives; done when every record was visited.
file_result scan_employee_file(const char* path, employee_record& rec, long long& index,
                               const std::function<scan_action()>& visit, scan_locking locking,
                               const lock_wait& wait);

// Reads an open employee file from its start, a piece at a time, and gives
// each piece's whole records to take (which may change them in the
// piece: they are not written back), which returns false to stop. done
// (also when take stopped) or read_failed. The caller holds the lock.
file_result read_employee_pieces(int fd, const std::function<bool(employee_record*, std::size_t)>& take);
