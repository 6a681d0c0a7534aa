#include "exchange/import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>

#include "common/employee_file.h"
#include "common/file_io.h"
#include "common/lock.h"
#include "common/path.h"
#include "common/replace_file.h"
#include "exchange/directory_file.h"
#include "text/cp437.h"

namespace {

// Only a to z change, whatever the locale, so code page 437 bytes from 0x80 up pass through as
// they are.
char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_pad(char c) { return c == ' ' || c == '_'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_pad(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_pad(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view trimmed_end(std::string_view s) {
    while (!s.empty() && is_pad(s.back())) s.remove_suffix(1);
    return s;
}

// Whether the text is one of the words, letter case ignored on A to Z.
bool is_word(std::string_view v, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words) {
        if (w.size() != v.size()) continue;
        std::size_t i = 0;
        while (i < w.size() && lower_ascii(v[i]) == w[i]) ++i;
        if (i == w.size()) return true;
    }
    return false;
}
bool yes_word(std::string_view v) { return is_word(v, {"yes", "y", "*", "true", "1", "x"}); }
bool no_word(std::string_view v) { return v.empty() || is_word(v, {"no", "n", "false", "0"}); }

std::string lower_header(const char* header) {
    std::string s;
    for (const char* p = header; *p; ++p) s += lower_ascii(*p);
    return s;
}

// The cell's text as code page 437 in text (the cell itself where it is
// printable ASCII, else built in buffer): line breaks and tabs as blanks
// (a CR LF as one), the glyphs of the control bytes as those bytes. The
// reason when it holds a control character or one the code page lacks.
std::string stored_text(std::string_view cell, const column& c, std::string& buffer, std::string_view& text) {
    std::size_t plain = 0;
    while (plain < cell.size() && static_cast<unsigned char>(cell[plain]) >= 0x20 &&
           static_cast<unsigned char>(cell[plain]) < 0x7F)
        ++plain;
    if (plain == cell.size()) {
        text = cell;
        return {};
    }
    // The last plain character goes with what follows: a combining mark
    // after it makes one letter with it.
    if (plain > 0) --plain;
    buffer.assign(cell.substr(0, plain));
    std::string run, converted;
    auto convert_run = [&]() -> bool {
        if (run.empty()) return true;
        converted.clear();
        if (utf8_to_cp437(run, converted) != text_converted) return false;
        buffer += converted;
        run.clear();
        return true;
    };
    auto cannot = [&] { return "the " + lower_header(c.header) + " holds a character the directory cannot store"; };
    for (std::size_t i = plain; i < cell.size();) {
        const char ch = cell[i];
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x80) {
            if (ch == '\r' && i + 1 < cell.size() && cell[i + 1] == '\n') {
                ++i;
                continue;
            }
            if (ch == '\r' || ch == '\n' || ch == '\t') {
                run += ' ';
            } else if (is_control_byte(byte)) {
                return "the " + lower_header(c.header) + " holds a control character";
            } else {
                run += ch;
            }
            ++i;
            continue;
        }
        std::size_t at = i;
        char32_t u = 0;
        if (!decode_utf8(cell, at, u)) return cannot();
        const int glyph_of = unicode_to_cp437(u);
        if (glyph_of > 0 && is_control_byte(static_cast<unsigned char>(glyph_of))) {
            // What the screen shows for a control byte stands for that byte.
            if (!convert_run()) return cannot();
            buffer += static_cast<char>(glyph_of);
        } else {
            run.append(cell.substr(i, at - i));
        }
        i = at;
    }
    if (!convert_run()) return cannot();
    text = buffer;
    return {};
}

// A pattern's text with its empty places as blanks; the reason when the
// value does not fit the pattern. A pattern with no digit is empty.
std::string fitted_pattern(std::string_view value, const column& c, std::string& out) {
    const std::string_view p(c.pattern);
    value = trimmed_end(value);
    if (value.size() > p.size()) value = trimmed(value);
    out.clear();
    if (value.empty()) return {};
    bool digit = false;
    bool fits = value.size() <= p.size();
    for (std::size_t i = 0; fits && i < p.size(); ++i) {
        const char v = i < value.size() ? value[i] : ' ';
        if (p[i] == '#') {
            const bool is_digit = v >= '0' && v <= '9';
            fits = is_digit || is_pad(v);
            digit = digit || is_digit;
            out += is_digit ? v : ' ';
        } else {
            fits = v == p[i];
            out += v;
        }
    }
    if (!fits) return "the " + lower_header(c.header) + " is to be written " + c.pattern + " (# a digit)";
    if (!digit) out.clear();
    return {};
}

void put_field(employee_record& rec, const column& c, std::string_view value) {
    char* field = reinterpret_cast<char*>(&rec) + c.offset;
    std::memcpy(field, value.data(), value.size());
    std::memset(field + value.size(), 0, c.width - value.size());
}

std::string too_long(const column& c) {
    return "the " + lower_header(c.header) + " is longer than " + std::to_string(c.longest) +
           (c.longest == 1 ? " character" : " characters");
}

// Puts one cell into the record; the reason when it cannot go there.
std::string store_cell(employee_record& rec, const column& c, std::string_view cell) {
    // An empty cell leaves the field as the record starts it: empty, or not
    // highlighted.
    if (cell.empty()) return {};
    cell = csv_unguarded(cell);
    thread_local std::string buffer, pattern;
    std::string_view text;
    if (std::string reason = stored_text(cell, c, buffer, text); !reason.empty()) return reason;

    char* field = reinterpret_cast<char*>(&rec) + c.offset;
    std::string_view value;
    switch (c.kind) {
    case column_kind::highlighted:
        if (yes_word(trimmed(text))) {
            *field = '*';
        } else if (no_word(trimmed(text))) {
            *field = ' ';
        } else {
            return "highlighted is to be yes or no, not \"" + std::string(cell) + "\"";
        }
        return {};
    case column_kind::pattern:
        if (std::string reason = fitted_pattern(text, c, pattern); !reason.empty()) return reason;
        value = pattern;
        break;
    case column_kind::name:
    case column_kind::upper:
    case column_kind::text: value = trimmed(text); break;
    case column_kind::entered: value = trimmed_end(text); break;
    }
    if (value.size() > c.longest) return too_long(c);
    put_field(rec, c, value);
    if (c.kind == column_kind::name) {
        field[0] = upper_ascii(field[0]);
    } else if (c.kind == column_kind::upper) {
        for (std::size_t i = 0; i < value.size(); ++i) field[i] = upper_ascii(field[i]);
    }
    return {};
}

// A whole name split at its last blank: the last name after it, the first
// name before; a name of one word is a last name.
std::string store_whole_name(employee_record& rec, std::string_view cell) {
    const column& last = exchange_columns[0];
    const column& first = exchange_columns[1];
    thread_local std::string buffer;
    std::string_view text;
    if (std::string reason = stored_text(csv_unguarded(cell), last, buffer, text); !reason.empty()) return reason;
    const std::string_view whole = trimmed(text);
    const std::size_t blank = whole.find_last_of(' ');
    std::string_view first_part, last_part = whole;
    if (blank != std::string_view::npos) {
        first_part = trimmed(whole.substr(0, blank));
        last_part = trimmed(whole.substr(blank + 1));
    }
    std::string l(last_part), f(first_part);
    if (!l.empty()) l[0] = upper_ascii(l[0]);
    if (!f.empty()) f[0] = upper_ascii(f[0]);
    if (l.size() > last.longest) return too_long(last);
    if (f.size() > first.longest) return too_long(first);
    put_field(rec, last, l);
    put_field(rec, first, f);
    return {};
}

}  // namespace

std::string import_header::read(const csv_cells& header) {
    where_.assign(header.size(), nullptr);
    unknown_.clear();
    whole_name_ = static_cast<std::size_t>(-1);
    bool any_name = false;
    std::size_t whole_name = static_cast<std::size_t>(-1);
    std::vector<int> rank(header.size(), 0);
    for (std::size_t i = 0; i < header.size(); ++i) {
        where_[i] = column_for_header(header[i], &rank[i]);
        if (!where_[i]) {
            if (is_whole_name_header(header[i]) && whole_name == static_cast<std::size_t>(-1))
                whole_name = i;
            else
                unknown_.emplace_back(header[i]);
        }
    }
    // Of the headers naming one column the best-ranked is read and the rest
    // ignored; two of the same rank leave no way to choose.
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (!where_[i]) continue;
        for (std::size_t j = 0; j < header.size(); ++j) {
            if (j == i || where_[j] != where_[i]) continue;
            if (rank[j] < rank[i]) {
                where_[i] = nullptr;
                break;
            }
            if (rank[j] == rank[i] && j < i)
                return std::to_string(header.line) + ": two columns for the " + lower_header(where_[i]->header) +
                       ": \"" + std::string(header[j]) + "\" and \"" + std::string(header[i]) + "\"";
        }
        if (where_[i] == &exchange_columns[0] || where_[i] == &exchange_columns[1]) any_name = true;
    }
    // A column of whole names is read only where no column holds a name by
    // itself (an address book that has both writes the same names twice).
    if (!any_name && whole_name != static_cast<std::size_t>(-1)) {
        whole_name_ = whole_name;
        any_name = true;
    }
    if (!any_name) return std::to_string(header.line) + ": no column for the first or last name in the header row";
    return {};
}

