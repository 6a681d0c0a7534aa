// Importing entries from a CSV file with a header row.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"
#include "exchange/columns.h"
#include "exchange/csv.h"

// What the header row says each cell of a row is for.
class import_header {
public:
    // Reads the header row; of several headers for one column the
    // best-ranked is read (see column_for_header). The reason ("two
    // columns for ...", of the same rank, "no column
    // for the first or last name ...") when rows cannot be read by it;
    // empty when they can.
    std::string read(const csv_cells& header);
    // Headers no column answers to, as written.
    const std::vector<std::string>& unknown_columns() const { return unknown_; }
    // The column a cell of each row feeds; nullptr for a cell ignored
    // (unknown, outranked by another header for its column, or a whole
    // name to split).
    const column* column_of(std::size_t cell) const { return cell < where_.size() ? where_[cell] : nullptr; }

    enum class row_kind { entry, empty, refused };
    // Builds the entry of a row as the entry form stores it: names trimmed
    // of blanks and underscores with their first letter upper-cased on a
    // to z, the fields the form takes as typed trimmed at their end only,
    // the other texts trimmed, state and marital status upper-cased, a
    // pattern's empty places as blanks (a pattern with no digit at all
    // empty), the highlight flag '*' or a blank, every other byte zero.
    // Text is converted from UTF-8 to code page 437, the screen's glyphs of
    // the control bytes (☺ for 1 and the like) to those bytes, as the
    // export writes them; line breaks and tabs inside a cell become single
    // blanks; an apostrophe that guards a cell beginning with = + - @, a tab
    // or a CR from a spreadsheet's formulas is taken off. A row of empty
    // cells is none (empty). A row is refused, with the reason, for a
    // character the code page does not hold, a value longer than its field,
    // a value that does not fit its entry pattern, no name at all, or a
    // number of cells other than the header's.
    row_kind build(const csv_cells& row, employee_record& rec, std::string& reason) const;

private:
    std::vector<const column*> where_;  // for each cell; nullptr when ignored
    std::vector<std::string> unknown_;
    std::size_t whole_name_ = static_cast<std::size_t>(-1);  // a "Name" cell to split, if any
};

struct import_plan {
    std::vector<employee_record> entries;      // in file order, ready to append
    std::vector<std::size_t> lines;            // the line each entry's row starts on
    std::vector<std::string> problems;         // "LINE: reason", the file's name not included
    std::vector<std::string> unknown_columns;  // headers no column answers to, as written
};

// "LINE: reason" when the file's bytes are not UTF-8 text (a spreadsheet's
// UTF-16 or Windows-1252 export), with the line of the first byte that is
// not; empty when they are.
std::string character_set_problem(std::string_view bytes);

// Every row of a read CSV document checked (import_header::build) and its
// entry built, in memory: what the import of the same bytes appends. When
// problems is not empty, entries must not be used.
import_plan plan_import(const csv_document& doc);

// Imports a CSV file into the employee file of the current directory, as
// `ringwell --import FILE` does: every row is checked first, the entries
// staged in a scratch file as they are built, and only a file that is
// accepted whole is put into the directory, in one step a kill cannot cut
// (the employee file replaced by a copy of it with the new entries after
// its own, under the directory's lock). Refusals are said on err as
// "FILE:LINE: reason", the count on out. "-" reads the descriptor in_fd.
// The exit status: 0 when the entries were imported, 1 when nothing was.
int import_csv_file(const std::string& file, int in_fd, std::FILE* out, std::FILE* err);

// What has the same first and last name, compared as the manager compares
// names (letter case ignored on a to z).
std::string name_key(const employee_record& rec);

// The name as "First Last" in UTF-8, for messages.
std::string display_name(const employee_record& rec);
