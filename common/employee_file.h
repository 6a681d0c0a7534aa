// The one way to "emplist.dat": employee_file opens it (a regular file
// only), takes the directory lock (common/lock.h) with the caller's wait,
// and offers the ways the programs use it: reading in pieces (on the
// calling thread, or on several threads for a large file), the in-place
// scan with its write-back, the append, the checked rewrite of one record
// and the replacement by a copy renamed over it (common/replace_file).
//
// - Writers hold the lock exclusively while they write; readers hold it
//   shared while they read. A program that cannot have it waits as the
//   given lock_wait says, and then changes nothing (failed::busy).
// - Every operation says how it went (common/failure.h): nothing failed,
//   or what failed (open, busy, lock, read, write, changed_meanwhile,
//   create), on which file (the employee file, its lock file, the scratch
//   copy) and its errno.
// - Every read and write goes through common/file_io a piece at a time,
//   and every failure is reported: a failed append is cut back so that no
//   part of a record stays, and a scan stops at its first failed rewrite,
//   so that no write ever lands on another record.
// - Only a regular file is opened; a missing file is created (by an
//   append only) with mode 0600, umask on top.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/lock.h"
#include "common/record.h"

class file_replacement;

// Records moved by one system call, in every read, scan and append: 113 KB
// stay in the processor's cache while the kernel copies into them and the
// program works on them, and the largest file still takes few calls.
constexpr std::size_t records_per_piece = 512;
constexpr std::size_t piece_bytes = records_per_piece * employee_record_size;

constexpr mode_t employee_file_mode = 0600;

// The scratch file of the copy Delete Marked writes beside the employee
// file (its final target) and renames over it: named as the directory's
// lock is, after the file's own name ("emplist.tmp" for "emplist.dat"), so
// that two data files in one directory, each under its own lock, never
// share one.
constexpr const char* employee_scratch_extension = ".tmp";
std::string employee_scratch_path_for(const std::string& data_path);

// How the file is opened.
enum class employee_access {
    read,     // read only
    rewrite,  // read and written in place (a scan, or read for a copy)
    append,   // written at its end, created when missing
};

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
    // record still holds the bytes read, in the file the name now leads to
    // (the one it reads, or a copy another writer put in its place); if
    // not, nothing is written (changed_meanwhile).
    checked_records,
};

// What a rewriting scan does with a record it has read.
enum class scan_action { keep, rewrite };

// The receiver of a reading in units of pieces (reading_plan). Each unit
// of the file is read into a slot a piece at a time, the whole records of
// each piece handed to take, and the slots delivered in file order on the
// calling thread. On several threads (read_strategy::threaded) up to
// unit_slots units are read at once, each into its own slot; a slot is
// used by one thread at a time, which begins, takes and delivers one unit
// in turn.
class record_units {
public:
    virtual ~record_units() = default;
    // A unit begins in the slot; its last unit has been delivered. Called
    // on a reading thread, as take is.
    virtual void begin(std::size_t slot) = 0;
    // Records of the slot's unit, in file order, a piece at a time.
    virtual void take(std::size_t slot, const employee_record* records, std::size_t n) = 0;
    // The slot's unit is whole, and every unit before it delivered. Called
    // on the calling thread; false ends the reading.
    virtual bool deliver(std::size_t slot) = 0;
};

// Pieces handed on at once: a threaded reading's thread reads a unit of
// them before it hands them to the calling thread, and the appender
// gathers a unit before it takes the lock and writes, so that handing work
// on and taking the lock cost little beside the reading and the writing.
constexpr std::size_t pieces_per_unit = 4;
constexpr std::size_t unit_bytes = pieces_per_unit * piece_bytes;
// The most threads a reading uses; each has two slots in turn, so that it
// can read a unit while its last one waits to be delivered.
constexpr std::size_t max_reading_threads = 8;
constexpr std::size_t unit_slots = 2 * max_reading_threads;

// Whether a reading is done on the calling thread alone or, for a large
// file, on several threads at once (the shell's look-up and CSV export).
enum class read_strategy { in_turn, threaded };

// The records for each thread a reading starts by default: on a smaller
// file, starting a thread costs the CSV export about what it saves.
constexpr std::size_t records_per_thread = 32768;

// How a reading goes: how many threads a threaded reading starts (one for
// every records_each records of the file, at most `most`, each with two
// slots), and the pieces of a unit, the work a slot holds until it is
// delivered. Work that costs more a record than the CSV export's wants a
// thread for fewer records, and work that keeps more a record (a vCard is
// several times a CSV row) smaller units.
struct reading_plan {
    std::size_t most = max_reading_threads;
    std::size_t records_each = records_per_thread;
    std::size_t pieces_each = pieces_per_unit;
};

// The number of threads a threaded reading uses, 1 to 8; 0 (as programs
// leave it) has it chosen from the file's size. Tests set it, to read a
// small file on several threads.
extern std::size_t reading_threads_in_force;

class employee_file {
public:
    explicit employee_file(std::string path, lock_wait wait = no_lock_wait);
    ~employee_file();
    employee_file(const employee_file&) = delete;
    employee_file& operator=(const employee_file&) = delete;

    // Opens the file for the access: the one opening of the employee file.
    // open (EISDIR or EINVAL for what is not a regular file) when it
    // cannot.
    failure open(employee_access access);
    // Takes the directory's lock in the mode, asking the wait each time it
    // is found taken (directory_lock::acquire).
    failure lock(lock_mode mode);
    void unlock();
    // Whether the lock taken is still held on the file the lock file's name
    // leads to (directory_lock::still_held): a writer asks before it
    // commits, and gives up (lock_lost()) or takes the lock again when not.
    bool still_locked() const;
    failure lock_lost() const;
    void close();