import_header::row_kind import_header::build(const csv_cells& row, employee_record& rec, std::string& reason) const {
    // A row of empty cells, as a spreadsheet writes the empty rows of its
    // used range, holds no entry, as a blank line holds none.
    if (row.text.empty()) return row_kind::empty;
    if (row.size() != where_.size()) {
        reason = std::to_string(row.size()) + " cells where the header has " + std::to_string(where_.size());
        return row_kind::refused;
    }
    clear_employee_record(rec);
    rec.highlight_flag = ' ';
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (where_[i])
            reason = store_cell(rec, *where_[i], row[i]);
        else if (i == whole_name_)
            reason = store_whole_name(rec, row[i]);
        if (!reason.empty()) return row_kind::refused;
    }
    if (!has_a_name(rec)) {
        reason = "no first or last name";
        return row_kind::refused;
    }
    return row_kind::entry;
}

std::string character_set_problem(std::string_view bytes) {
    const std::string save_as = ": save the file as UTF-8";
    if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
        return "1: UTF-16 text" + save_as;
    std::size_t line = 1;
    std::size_t pos = 0;
    bool after_cr = false;
    while (pos < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        if (byte < 0x80) {
            if ((byte == '\n' && !after_cr) || byte == '\r') ++line;
            after_cr = byte == '\r';
            ++pos;
            continue;
        }
        after_cr = false;
        char32_t ch = 0;
        if (!decode_utf8(bytes, pos, ch)) return std::to_string(line) + ": not UTF-8 text" + save_as;
    }
    return {};
}

