#include "exchange/export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/eight_bytes.h"
#include "exchange/columns.h"
#include "exchange/csv_cell.h"
#include "exchange/vcard.h"

namespace {

std::size_t columns_written(bool all_fields) { return all_fields ? exchange_column_count : directory_column_count; }

}  // namespace

std::string entry_uid(const employee_record& rec, unsigned long long ordinal) {
    char uuid[uuid_length];
    put_uuid(uuid, rec, ordinal);
    return "urn:uuid:" + std::string(uuid, uuid_length);
}

void append_csv_header(std::string& out, bool all_fields) {
    for (std::size_t i = 0; i < columns_written(all_fields); ++i) {
        if (i > 0) out += ',';
        append_csv_cell(out, exchange_columns[i].header);
    }
    out += csv_line_end;
}

namespace {

// The most a CSV row of one record can take: every stored byte three
// UTF-8 bytes, the quotes, apostrophe and comma of each of its 16 cells,
// the line end.
constexpr std::size_t longest_csv_row = 3 * sizeof(employee_record) + 16 * 4 + 2;

// A text field's cell; the record's bytes from the field on may be read.
template <std::size_t N>
char* put_field_cell(char* p, const employee_record& rec, const char (&field)[N]) {
    const auto offset = static_cast<std::size_t>(field - reinterpret_cast<const char*>(&rec));
    return put_csv_field(p, field, N, sizeof rec - offset);
}

// The directory's five columns, their places known here rather than looked
// up in the table (exchange_columns' first five, in its order).
char* put_directory_cells(char* p, const employee_record& rec) {
    p = put_field_cell(p, rec, rec.last_name);
    *p++ = ',';
    p = put_field_cell(p, rec, rec.first_name);
    *p++ = ',';
    p = put_field_cell(p, rec, rec.phone_ext);
    *p++ = ',';
    p = put_field_cell(p, rec, rec.dept_code);
    *p++ = ',';
    const bool highlighted = rec.highlight_flag == '*';
    std::memcpy(p, highlighted ? "yes" : "no", 3);  // "no" with its NUL, written over
    return p + (highlighted ? 3 : 2);
}

// Whether a patterned field's text holds nothing but blanks and the
// pattern's own signs: the empty pattern the entry form leaves
// ("  /  /  "), which a person sees as nothing entered.
bool empty_pattern(std::string_view text, const char* pattern) {
    const std::string_view signs(pattern);
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != ' ' && (i >= signs.size() || signs[i] == '#' || text[i] != signs[i])) return false;
    return true;
}

// A cell of the employment and personal fields. A patterned field that is
// not empty is written whole, its blanks included: they are the places of
// the pattern left open.
char* put_column_cell(char* p, const employee_record& rec, const column& c) {
    const char* field = reinterpret_cast<const char*>(&rec) + c.offset;
    switch (c.kind) {
    case column_kind::highlighted: return put_csv_cell(p, column_text(rec, c), csv_text::utf8);
    case column_kind::pattern: {
        const std::string_view text(field, text_length(field, c.width));
        return empty_pattern(text, c.pattern) ? p : put_csv_cell(p, text, csv_text::cp437);
    }
    case column_kind::text:
    case column_kind::entered:
    case column_kind::name:
    case column_kind::upper: break;
    }
    return put_csv_field(p, field, c.width, sizeof rec - c.offset);
}

