#include "exchange/csv.h"

#include <csv.h>

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// libcsv's state between rows (its first parser state, ROW_NOT_BEGUN).
constexpr int between_rows = 0;

// libcsv trims blanks and tabs around unquoted cells unless told that no
// character is one.
int no_space(unsigned char) { return 0; }

}  // namespace

struct csv_reader::state {
    csv_parser parser{};
    bool parser_ready = false;
    csv_cells row;
    const row_handler* take = nullptr;
    bool stopped = false;       // the handler said no more
    std::size_t line = 1;       // the line being fed
    std::size_t row_start = 1;  // the line the row being read started on
    bool after_cr = false;      // the last byte fed was a CR (an LF next ends no line of its own)
    std::string start;          // the first bytes, until they show whether a byte-order mark stands there
    bool started = false;

    static void on_cell(void* data, std::size_t size, void* context) {
        auto* s = static_cast<state*>(context);
        s->row.text.append(static_cast<const char*>(data), size);
        s->row.ends.push_back(s->row.text.size());
    }
    static void on_row_end(int /*terminator*/, void* context) {
        auto* s = static_cast<state*>(context);
        s->row.line = s->row_start;
        if (!s->stopped && !(*s->take)(s->row)) s->stopped = true;
        s->row.text.clear();
        s->row.ends.clear();
    }
};

csv_reader::csv_reader(char separator) : s_(new state) {
    if (csv_init(&s_->parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        error_ = "out of memory";
        error_line_ = 1;
        return;
    }
    s_->parser_ready = true;
    csv_set_space_func(&s_->parser, no_space);
    csv_set_delim(&s_->parser, static_cast<unsigned char>(separator));
}

csv_reader::~csv_reader() {
    if (s_->parser_ready) csv_free(&s_->parser);
    delete s_;
}

// Fed to libcsv a line at a time (to just past each CR or LF), so that
// every row knows the line it starts on: libcsv itself counts no lines.
bool csv_reader::parse(const char* p, std::size_t n, const row_handler& take) {
    state& s = *s_;
    s.take = &take;
    std::size_t pos = 0;
    while (pos < n && !s.stopped) {
        std::size_t end = pos;
        while (end < n && p[end] != '\n' && p[end] != '\r') ++end;
        const bool line_end = end < n;
        if (line_end) ++end;
        // A row begins here unless one is still open from before (a quoted
        // cell with a line break in it, or a piece that ended mid-row).
        if (s.parser.pstate == between_rows) s.row_start = s.line;
        const std::size_t length = end - pos;
        if (csv_parse(&s.parser, p + pos, length, state::on_cell, state::on_row_end, &s) != length) {
            error_line_ = s.line;  // the line of the misplaced quote
            error_ =
                csv_error(&s.parser) == CSV_EPARSE ? "a double quote out of place" : csv_strerror(csv_error(&s.parser));
            return false;
        }
        if (line_end) {
            const char last = p[end - 1];
            // CR LF is one line end: the line was counted at its CR.
            if (!(last == '\n' && length == 1 && s.after_cr)) ++s.line;
            s.after_cr = last == '\r';
        } else if (length > 0) {
            s.after_cr = false;
        }
        pos = end;
    }
    return !s.stopped;
}

bool csv_reader::feed(std::string_view bytes, const row_handler& take) {
    if (!ok() || s_->stopped) return false;
    state& s = *s_;
    if (!s.started) {
        // A byte-order mark may come split over pieces.
        s.start.append(bytes);
        if (s.start.size() < byte_order_mark.size() && byte_order_mark.starts_with(s.start)) return true;
        s.started = true;
        std::string_view first(s.start);
        if (first.starts_with(byte_order_mark)) first.remove_prefix(byte_order_mark.size());
        const bool more = parse(first.data(), first.size(), take);
        s.start.clear();
        s.start.shrink_to_fit();
        return more;
    }
    return parse(bytes.data(), bytes.size(), take);
}

bool csv_reader::finish(const row_handler& take) {
    if (!ok() || s_->stopped) return false;
    state& s = *s_;
    if (!s.started) {
        s.started = true;
        if (!parse(s.start.data(), s.start.size(), take)) return false;
    }
    s.take = &take;
    if (csv_fini(&s.parser, state::on_cell, state::on_row_end, &s) != 0) {
        error_line_ = s.row_start;
        error_ = "a quoted cell is never closed";
        return false;
    }
    return !s.stopped;
}

csv_document parse_csv(std::string_view bytes, char separator) {
    csv_document doc;
    csv_reader reader(separator);
    const csv_reader::row_handler keep = [&](const csv_cells& row) {
        csv_row r;
        r.line = row.line;
        for (std::size_t i = 0; i < row.size(); ++i) r.cells.emplace_back(row[i]);
        doc.rows.push_back(std::move(r));
        return true;
    };
    if (!reader.feed(bytes, keep) || !reader.finish(keep)) {
        doc.ok = false;
        doc.error_line = reader.error_line();
        doc.error = reader.error();
    }
    return doc;
}

std::size_t csv_header_end(std::string_view bytes) {
    bool quoted = false, started = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (!quoted && (c == '\n' || c == '\r')) {
            if (started) return i + 1;
            continue;
        }
        started = true;
        if (c == '"') quoted = !quoted;
    }
    return std::string_view::npos;
}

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