import_plan plan_import(const csv_document& doc) {
    import_plan plan;
    if (!doc.ok) {
        plan.problems.push_back(std::to_string(doc.error_line) + ": " + doc.error);
        return plan;
    }
    if (doc.rows.empty()) {
        plan.problems.push_back("1: no header row");
        return plan;
    }
    auto cells_of = [](const csv_row& r) {
        csv_cells c;
        c.line = r.line;
        for (const std::string& cell : r.cells) {
            c.text += cell;
            c.ends.push_back(c.text.size());
        }
        return c;
    };
    import_header header;
    if (std::string problem = header.read(cells_of(doc.rows.front())); !problem.empty()) {
        plan.problems.push_back(problem);
        return plan;
    }
    plan.unknown_columns = header.unknown_columns();
    for (std::size_t r = 1; r < doc.rows.size(); ++r) {
        const csv_cells row = cells_of(doc.rows[r]);
        employee_record rec;
        std::string reason;
        switch (header.build(row, rec, reason)) {
        case import_header::row_kind::empty: break;
        case import_header::row_kind::refused: plan.problems.push_back(std::to_string(row.line) + ": " + reason); break;
        case import_header::row_kind::entry:
            plan.entries.push_back(rec);
            plan.lines.push_back(row.line);
            break;
        }
    }
    return plan;
}