    const std::string& path() const { return path_; }
    bool is_open() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }

    // Reads the open file from its start, a piece at a time, handing each
    // piece's whole records to units; a trailing piece shorter than a
    // record is never read. Nothing failed (also when a delivery ended the
    // reading), or read (no piece from the one that failed on is delivered);
    // an exception thrown by begin, take or deliver comes out of the call,
    // every thread having ended. The caller holds the lock. A threaded
    // reading's threads are as the plan says.
    failure read(record_units& units, read_strategy strategy = read_strategy::in_turn, reading_plan plan = {});
    // Reads from here on a private copy of the open file, made under the
    // lock into an unlinked temporary file (beside the file, else in TMPDIR
    // or /tmp), and lets the lock go: a reader whose output may wait on
    // someone (a pipe nobody reads) then holds no writer up. False, with
    // the file and the lock as they were, when no copy can be made (a full
    // disk).
    bool read_from_copy();
    // The same on the calling thread, take given each piece (which it may
    // change in place: nothing is written back); false from take ends the
    // reading.
    failure read_pieces(const std::function<bool(employee_record*, std::size_t)>& take);

    // The in-place scan: opens the file and reads every whole record into
    // rec in file order, and visit decides; a record to rewrite goes back to
    // its own place (index × 221). index counts the records read from 0,
    // and is -1 before the first and again at the end. A trailing piece
    // shorter than a record is never read or written. The scan ends at the
    // first failure, which it gives; nothing failed when every record was
    // visited.
    failure scan(employee_record& rec, long long& index, const std::function<scan_action()>& visit,
                 scan_locking locking);

    // Writes record index back after checking, under the exclusive lock,
    // that the record at index of the file the name leads to still holds
    // as_read; changed_meanwhile, with nothing written, when not. A file
    // put in the open one's place meanwhile is written and then read on
    // instead (see checked_records). The lock is checked to be still held
    // just before the write (lock, with nothing written, when not). A write
    // that fails part way is undone as far as the disk lets.
    failure rewrite_record(long long index, const char* as_read, const employee_record& rec);

    // Appends whole records under the exclusive lock, to the file that then
    // has the name (a file replaced by another manager since the last
    // append is let go and the new one opened; a missing one is created).
    // A piece shorter than a record found at the end (left by an append
    // killed part way) is cut off first, so that every record starts at a
    // multiple of 221; a write that fails is cut back to the file's length
    // before it, so that the file never ends in a part of a record.
    failure append(const void* records, std::size_t bytes);

    // Makes the open file a whole number of records before a writer builds
    // on it (the caller holds the lock exclusively). A file that is one
    // already is left alone. A torn tail (the piece a writer killed part
    // way left after whole employee records, each text field of which, and
    // of the piece, ends inside its width) is cut off, its bytes first added
    // to the end of the cut file beside the data file (cut_path_for);
    // cut_bytes() then says how many. Any other file is no employee file
    // and is refused: write, with not_whole_records_reason, nothing changed.
    failure repair_torn_tail();
    // The bytes the last repair_torn_tail (or append) cut off; 0 when none.
    std::size_t cut_bytes() const { return cut_bytes_; }

    // Begins the copy that is to take the open file's place, under its
    // scratch name (employee_scratch_path_for) beside the final target. The
    // caller holds the lock exclusively until the copy is committed.
    // create (on the scratch file) when the copy cannot be made.
    failure begin_replacement(file_replacement& copy) const;

private:
    bool still_named() const;
    failure failed_on_file(failed what, int err) const;

    std::string path_;
    lock_wait wait_;
    directory_lock lock_;
    int fd_ = -1;
    std::size_t cut_bytes_ = 0;
};

// Where the bytes of a torn tail cut off an employee file are kept: beside
// its final target, named after it ("emplist.cut" for "emplist.dat").
constexpr const char* employee_cut_extension = ".cut";
std::string cut_path_for(const std::string& data_path);
// What a program says of a file that is not a whole number of records and
// is no employee file with a torn tail either.
constexpr const char* not_whole_records_reason = "not a whole number of employee records; nothing changed";

// Appends records to the employee file, opening it once (and only when
// there is something to write, so an import that saves nothing creates no
// file) and gathering them into units (unit_bytes), each appended as
// employee_file::append says; the records of a unit whose write failed are
// not saved.
class employee_appender {
public:
    employee_appender(const char* path, lock_wait wait);

    // Adds a record; the file is written when a unit is full. The failure
    // of that write, if any; open (the record is not kept) when the file
    // cannot be opened.
    failure add(const employee_record& rec);
    // Writes every record added so far. Call it before a person is asked
    // anything, so that no lock is held and nothing waits meanwhile.
    failure flush();
    // The bytes of a torn tail cut off before the last write (cut_bytes()).
    std::size_t cut_bytes() const { return file_.cut_bytes(); }

private:
    employee_file file_;
    std::vector<char> pending_;
};

// One record appended at once (Add Employee); *cut, when given, the bytes
// of a torn tail cut off first.
failure append_employee_record(const char* path, const employee_record& rec, const lock_wait& wait,
                               std::size_t* cut = nullptr);

// The in-place scan of employee_file::scan, of the file at path.
failure scan_employee_file(const char* path, employee_record& rec, long long& index,
                           const std::function<scan_action()>& visit, scan_locking locking, const lock_wait& wait);
