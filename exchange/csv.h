// Comma-separated values as RFC 4180 has them: the reader (through libcsv)
// over a byte buffer; the writer of a cell is csv_cell.h's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/csv_cell.h"

struct csv_row {
    std::size_t line = 0;  // the line the row starts on, counted from 1
    std::vector<std::string> cells;
};

struct csv_document {
    std::vector<csv_row> rows;  // the header row first; blank lines are no rows
    bool ok = true;
    std::size_t error_line = 0;  // where the text stops being CSV
    std::string error;
};

// Reads CSV text: cells separated by commas (or the separator given), rows by LF or CR LF (the last
// one may lack it), cells in double quotes holding commas, line breaks and
// doubled quotes. A byte-order mark at the start is skipped. A quote inside
// an unquoted cell, text after a closing quote or a quote never closed is
// an error. Blanks around an unquoted cell are kept. Depends on nothing but
// the bytes given, so it can be fed any input.
csv_document parse_csv(std::string_view bytes, char separator = ',');

// The separator of a file to import: a semicolon where the header row (the
// first line that is not blank) holds more semicolons than commas outside
// quotes, as spreadsheets set up for a decimal comma save CSV; else a
// comma.
char csv_separator_of(std::string_view bytes);