std::string name_key(const employee_record& rec) {
    std::string key;
    for (char c : field_view(rec.first_name)) key += lower_ascii(c);
    // The NUL keeps the names apart: without it "Ann" "Abel" and "Anna" "Bel" would share a key.
    // store_cell lets no NUL into a name.
    key += '\0';
    for (char c : field_view(rec.last_name)) key += lower_ascii(c);
    return key;
}

std::string display_name(const employee_record& rec) {
    std::string out;
    append_cp437_as_utf8(out, field_view(rec.first_name));
    // The blank goes in only between two names, so a single name stands without padding.
    if (!out.empty() && rec.last_name[0] != '\0') out += ' ';
    append_cp437_as_utf8(out, field_view(rec.last_name));
    return out;
}

// ---------------------------------------------------------------------------
// The import of a file

namespace {

constexpr int status_done = 0;
constexpr int status_failed = 1;

// The bytes read from the import file at a time.
constexpr std::size_t read_piece_bytes = std::size_t{1} << 16;
// A header row longer than this is read as far as it goes to choose the
// separator (only a quote never closed makes one so long).
constexpr std::size_t longest_header_looked_at = std::size_t{1} << 20;
// Duplicate names said one by one; the rest are counted.
constexpr std::size_t duplicates_said = 20;

// The names seen (those of the directory, then the file's rows): 64-bit
// hashes of the compared names in an open-addressed table, 8 to 16 bytes a
// name. Two names of one hash would count the second as a duplicate of the
// first (about once in 10^12 imports of a million rows).
class name_set {
public:
    // Room for about this many names before the table first grows (asked
    // before the first name).
    void expect(std::size_t names) {
        std::size_t slots = 1024;
        while (slots < 2 * names && slots < (std::size_t{1} << 28)) slots *= 2;
        if (count_ == 0 && slots > slots_.size()) slots_.assign(slots, 0);
    }

    // The hash of a record's compared name.
    static std::uint64_t hash_of(const employee_record& rec) {
        char key[sizeof rec.first_name + sizeof rec.last_name + 1];
        std::size_t n = 0;
        for (char c : field_view(rec.first_name)) key[n++] = lower_ascii(c);
        key[n++] = '\0';
        for (char c : field_view(rec.last_name)) key[n++] = lower_ascii(c);
        const std::uint64_t h = std::hash<std::string_view>{}(std::string_view(key, n));
        return h == 0 ? 1 : h;
    }
    // Has the slot of a hash fetched into the cache, ahead of its insert.
    void prefetch(std::uint64_t h) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[static_cast<std::size_t>(h) & (slots_.size() - 1)], 1);
    }
    // False when the name was there already.
    bool insert(std::uint64_t h) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == h) return false;
            if (slots_[i] == 0) {
                slots_[i] = h;
                ++count_;
                return true;
            }
        }
    }
    bool insert(const employee_record& rec) { return insert(hash_of(rec)); }

private:
    void grow() {
        slots_.resize(slots_.empty() ? 1024 : slots_.size() * 2);
        rehash();
    }
    // Every hash put back in its place in a table just resized.
    void rehash() {
        std::vector<std::uint64_t> old(slots_.size(), 0);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (std::uint64_t h : old) {
            if (h == 0) continue;
            std::size_t i = static_cast<std::size_t>(h) & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = h;
        }
    }

    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
};

