#include "exchange/csv.h"

#include <csv.h>

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// What libcsv's callbacks build.
struct csv_builder {
    csv_document* doc = nullptr;
    csv_row row;
    std::size_t line = 1;       // the line being fed
    std::size_t row_start = 1;  // the first line fed since the last row ended
};

// libcsv's state between rows (its first parser state, ROW_NOT_BEGUN).
constexpr int between_rows = 0;

void on_cell(void* data, std::size_t size, void* context) {
    auto* b = static_cast<csv_builder*>(context);
    b->row.cells.emplace_back(static_cast<const char*>(data), size);
}

void on_row_end(int /*terminator*/, void* context) {
    auto* b = static_cast<csv_builder*>(context);
    b->row.line = b->row_start;
    b->doc->rows.push_back(std::move(b->row));
    b->row = csv_row{};
}

// libcsv trims blanks and tabs around unquoted cells unless told that no
// character is one.
int no_space(unsigned char) { return 0; }

}  // namespace

char csv_separator_of(std::string_view bytes) {
    if (bytes.substr(0, byte_order_mark.size()) == byte_order_mark) bytes.remove_prefix(byte_order_mark.size());
    // The header row: the first line that is not blank (the reader passes
    // over blank lines), to its first line break outside quotes. Its
    // separators are counted outside quotes, so that a quoted name, or one
    // of a semicolon file that holds a comma ("Notes, private"), does not
    // decide.
    std::size_t semicolons = 0, commas = 0;
    bool quoted = false, started = false;
    for (const char c : bytes) {
        if (!quoted && (c == '\n' || c == '\r')) {
            if (started) break;
            continue;
        }
        started = true;
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == ';') ++semicolons;
        if (c == ',') ++commas;
    }
    return semicolons > commas ? ';' : ',';
}

csv_document parse_csv(std::string_view bytes, char separator) {
    csv_document doc;
    if (bytes.substr(0, byte_order_mark.size()) == byte_order_mark)
        bytes.remove_prefix(byte_order_mark.size());

    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        doc.ok = false;
        doc.error = "out of memory";
        return doc;
    }
    csv_set_space_func(&parser, no_space);
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    csv_builder b;
    b.doc = &doc;

    // Fed one line at a time, so that every row knows the line it starts
    // on: libcsv itself counts no lines.
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        end = end == std::string_view::npos ? bytes.size() : end + 1;
        const std::size_t n = end - pos;
        // A row begins on this line unless one is still open from before
        // (a quoted cell with a line break in it).
        if (parser.pstate == between_rows) b.row_start = b.line;
        if (csv_parse(&parser, bytes.data() + pos, n, on_cell, on_row_end, &b) != n) {
            doc.ok = false;
            doc.error_line = b.line;  // the line of the misplaced quote
            doc.error = csv_error(&parser) == CSV_EPARSE ? "a double quote out of place"
                                                          : csv_strerror(csv_error(&parser));
            csv_free(&parser);
            return doc;
        }
        pos = end;
        ++b.line;
    }
    if (csv_fini(&parser, on_cell, on_row_end, &b) != 0) {
        doc.ok = false;
        doc.error_line = b.row_start;
        doc.error = "a quoted cell is never closed";
    }
    csv_free(&parser);
    return doc;
}
