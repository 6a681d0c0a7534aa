// Import ASCII File on any import file and any column widths: the column
// reader alone, on widths of every value, and the whole import through the
// kit's test backend, whose records are checked byte for byte against a
// plain model of the fixed-width rules (a UTF-8 file's characters as their
// code page 437 letters, a line with a character the code page lacks not
// saved).
//
// The input: three bytes of widths, one that plans a failing disk call
// (bits 0 and 1: none, or the number of the employee file's disk call that
// fails; bit 2: it goes half way first), then the import file's content.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/record.h"
#include "fuzz/check.h"
#include "fuzz/faulty_disk.h"
#include "manager/ascii_import.h"
#include "manager/state.h"
#include "screen/test_backend.h"
#include "text/cp437.h"

namespace {

constexpr std::size_t width_bytes = 3;
constexpr std::size_t header_bytes = width_bytes + 1;
// The form's ranges: 0 to 15 for the names, 0 to 9 for the extension.
constexpr int most_name_width = 15;
constexpr int most_phone_width = 9;

// The import file as the reader sees it: every CR that stands right before a
// line feed dropped.
std::string translated(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) out.push_back(raw[i]);
    return out;
}

struct stream_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using stream = std::unique_ptr<std::FILE, stream_closer>;

// The reader alone: columns of the three widths in turn, each read into a
// buffer of exactly width + 1 bytes, until the file ends. Widths are taken
// as signed bytes, so that 0, negative and over-long widths come too.
void check_column_reader(const std::int8_t (&widths)[width_bytes], std::string_view raw) {
    if (raw.empty()) return;  // fmemopen wants a buffer of at least one byte
    const std::string expected = translated(raw);
    std::string copy(raw);
    stream file(fmemopen(copy.data(), copy.size(), "r"));
    require(file != nullptr, "fmemopen opens the import bytes");
    std::size_t at = 0;
    // Some width above 0 reads at least one character in three turns.
    const std::size_t most_turns = width_bytes * (expected.size() + 1);
    for (std::size_t turn = 0; turn < most_turns && at < expected.size(); ++turn) {
        const int width = widths[turn % width_bytes];
        const std::size_t room = width > 0 ? static_cast<std::size_t>(width) + 1 : 1;
        // Exactly the room the column needs, so a byte beyond it is caught.
        std::unique_ptr<char[]> dest(new char[room]);
        const bool got = read_fixed_field(width, dest.get(), file.get());
        const std::size_t want = width > 0 ? std::min(static_cast<std::size_t>(width), expected.size() - at) : 0;
        require(got == (want > 0), "a column reports whether it read a character");
        require(dest[want] == '\0', "a NUL follows the characters read");
        require(std::memcmp(dest.get(), expected.data() + at, want) == 0, "a column holds the next characters");
        at += want;
    }
    if (at < expected.size()) return;  // no width above 0
    char one[2] = {'x', 'x'};
    require(!read_fixed_field(1, one, file.get()) && one[0] == '\0', "at the end of the file a column is empty");
}