// A number with its thousands grouped: 899,984.
std::string grouped(std::size_t n) {
    std::string digits = std::to_string(n);
    for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
    return digits;
}

struct scoped_fd {
    int fd = -1;
    scoped_fd() = default;
    explicit scoped_fd(int f) : fd(f) {}
    scoped_fd(const scoped_fd&) = delete;
    scoped_fd& operator=(const scoped_fd&) = delete;
    ~scoped_fd() {
        if (fd >= 0) close(fd);
    }
};

// The checked entries, kept in a scratch file beside the employee file
// until the whole import file has been read: a file without a name
// (O_TMPFILE) where the file system has them, so that nothing is left
// behind whatever ends the program; else a unique name removed at once.
// An entry as it is staged: the record and the line of its row.
struct staged_entry {
    employee_record rec;
    std::uint64_t line;
};
constexpr std::size_t staged_piece = records_per_piece;
constexpr std::size_t staged_piece_bytes = staged_piece * sizeof(staged_entry);

class staged_entries {
public:
    // False with errno when no scratch file can be made there.
    bool open(const std::string& data_path) {
        std::string target;
        if (!final_target(data_path, target)) target = data_path;
        const std::string dir = directory_of(target);
#ifdef O_TMPFILE
        fd_.fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_.fd >= 0) return true;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
#endif
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = sibling_path(target, "." + base_name(target) + ".import." +
                                                              std::to_string(getpid()) + "-" + std::to_string(attempt));
            fd_.fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_.fd >= 0) {
                unlink(name.c_str());
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }
    bool is_open() const { return fd_.fd >= 0; }

    // Stages an entry with the line its row starts on.
    bool add(const employee_record& rec, std::size_t line) {
        staged_entry unit;
        unit.rec = rec;
        unit.line = line;
        const char* p = reinterpret_cast<const char*>(&unit);
        buffer_.insert(buffer_.end(), p, p + sizeof unit);
        ++count_;
        return buffer_.size() < staged_piece_bytes || flush();
    }
    bool flush() {
        if (buffer_.empty()) return true;
        const bool ok = write_all(fd_.fd, buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok;
    }
    std::size_t count() const { return count_; }
    int fd() const { return fd_.fd; }

private:
    scoped_fd fd_;
    std::vector<char> buffer_;
    std::size_t count_ = 0;
};

struct import_run {
    const std::string& file;
    std::FILE* out;
    std::FILE* err;

    // "ringwell: FILE: nothing imported", after the reason said before it.
    int nothing_imported() const {
        std::fprintf(err, "ringwell: %s: nothing imported\n", file.c_str());
        return status_failed;
    }
    int failed(const std::string& reason) const {
        std::fprintf(err, "ringwell: %s\n", reason.c_str());
        return nothing_imported();
    }
};

// The names already in the directory and the earlier entries', as the
// staged entries are put in: each piece's slots fetched before they are
// looked up, so that a set larger than the processor's cache does not
// wait for memory at every name.
struct duplicate_names {
    name_set names;
    std::size_t count = 0;          // entries whose name was there already
    std::vector<std::string> said;  // the first of them, as said
    std::string shown;              // the import file's name in what is said

    // Adds a piece of names; for each one there already (when staged is
    // given, the entries' lines), counted and the first ones said.
    void add(const employee_record* recs, std::size_t n, std::size_t stride, const staged_entry* staged) {
        std::uint64_t hashes[staged_piece];
        for (std::size_t done = 0; done < n;) {
            const std::size_t m = std::min(n - done, staged_piece);
            for (std::size_t i = 0; i < m; ++i) {
                const auto* rec =
                    reinterpret_cast<const employee_record*>(reinterpret_cast<const char*>(recs) + (done + i) * stride);
                hashes[i] = name_set::hash_of(*rec);
                names.prefetch(hashes[i]);
            }
            for (std::size_t i = 0; i < m; ++i) {
                if (names.insert(hashes[i]) || !staged) continue;
                const staged_entry& e = staged[done + i];
                if (++count <= duplicates_said)
                    said.push_back(shown + ":" + std::to_string(e.line) + ": " + display_name(e.rec) +
                                   " is already in the directory (imported all the same)");
            }
            done += m;
        }
    }
};