char* put_csv_row(char* p, const employee_record& rec, bool all_fields) {
    p = put_directory_cells(p, rec);
    if (all_fields) {
        for (std::size_t i = directory_column_count; i < exchange_column_count; ++i) {
            *p++ = ',';
            p = put_column_cell(p, rec, exchange_columns[i]);
        }
    }
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

// The text made of a unit's records. The buffer keeps its size from unit
// to unit and grows uncleared: a std::string's resize would clear every
// new byte.
struct unit_text {
    std::unique_ptr<char[]> text;
    std::size_t size = 0;
    std::size_t used = 0;
    void make_room(std::size_t more) {
        if (used + more <= size) return;
        // Grown by a quarter: the buffers of all slots together are most of
        // an export's memory.
        const std::size_t grown = std::max(size + size / 4, used + more);
        std::unique_ptr<char[]> bigger = std::make_unique_for_overwrite<char[]>(grown);
        if (used > 0) std::memcpy(bigger.get(), text.get(), used);
        text = std::move(bigger);
        size = grown;
    }
};

// The CSV rows of the records of each unit (directory_file.h), each slot's
// in a buffer of its own, written in file order. Speed: rows made on
// several threads at once (--export csv of 1,000,000 records, best of 11
// in turns: 61 ms on one thread, 13 to 15 ms on eight).
class csv_units final : public record_units {
public:
    csv_units(const export_options& options, const std::function<bool(std::string_view)>& write)
        : options_(options), write_(write) {
        append_csv_header(header_, options.all_fields);
    }

    void begin(std::size_t slot) override { slots_[slot].used = 0; }

    void take(std::size_t slot, const employee_record* records, std::size_t n) override {
        unit_text& r = slots_[slot];
        for (std::size_t from = 0; from < n; from += rows_per_check) {
            const std::size_t to = std::min(n, from + rows_per_check);
            r.make_room(rows_per_check * longest_csv_row + csv_cell_overrun);
            char* p = r.text.get() + r.used;
            for (std::size_t i = from; i < to; ++i) {
                const employee_record& rec = records[i];
                if (!has_a_name(rec) || !options_.dept.admits(rec)) continue;
                p = put_csv_row(p, rec, options_.all_fields);
            }
            r.used = static_cast<std::size_t>(p - r.text.get());
        }
    }

    bool deliver(std::size_t slot) override {
        // The header goes with the first rows, once the file is read.
        if (!header_.empty()) {
            if (!write_(header_)) return false;
            header_.clear();
        }
        const unit_text& r = slots_[slot];
        return r.used == 0 || write_(std::string_view(r.text.get(), r.used));
    }

private:
    // Rows written between two checks for room: room for this many of the
    // longest rows is made first, so that no row checks for it.
    static constexpr std::size_t rows_per_check = 64;

    const export_options& options_;
    const std::function<bool(std::string_view)>& write_;
    std::string header_;  // until it is written
    unit_text slots_[unit_slots];
};

}  // namespace