// Blanks and underscores dropped from both ends, as the form's trim does.
std::string trimmed(const char* text) {
    std::string s(text);
    const auto is_pad = [](char c) { return c == ' ' || c == '_'; };
    std::size_t b = 0, e = s.size();
    while (b < e && is_pad(s[b])) ++b;
    while (e > b && is_pad(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string upper_first(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// Up to n characters of the stream from at, and the position after them.
std::string column(const std::string& text, std::size_t& at, int n) {
    const std::size_t take = std::min(static_cast<std::size_t>(n), text.size() - at);
    std::string c = text.substr(at, take);
    at += take;
    return c;
}

// The file as the import reads its columns: a file that is UTF-8 with
// characters beyond ASCII (or a byte-order mark) as its code page 437
// letters, each character one byte, with the places of the characters the
// code page lacks; any other file byte for byte.
struct read_text {
    std::string bytes;
    std::vector<bool> unknown;  // for each byte
};

read_text as_read(std::string_view raw) {
    read_text t;
    std::string_view in = raw;
    const bool marked = in.starts_with("\xEF\xBB\xBF");
    if (marked) in.remove_prefix(3);
    bool utf8 = true, beyond_ascii = false;
    for (std::size_t pos = 0; utf8 && pos < in.size();) {
        char32_t ch = 0;
        utf8 = decode_utf8(in, pos, ch);
        beyond_ascii = beyond_ascii || ch >= 0x80;
    }
    if (!utf8 || (!beyond_ascii && !marked)) {
        t.bytes.assign(raw);
        t.unknown.assign(raw.size(), false);
        return t;
    }
    for (std::size_t pos = 0; pos < in.size();) {
        char32_t ch = 0;
        decode_composed(in, pos, ch);
        const int byte = ch < 0x80 ? static_cast<int>(ch) : unicode_to_cp437(ch);
        t.bytes += static_cast<char>(byte < 0 ? '?' : byte);
        t.unknown.push_back(byte < 0);
    }
    return t;
}

// What "emplist.dat" holds after the import: one record a line whose names
// are not both empty, every question answered Y; a line that holds a
// character the code page lacks saves nothing.
std::string expected_file(int w1, int w2, int w3, std::string_view raw) {
    const read_text read = as_read(raw);
    // Every CR that stands right before a line feed dropped, with its flag.
    std::string text;
    std::vector<bool> unknown;
    for (std::size_t i = 0; i < read.bytes.size(); ++i) {
        if (read.bytes[i] == '\r' && i + 1 < read.bytes.size() && read.bytes[i + 1] == '\n') continue;
        text += read.bytes[i];
        unknown.push_back(read.unknown[i]);
    }
    std::string out;
    std::size_t at = 0;
    while (w1 > 0 && at < text.size()) {
        const std::size_t start = at;
        const std::string c1 = column(text, at, w1);
        const std::string c2 = column(text, at, w2);
        const std::string c3 = column(text, at, w3);
        const std::size_t lf = text.find('\n', at);
        at = lf == std::string::npos ? text.size() : lf + 1;
        bool refused = false;
        for (std::size_t i = start; i < at; ++i) refused = refused || unknown[i];
        if (refused) continue;
        // Each column is a C string: a NUL read ends its text.
        const std::string first = upper_first(trimmed(c1.c_str()));
        const std::string last = upper_first(trimmed(c2.c_str()));
        const std::string phone = trimmed(c3.c_str());
        if (first.empty() && last.empty()) continue;
        employee_record r;
        std::memset(&r, 0, sizeof r);
        std::memcpy(r.first_name, first.data(), first.size());
        std::memcpy(r.last_name, last.data(), last.size());
        std::memcpy(r.phone_ext, phone.data(), phone.size());
        std::memcpy(r.dept_code, "     ", 5);
        r.highlight_flag = ' ';
        r.group_mark = ' ';
        out.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return out;
}

// The whole import as the user starts it: the form filled with the widths
// and the file's name, each empty-last-name question answered Y.
void check_whole_import(const std::uint8_t* w, const injected_fault& fault, std::string_view raw) {
    const int w1 = w[0] % (most_name_width + 1);
    const int w2 = w[1] % (most_name_width + 1);
    const int w3 = w[2] % (most_phone_width + 1);

    // The import file lies in the directory under a short name: each key
    // of a longer name would cost the fuzzer a screen update.
    private_dir dir;
    constexpr const char* import_name = "in";
    write_new_file(import_name, raw);
    wn_test_backend script;
    for (int width : {w1, w2, w3}) script.text(std::to_string(width)).key(WN_KEY_ENTER);
    script.text(import_name).key(WN_KEY_ENTER).key(WN_KEY_ENTER);
    // One answer for every line the file can hold, and one more.
    for (std::size_t i = 0; i <= raw.size(); ++i) script.key('Y');

    wn_set_backend(&script);
    wn_clear_screen();
    reset_manager_state();
    std::snprintf(mgr.emp_path, sizeof mgr.emp_path, "%s", "emplist.dat");
    open_main_window();
    bool ran_out = false;
    try {
        const faulty_disk disk(fault);
        ascii_import();
    } catch (const wn_script_exhausted&) {
        ran_out = true;
    }
    const int index = mgr.record_index;
    reset_manager_state();
    wn_clear_screen();
    wn_set_backend(nullptr);

    require(!ran_out, "the import asks no more than one question a line");
    require(index == -1, "record_index stays -1");
    const std::string expected = expected_file(w1, w2, w3, raw);
    const std::string got = file_bytes("emplist.dat");
    if (fault.failing_call == 0)
        require(got == expected, "one record a line, its columns trimmed, byte for byte");
    else
        require(got.size() % employee_record_size == 0 && expected.compare(0, got.size(), got) == 0,
                "after a failed write the file holds whole records, those saved before it");
    // The import file, the employee file when something was saved, and the
    // directory's lock file beside it.
    bool saved = false;
    for (const std::string& name : dir.names()) {
        saved = saved || name == "emplist.dat";
        require(name == import_name || name == "emplist.dat" || name == "emplist.lck",
                "the import writes only the employee file and its lock");
    }
    if (fault.failing_call == 0)
        require(saved == !expected.empty(), "an import that saves nothing creates no employee file");
}

}  // namespace

void fuzz_import_columns(const std::uint8_t* data, std::size_t size) {
    if (size < header_bytes) return;
    std::int8_t widths[width_bytes];
    std::memcpy(widths, data, width_bytes);
    const std::uint8_t plan = data[width_bytes];
    const injected_fault fault{plan & 3u, (plan & 4u) != 0};
    const std::string_view raw = input_bytes(data + header_bytes, size - header_bytes);
    check_column_reader(widths, raw);
    check_whole_import(data, fault, raw);
}