// Puts the staged entries into the employee file: under the exclusive
// lock, a copy of the file with them after its own records is written
// beside it and renamed over it, so that the directory holds either none
// of them or all, whatever stops the program. The names are compared on
// the way, with the directory as it is under the lock.
std::string commit_entries(staged_entries& staged, duplicate_names& duplicates, std::string& cut_notice) {
    employee_file data(employee_file_name, bounded_lock_wait());
    const std::string path = data.path();
    if (const failure f = data.lock(lock_mode::exclusive)) return shell_failure_text(f);
    // Opened for writing too, though only read: a file the user may not
    // write is refused, instead of being replaced by a copy of their own.
    const failure opened = data.open(employee_access::rewrite);
    if (opened && opened.error != ENOENT) return shell_failure_text(opened);
    // A torn record a killed writer left at the end is cut off and kept
    // (not copied away unseen); a file that is no employee file is refused.
    if (!opened) {
        if (const failure f = data.repair_torn_tail()) return shell_failure_text(f);
        if (data.cut_bytes() > 0)
            cut_notice = path + ": the " + std::to_string(data.cut_bytes()) +
                         " bytes of a torn record cut off the end, kept in " + cut_path_for(path);
    }
    file_replacement copy;
    if (const failure f = data.begin_replacement(copy)) {
        // The replacement's own failure names the file it concerns (the
        // data file, when it is the one refused).
        const failure& why = copy.last_failure() ? copy.last_failure() : f;
        if (why.error == EMLINK) return path + ": hard-linked under another name; the import would split the two";
        if (why == failed::replace && why.error == EPERM) return why.file + ": " + sticky_directory_reason;
        return shell_failure_text(why);
    }
    struct stat existing {};
    if (!opened && fstat(data.descriptor(), &existing) == 0)
        duplicates.names.expect(static_cast<std::size_t>(existing.st_size) / employee_record_size + staged.count());
    else
        duplicates.names.expect(staged.count());
    bool written = true;
    if (!opened) {
        if (const failure f = data.read_pieces([&](employee_record* recs, std::size_t n) {
                duplicates.add(recs, n, sizeof *recs, nullptr);
                written = copy.write(recs, n * sizeof *recs);
                return written;
            }))
            return shell_failure_text(f);
    }
    if (!written) return path + ": " + std::strerror(copy.last_failure().error);
    if (!staged.flush()) return path + ": " + std::strerror(errno);
    std::vector<staged_entry> piece(staged_piece);
    std::vector<employee_record> records(staged_piece);
    const off_t total = static_cast<off_t>(staged.count() * sizeof(staged_entry));
    for (off_t at = 0; at < total;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<off_t>(total - at, static_cast<off_t>(staged_piece_bytes)));
        const ssize_t got = pread_full(staged.fd(), piece.data(), want, at);
        if (got < 0) return path + ": " + std::strerror(errno);
        // The scratch file shorter than what was staged.
        if (static_cast<std::size_t>(got) != want) return path + ": " + std::strerror(EIO);
        const std::size_t n = want / sizeof(staged_entry);
        duplicates.add(&piece[0].rec, n, sizeof(staged_entry), piece.data());
        for (std::size_t i = 0; i < n; ++i) records[i] = piece[i].rec;
        if (!copy.write(records.data(), n * sizeof(employee_record)))
            return path + ": " + std::strerror(copy.last_failure().error);
        at += got;
    }
    if (!copy.commit()) return path + ": " + std::strerror(copy.last_failure().error);
    return {};
}

}  // namespace