void append_csv_entry(std::string& out, const employee_record& rec, bool all_fields) {
    const std::size_t used = out.size();
    out.resize(used + longest_csv_row + csv_cell_overrun);
    char* end = put_csv_row(out.data() + used, rec, all_fields);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void append_vcard(std::string& out, const employee_record& rec, bool all_fields, unsigned long long ordinal) {
    const std::size_t used = out.size();
    out.resize(used + longest_vcard);
    char* end = put_vcard(out.data() + used, rec, all_fields, ordinal);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

namespace {

// The hashes of the exported entries' keys, gathered to find the keys that
// occur more than once, in memory that does not grow with the file: the
// hashes are sorted by their top bits into buckets of about
// bucket_hashes each, a bucket's full chunks written to an unlinked
// scratch file, and each bucket is then counted on its own.
class key_tally {
public:
    explicit key_tally(std::size_t expected) {
        // A file of up to in_memory entries is tallied in one bucket in
        // memory (512 KB of hashes at most): a scratch file costs more than
        // it saves there.
        std::size_t buckets = 1;
        if (expected > in_memory)
            while (buckets * bucket_hashes < expected) buckets *= 2;
        shift_ = 64 - static_cast<int>(std::countr_zero(buckets));
        buckets_.resize(buckets);
        if (buckets > 1) scratch_ = open_scratch_file();
        spilling_ = scratch_ >= 0;
    }
    ~key_tally() {
        if (scratch_ >= 0) ::close(scratch_);
    }
    key_tally(const key_tally&) = delete;
    key_tally& operator=(const key_tally&) = delete;

    void add(std::uint64_t hash) {
        bucket& b = buckets_[shift_ == 64 ? 0 : hash >> shift_];
        b.pending.push_back(hash);
        if (b.pending.size() == chunk_hashes && spilling_) spill(b);
    }

    // The hashes added more than once, sorted, into found. Two keys with
    // one hash count as one: the card writer compares the keys themselves.
    // The errno of a failed read of the scratch file, or 0.
    int repeated(std::vector<std::uint64_t>& found) {
        found.clear();
        std::vector<std::uint64_t> table;
        std::vector<unsigned char> seen_twice;
        std::vector<std::uint64_t> chunk(chunk_hashes);
        for (bucket& b : buckets_) {
            const std::size_t count = b.chunks.size() * chunk_hashes + b.pending.size();
            std::size_t size = 16;
            while (size < 2 * count) size *= 2;
            table.assign(size, 0);
            seen_twice.assign(size, 0);
            const auto count_one = [&](std::uint64_t h) {
                h |= 1;  // 0 marks an empty place; the lowest bit is the bucket's least telling
                std::size_t i = static_cast<std::size_t>(h * 0x9E3779B97F4A7C15ull >> 20) & (size - 1);
                while (table[i] != 0 && table[i] != h) i = (i + 1) & (size - 1);
                if (table[i] == 0) {
                    table[i] = h;
                } else if (!seen_twice[i]) {
                    seen_twice[i] = 1;
                    found.push_back(h);
                }
            };
            for (const off_t at : b.chunks) {
                if (!read_chunk(chunk.data(), at)) return errno != 0 ? errno : EIO;
                for (const std::uint64_t h : chunk) count_one(h);
            }
            for (const std::uint64_t h : b.pending) count_one(h);
            std::vector<std::uint64_t>().swap(b.pending);
        }
        std::sort(found.begin(), found.end());
        return 0;
    }

    // Whether a hash is among those repeated() gave.
    static bool among(const std::vector<std::uint64_t>& repeated, std::uint64_t hash) {
        return std::binary_search(repeated.begin(), repeated.end(), hash | 1);
    }

private:
    static constexpr std::size_t bucket_hashes = 16384;
    static constexpr std::size_t in_memory = 65536;
    static constexpr std::size_t chunk_hashes = 512;

    struct bucket {
        std::vector<std::uint64_t> pending;
        std::vector<off_t> chunks;  // where its written chunks lie in the scratch file
    };

    // An unlinked file in the temporary directory; -1 (the hashes then stay
    // in memory) when none can be made.
    static int open_scratch_file() {
        const char* dir = std::getenv("TMPDIR");
        for (const char* d : {dir, "/tmp"}) {
            if (d == nullptr || *d == '\0') continue;
            const int fd = ::open(d, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (fd >= 0) return fd;
        }
        return -1;
    }

    static constexpr std::size_t chunk_bytes = chunk_hashes * sizeof(std::uint64_t);

    // The scratch file is no data file: its calls are the system's own.
    void spill(bucket& b) {
        const char* data = reinterpret_cast<const char*>(b.pending.data());
        std::size_t done = 0;
        while (done < chunk_bytes) {
            const ssize_t n =
                ::pwrite(scratch_, data + done, chunk_bytes - done, scratch_end_ + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A full disk: the hashes not yet written stay in memory.
                spilling_ = false;
                return;
            }
            done += static_cast<std::size_t>(n);
        }
        b.chunks.push_back(scratch_end_);
        scratch_end_ += static_cast<off_t>(chunk_bytes);
        b.pending.clear();
    }

    bool read_chunk(std::uint64_t* into, off_t at) const {
        char* data = reinterpret_cast<char*>(into);
        std::size_t done = 0;
        while (done < chunk_bytes) {
            const ssize_t n = ::pread(scratch_, data + done, chunk_bytes - done, at + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) errno = EIO;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    std::vector<bucket> buckets_;
    int shift_ = 64;
    int scratch_ = -1;
    bool spilling_ = false;
    off_t scratch_end_ = 0;
};

// The first reading: the key hash of every entry the export writes, into
// the tally, in file order.
class key_units final : public record_units {
public:
    key_units(const export_options& options, key_tally& tally) : options_(options), tally_(tally) {}
    void begin(std::size_t slot) override { hashes_[slot].clear(); }
    void take(std::size_t slot, const employee_record* records, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) {
            const employee_record& rec = records[i];
            if (has_a_name(rec) && options_.dept.admits(rec)) hashes_[slot].push_back(key_hash(rec));
        }
    }
    bool deliver(std::size_t slot) override {
        for (const std::uint64_t h : hashes_[slot]) tally_.add(h);
        return true;
    }

private:
    const export_options& options_;
    key_tally& tally_;
    std::vector<std::uint64_t> hashes_[unit_slots];
};

// The cards of each unit, made on the reading threads with the ordinal 0;
// a card whose key may have come before has its UUID made again on the
// calling thread, which counts those keys in file order.
class vcard_units final : public record_units {
public:
    vcard_units(const export_options& options, const std::vector<std::uint64_t>& repeated,
                const std::function<bool(std::string_view)>& write)
        : options_(options), repeated_(repeated), write_(write) {}

    void begin(std::size_t slot) override {
        slots_[slot].text.used = 0;
        slots_[slot].cards.clear();
    }

    void take(std::size_t slot, const employee_record* records, std::size_t n) override {
        unit& u = slots_[slot];
        for (std::size_t from = 0; from < n; from += cards_per_check) {
            const std::size_t to = std::min(n, from + cards_per_check);
            u.text.make_room(cards_per_check * longest_vcard);
            char* const start = u.text.text.get();
            char* p = start + u.text.used;
            for (std::size_t i = from; i < to; ++i) {
                const employee_record& rec = records[i];
                if (!has_a_name(rec) || !options_.dept.admits(rec)) continue;
                if (!repeated_.empty() && key_tally::among(repeated_, key_hash(rec)))
                    u.cards.push_back({static_cast<std::size_t>(p - start), key_of(rec)});
                p = put_vcard(p, rec, options_.all_fields, 0);
            }
            u.text.used = static_cast<std::size_t>(p - start);
        }
    }

    bool deliver(std::size_t slot) override {
        unit& u = slots_[slot];
        for (const repeated_card& c : u.cards) {
            const unsigned long long ordinal = ordinals_[c.key]++;
            if (ordinal > 0) put_uuid(u.text.text.get() + c.at + vcard_uuid_offset, c.key, ordinal);
        }
        return u.text.used == 0 || write_(std::string_view(u.text.text.get(), u.text.used));
    }

private:
    static constexpr std::size_t cards_per_check = 16;

    struct key_hasher {
        std::size_t operator()(const directory_key& k) const { return key_hash(k); }
    };
    struct repeated_card {
        std::size_t at;  // where the card starts in its unit's text
        directory_key key;
    };
    struct unit {
        unit_text text;
        std::vector<repeated_card> cards;
    };
    const export_options& options_;
    const std::vector<std::uint64_t>& repeated_;
    const std::function<bool(std::string_view)>& write_;
    std::unordered_map<directory_key, unsigned long long, key_hasher> ordinals_;
    unit slots_[unit_slots];
};

// Stops the reading after a failed write, and says so.
template <class Units>
struct write_watch final : record_units {
    Units& units;
    bool written = true;
    explicit write_watch(Units& u) : units(u) {}
    void begin(std::size_t slot) override { units.begin(slot); }
    void take(std::size_t slot, const employee_record* records, std::size_t n) override {
        units.take(slot, records, n);
    }
    bool deliver(std::size_t slot) override { return written = units.deliver(slot); }
};

// How the cards are made: a card costs several times a CSV row, so a
// thread pays for itself on fewer records; and it is several times a row's
// size, so a unit is one piece (512 cards, about 90 KB), which keeps the
// slots' cards, waiting until the units before them are written, about as
// large as the CSV export's rows.
constexpr reading_plan vcard_plan{max_reading_threads, 8192, 1};

failure export_vcards(const char* path, const export_options& options,
                      const std::function<bool(std::string_view)>& write) {
    bool written = true;
    const failure read = read_locked(path, [&](employee_file& file) -> failure {
        // Both readings under one hold of the lock, so that they read the
        // same entries.
        struct stat st {};
        const std::size_t records =
            fstat(file.descriptor(), &st) == 0 ? static_cast<std::size_t>(st.st_size) / employee_record_size : 0;
        std::vector<std::uint64_t> repeated;
        {
            key_tally tally(records);
            key_units keys(options, tally);
            // The keys' hashes take little room: as many threads as for CSV.
            if (failure first = file.read(keys, read_strategy::threaded)) return first;
            if (const int err = tally.repeated(repeated))
                return failure_of(failed::read, "the export's temporary file", err);
        }
        vcard_units cards(options, repeated, write);
        write_watch<vcard_units> watch(cards);
        const failure second = file.read(watch, read_strategy::threaded, vcard_plan);
        written = watch.written;
        return second;
    });
    if (read) return read;
    return written ? failure{} : export_output_failed();
}

}  // namespace

failure export_directory(const char* path, const export_options& options,
                         const std::function<bool(std::string_view)>& write) {
    bool written = true;
    if (options.format == export_format::csv) {
        const std::function<bool(std::string_view)> watched = [&](std::string_view text) {
            return written = write(text);
        };
        csv_units units(options, watched);
        if (failure read = read_record_units(path, units)) return read;
        return written ? failure{} : export_output_failed();
    }

    return export_vcards(path, options, write);
}
