// Comma-separated values as RFC 4180 has them: the reader (through libcsv)
// over a byte buffer; the writer of a cell is csv_cell.h's.
#pragma once

#include <cstddef>
#include <functional>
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

// One row as the streaming reader hands it over: its cells one after
// another in one buffer, which the next row reuses.
struct csv_cells {
    std::size_t line = 0;  // the line the row starts on, counted from 1
    std::string text;
    std::vector<std::size_t> ends;  // where each cell ends in text

    std::size_t size() const { return ends.size(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(text).substr(begin, ends[i] - begin);
    }
};

// Reads CSV text fed in pieces of any size, handing over each row as soon
// as it ends, so that a file of any length is read in the memory of one
// piece and one row. Cells are separated by commas (or the separator
// given), rows by LF, CR LF or a lone CR (the old Macintosh line end; the
// last row may lack one); each of them ends one line, so that the lines
// rows are said to start on are the lines an editor shows. Cells in double
// quotes hold separators, line breaks and doubled quotes. A byte-order
// mark at the start is skipped. A quote inside an unquoted cell, text
// after a closing quote or a quote never closed is an error. Blanks around
// an unquoted cell are kept. Depends on nothing but the bytes given, so it
// can be fed any input.
class csv_reader {
public:
    // Takes each row; false stops the reading.
    using row_handler = std::function<bool(const csv_cells&)>;

    explicit csv_reader(char separator = ',');
    ~csv_reader();
    csv_reader(const csv_reader&) = delete;
    csv_reader& operator=(const csv_reader&) = delete;

    // Reads the next piece. False when the text stops being CSV (ok() is
    // then false) or the handler stopped the reading.
    bool feed(std::string_view bytes, const row_handler& take);
    // Ends the text: the last row, when it has no line end, is handed over.
    bool finish(const row_handler& take);

    bool ok() const { return error_.empty(); }
    std::size_t error_line() const { return error_line_; }  // where the text stops being CSV
    const std::string& error() const { return error_; }

private:
    struct state;
    bool parse(const char* p, std::size_t n, const row_handler& take);

    state* s_;
    std::string error_;
    std::size_t error_line_ = 0;
};

// The whole text read by csv_reader into rows.
csv_document parse_csv(std::string_view bytes, char separator = ',');

// Where the header row (the first line that is not blank) ends: the offset
// just past its first line break outside quotes, or npos when the text
// given does not reach it yet.
std::size_t csv_header_end(std::string_view bytes);

// The separator of a file to import: a semicolon where the header row (the
// first line that is not blank) holds more semicolons than commas outside
// quotes, as spreadsheets set up for a decimal comma save CSV; else a
// comma.
char csv_separator_of(std::string_view bytes);