int import_csv_file(const std::string& file, int in_fd, std::FILE* out, std::FILE* err) {
    const std::string shown = file == "-" ? "standard input" : file;
    const import_run run{shown, out, err};
    scoped_fd opened;
    int fd = in_fd;
    if (file != "-") {
        opened.fd = open_regular_file(file.c_str(), O_RDONLY);
        if (opened.fd < 0) {
            std::fprintf(err, "ringwell: %s: %s\n", file.c_str(), file_error_reason(errno).c_str());
            return status_failed;
        }
        fd = opened.fd;
    }

    bool refused = false;
    staged_entries staged;
    std::string stage_error;
    import_header header;
    bool header_read = false;
    employee_record rec;
    std::string reason;
    const csv_reader::row_handler take = [&](const csv_cells& row) {
        if (!header_read) {
            header_read = true;
            if (std::string problem = header.read(row); !problem.empty()) {
                std::fprintf(err, "%s:%s\n", shown.c_str(), problem.c_str());
                refused = true;
                return false;
            }
            if (!header.unknown_columns().empty()) {
                std::string list;
                for (const std::string& c : header.unknown_columns()) list += (list.empty() ? "\"" : ", \"") + c + "\"";
                std::fprintf(err, "ringwell: %s: ignored, not known: %s\n", shown.c_str(), list.c_str());
            }
            return true;
        }
        switch (header.build(row, rec, reason)) {
        case import_header::row_kind::empty: return true;
        case import_header::row_kind::refused:
            std::fprintf(err, "%s:%zu: %s\n", shown.c_str(), row.line, reason.c_str());
            refused = true;
            return true;
        case import_header::row_kind::entry: break;
        }
        // Once the file is refused, its rows are only checked.
        if (refused || !stage_error.empty()) return true;
        if (!staged.is_open() && !staged.open(employee_file_name)) {
            stage_error = std::string(employee_file_name) + ": " + file_error_reason(errno);
            return true;
        }
        if (!staged.add(rec, row.line)) stage_error = std::string(employee_file_name) + ": " + std::strerror(errno);
        return true;
    };

    // The file is read a piece at a time, each piece checked to be UTF-8
    // before it is read as CSV, so that a file in another character set
    // is named for what it is, not for a character it seems to hold.
    std::vector<char> piece(read_piece_bytes);
    std::string head;  // the first bytes, until the header row's end shows its separator
    std::unique_ptr<csv_reader> reader;
    std::string carried;  // the start of a character cut at a piece's end
    std::string joined;
    std::size_t line = 1;
    bool after_cr = false;
    bool first_piece = true;
    // The line ends in bytes (CR, LF and CR LF one each), the last byte
    // before them remembered in after_cr.
    auto line_ends = [&](std::string_view bytes) {
        std::size_t n = 0;
        char before = after_cr ? '\r' : '\0';
        for (const char c : bytes) {
            n += (c == '\r') + (c == '\n' && before != '\r');
            before = c;
        }
        if (!bytes.empty()) after_cr = bytes.back() == '\r';
        return n;
    };
    // The line of the first byte that is not UTF-8, or 0; the bytes that
    // may be the start of a character cut at the piece's end go to carried.
    // Runs of ASCII are passed over eight bytes at a time.
    auto check_characters = [&](std::string_view bytes, bool at_end) -> std::size_t {
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            std::uint64_t word;
            while (pos + sizeof word <= bytes.size()) {
                std::memcpy(&word, bytes.data() + pos, sizeof word);
                if (word & 0x8080808080808080ull) break;
                pos += sizeof word;
            }
            if (pos == bytes.size()) break;
            if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
                ++pos;
                continue;
            }
            char32_t ch = 0;
            const std::size_t start = pos;
            if (decode_utf8(bytes, pos, ch)) continue;
            if (!at_end && bytes.size() - start < 4) {
                carried.assign(bytes.substr(start));
                line += line_ends(bytes.substr(0, start));
                return 0;
            }
            return line + line_ends(bytes.substr(0, start));
        }
        line += line_ends(bytes);
        return 0;
    };
    // False when the reading stopped: the text is not CSV, or the header
    // row cannot be read.
    auto feed = [&](std::string_view bytes) {
        if (!reader) {
            head.append(bytes);
            if (csv_header_end(head) == std::string_view::npos && head.size() < longest_header_looked_at) return true;
            reader = std::make_unique<csv_reader>(csv_separator_of(head));
            const bool fed = reader->feed(head, take);
            head.clear();
            head.shrink_to_fit();
            return fed;
        }
        return reader->feed(bytes, take);
    };
    for (;;) {
        const ssize_t got = read(fd, piece.data(), piece.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return run.failed(shown + ": " + std::strerror(errno));
        }
        const bool at_end = got == 0;
        std::string_view bytes(piece.data(), static_cast<std::size_t>(got));
        if (!carried.empty()) {
            joined.assign(carried);
            joined.append(bytes);
            carried.clear();
            bytes = joined;
        }
        if (first_piece && bytes.size() >= 2 &&
            ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
            std::fprintf(err, "%s:1: UTF-16 text: save the file as UTF-8\n", shown.c_str());
            return run.nothing_imported();
        }
        first_piece = false;
        if (const std::size_t bad = check_characters(bytes, at_end); bad != 0) {
            std::fprintf(err, "%s:%zu: not UTF-8 text: save the file as UTF-8\n", shown.c_str(), bad);
            return run.nothing_imported();
        }
        if (!feed(bytes.substr(0, bytes.size() - carried.size()))) break;
        if (at_end) {
            if (!reader) {
                reader = std::make_unique<csv_reader>(csv_separator_of(head));
                if (!reader->feed(head, take)) break;
            }
            reader->finish(take);
            break;
        }
    }
    if (reader && !reader->ok()) {
        std::fprintf(err, "%s:%zu: %s\n", shown.c_str(), reader->error_line(), reader->error().c_str());
        return run.nothing_imported();
    }
    if (!header_read && !refused) {
        std::fprintf(err, "%s:1: no header row\n", shown.c_str());
        return run.nothing_imported();
    }
    if (refused) return run.nothing_imported();
    if (!stage_error.empty()) return run.failed(stage_error);

    // Only a file accepted whole comes near the directory.
    const std::size_t imported = staged.count();
    duplicate_names duplicates_found;
    duplicates_found.shown = shown;
    if (imported > 0) {
        std::string cut_notice;
        const std::string failure = commit_entries(staged, duplicates_found, cut_notice);
        if (!cut_notice.empty()) std::fprintf(err, "ringwell: %s\n", cut_notice.c_str());
        if (!failure.empty()) return run.failed(failure);
    }
    const std::size_t duplicates = duplicates_found.count;
    for (const std::string& line_said : duplicates_found.said) std::fprintf(err, "%s\n", line_said.c_str());
    if (duplicates > duplicates_said)
        std::fprintf(err, "%s: and %s more already in the directory (imported all the same)\n", shown.c_str(),
                     grouped(duplicates - duplicates_said).c_str());
    std::fprintf(out, "%zu %s imported", imported, imported == 1 ? "entry" : "entries");
    if (duplicates > 0) std::fprintf(out, " (%zu already in the directory)", duplicates);
    std::fprintf(out, "\n");
    if (std::fflush(out) == 0 && !std::ferror(out)) return status_done;
    std::fprintf(err, "ringwell: standard output: %s\n", std::strerror(errno));
    // The entries are in the directory all the same: said, so that nobody
    // imports the file again for a count that did not show.
    std::fprintf(err, "ringwell: %s: %zu %s imported all the same\n", shown.c_str(), imported,
                 imported == 1 ? "entry" : "entries");
    return status_failed;
}
