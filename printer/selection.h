// Reading the employee file and selecting the entries to print: the
// program's argument decides which records go into the entry table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "common/lock.h"
#include "common/record.h"

// The argument that selects every entry.
constexpr const char* select_all = "ALL";

// The selection a command-line argument names. The manager passes a
// department code as its code page 437 bytes, a shell as UTF-8: an argument
// that is UTF-8 with characters beyond ASCII, every one of them in the code
// page, is taken as those letters ("S\xC3\x84LES" as "S\x8ELES"); any
// other as its bytes.
std::string selection_from_argument(std::string_view argument);

// Whether the record is to be printed for the argument.
bool record_selected(const employee_record& rec, const std::string& selection);
// Copies the directory fields of the record into the slot (the table grows
// to hold it). Damaged fields with no NUL are cut to fit with their NUL.
void collect_entry(const employee_record& rec, long slot);
// Takes the record into the next slot when it is selected.
void take_record(const employee_record& rec, const std::string& selection);
// Takes the selected ones of the whole records in the bytes of an employee
// file, in file order; a short piece at the end is ignored.
void take_records(std::string_view file_bytes, const std::string& selection);

// The most entries the table takes: the sort numbers the slots in 32 bits.
// A file of more records (about 949 GB) is refused with EFBIG.
constexpr std::size_t most_entries = UINT32_MAX;

// Reads every whole record of the employee file, in file order, under the
// directory's shared lock (asking wait while a writer holds it), and takes
// the selected ones; a short piece at the end is ignored. Only a regular
// file is read (open, EISDIR or EINVAL for another kind). The lock is
// taken once the file is open: busy or lock when it is not had, and
// nothing is read; read (EFBIG for more than most_entries records) when
// the file cannot be read to its end.
failure select_entries(const char* path, const std::string& selection, const lock_wait& wait);
