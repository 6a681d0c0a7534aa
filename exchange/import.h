// Importing entries from a CSV file with a header row.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"
#include "exchange/csv.h"

struct import_plan {
    std::vector<employee_record> entries;       // in file order, ready to append
    std::vector<std::size_t> lines;             // the line each entry's row starts on
    std::vector<std::string> problems;          // "LINE: reason", the file's name not included
    std::vector<std::string> unknown_columns;   // headers no column answers to, as written
};

// "LINE: reason" when the file's bytes are not UTF-8 text (a spreadsheet's
// UTF-16 or Windows-1252 export), with the line of the first byte that is
// not; empty when they are. Checked before the file is read as CSV, so
// that such a file is named for what it is, not for a character it seems
// to hold.
std::string character_set_problem(std::string_view bytes);

// Checks every row of a read CSV document and builds the entries as the
// entry form stores them: names trimmed of blanks and underscores with
// their first letter upper-cased on a to z, the other texts trimmed, state
// and marital status upper-cased, the highlight flag '*' or a blank, every
// other byte zero. Text is converted from UTF-8 to code page 437; line
// breaks and tabs inside a cell become single blanks. A row is refused for
// a character the code page does not hold, a value longer than its field, a
// value that does not fit its entry pattern, no name at all, two names
// longer together than the form takes, or a number of cells other than
// the header's. When problems is not empty, entries must not be used.
import_plan plan_import(const csv_document& doc);

// What has the same first and last name, compared as the manager compares
// names (letter case ignored on a to z).
std::string name_key(const employee_record& rec);

// The name as "First Last" in UTF-8, for messages.
std::string display_name(const employee_record& rec);
