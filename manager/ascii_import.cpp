// Import ASCII File: names and extensions read from a fixed-width text
// file, one new entry for each line.
#include "manager/ascii_import.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/own_files.h"
#include "manager/state.h"
#include "text/cp437.h"

namespace {

constexpr const char* cannot_open_import_file = "Can Not Open Import File.";
constexpr const char* cannot_read_import_file = "Can Not Read Import File.";

// The next character of the import file, with a CR that stands right
// before a line feed dropped; EOF at the end.
//
// Speed: the import file belongs to this one thread, so its characters are
// taken without the stream's lock (getc_unlocked).
int next_char(std::FILE* file) {
    const int c = getc_unlocked(file);
    if (c != '\r') return c;
    const int after = getc_unlocked(file);
    if (after == '\n') return '\n';
    if (after != EOF) std::ungetc(after, file);
    return c;
}

// Drops the rest of the line, its line feed included.
void skip_line(std::FILE* file) {
    for (int c = next_char(file); c != EOF && c != '\n'; c = next_char(file)) {
    }
}

// A column width as the reader may use it for a field of `size` bytes.
int fitting_width(int width, std::size_t size) {
    if (width < 0) return 0;
    const int most = static_cast<int>(size) - 1;
    return width > most ? most : width;
}

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// An import file that is UTF-8 text with letters beyond ASCII, as code page
// 437 bytes, so that its columns count characters, not bytes; the places
// of the letters the code page lacks (each stands as a '?') and their
// lines.
struct utf8_text {
    std::string bytes;
    std::vector<long> unknown_at;
    std::vector<std::size_t> unknown_line;
};

// Reads the whole file and, where it is such text, converts it; false (the
// file rewound, to be read byte by byte as it is) for a file of ASCII
// alone, one that is not UTF-8 (code page 437 from older tools) or one that
// cannot be read.
bool read_as_utf8(std::FILE* file, utf8_text& text) {
    std::string raw;
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) raw.append(buffer, n);
    const bool read_whole = !std::ferror(file);
    std::clearerr(file);
    std::rewind(file);
    if (!read_whole) return false;
    std::string_view in(raw);
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    const bool marked = in.starts_with(byte_order_mark);
    if (marked) in.remove_prefix(byte_order_mark.size());
    bool beyond_ascii = false;
    for (std::size_t pos = 0; pos < in.size();) {
        if (static_cast<unsigned char>(in[pos]) < 0x80) {
            ++pos;
            continue;
        }
        char32_t ch = 0;
        if (!decode_utf8(in, pos, ch)) return false;
        beyond_ascii = true;
    }
    if (!beyond_ascii && !marked) return false;
    std::size_t line = 1;
    for (std::size_t pos = 0; pos < in.size();) {
        const char c = in[pos];
        // An ASCII character is itself, unless a combining mark follows it.
        if (static_cast<unsigned char>(c) < 0x80 &&
            (pos + 1 == in.size() || static_cast<unsigned char>(in[pos + 1]) < 0x80)) {
            if (c == '\n') ++line;
            text.bytes += c;
            ++pos;
            continue;
        }
        char32_t ch = 0;
        decode_composed(in, pos, ch);
        if (ch == '\n') ++line;
        const int byte = ch < 0x80 ? static_cast<int>(ch) : unicode_to_cp437(ch);
        if (byte < 0 || (byte == 0 && ch != 0)) {
            text.unknown_at.push_back(static_cast<long>(text.bytes.size()));
            text.unknown_line.push_back(line);
            text.bytes += '?';
        } else {
            text.bytes += static_cast<char>(byte);
        }
    }
    return true;
}

// What is said of the lines not imported for a letter the code page lacks.
std::string unknown_letter_message(std::size_t first_line, std::size_t lines) {
    std::string text = "Line " + std::to_string(first_line);
    if (lines > 1) text += " + " + std::to_string(lines - 1) + " More";
    return text + " Not Imported: Unknown Letter.";
}

// Empties current_record and gives it what every imported record holds.
void prepare_import_record() {
    clear_record();
    employee_record& r = mgr.current_record;
    r.delete_mark = 0;
    r.group_mark = ' ';
    r.highlight_flag = ' ';
    std::memcpy(r.dept_code, "     ", sizeof r.dept_code);
}

}  // namespace

bool read_fixed_field(int width, char* dest, std::FILE* file) {
    int n = 0;
    while (n < width) {
        const int c = next_char(file);
        if (c == EOF) break;
        dest[n++] = static_cast<char>(c);
    }
    dest[n] = '\0';
    return n > 0;
}

void ascii_import() {
    prepare_import_record();

    const manager_attributes& a = mgr.attrs;
    wn_window* w = must_create(WN_STYLE_SHADOW, 2, 14, 45, 6, a.window_attr, a.alert_attr);
    wn_title(w, "ENTER FIELD LENGTHS");

    int w1 = 0, w2 = 0, w3 = 0;
    char text1[3] = "", text2[3] = "", text3[3] = "";
    char file_name[26] = "";
    const char* const help = "Enter The Length Of Selected Field";
    wn_form* form = wn_frmnew(4);
    wn_gint(WN_FIELD_DEFINE, form, 0, w, 1, 1, "First Name: ", a.field_attr, '_', &w1, 2, 0, 15, text1, help,
            "Number Must Be Between 1 And 15.");
    wn_gint(WN_FIELD_DEFINE, form, 1, w, 2, 1, "Last Name : ", a.field_attr, '_', &w2, 2, 0, 15, text2, help,
            "Number Must Be Between 1 And 15.");
    wn_gint(WN_FIELD_DEFINE, form, 2, w, 3, 1, "Phone     : ", a.field_attr, '_', &w3, 2, 0, 9, text3, help,
            "Number Must Be Between 1 And 9.");
    wn_gtext(WN_FIELD_DEFINE, form, 3, w, 4, 1, "Enter File Name: ", a.field_attr, '_', 25, file_name,
             "Enter Filename To Load.", "");
    const int result = wm_frmget(form);
    wn_frmfree(form);
    wn_close(w);

    if (result == WN_FORM_ESCAPED) return;
    if (w1 + w2 + w3 == 0) return;

    // The field's trailing blanks are not part of the name.
    for (std::size_t n = std::strlen(file_name); n > 0 && file_name[n - 1] == ' '; --n) file_name[n - 1] = '\0';
    // Typed as code page 437; the file system names files in UTF-8.
    const std::string path = cp437_to_utf8(file_name);
    utf8_text utf8;  // outlives the stream that may read it
    std::unique_ptr<std::FILE, file_closer> file(open_for_reading(path.c_str()));
    // The directory's own files (the employee file by any name or link, its
    // lock file, the settings, the scratch files) are never read back as
    // names: the employee file would be appended to itself in pieces. The
    // file opened is compared, so no link swapped in meanwhile escapes.
    struct stat opened {};
    if (!file || fstat(fileno(file.get()), &opened) != 0 || is_directory_own_entry(opened) ||
        is_directory_scratch_name(path)) {
        main_window_message(cannot_open_import_file);
        return;
    }
    // A UTF-8 file is read as its code page 437 letters; a line that holds
    // a letter the code page lacks is not imported, and said.
    if (read_as_utf8(file.get(), utf8)) {
        if (utf8.bytes.empty()) return;
        file.reset(fmemopen(utf8.bytes.data(), utf8.bytes.size(), "r"));
        if (!file) {
            main_window_message(cannot_read_import_file);
            return;
        }
    }
    std::size_t next_unknown = 0, lines_refused = 0, first_refused = 0;

    // The first column is the one asked under "First Name: ", the second
    // the one under "Last Name : ". Each line is read into columns of its
    // own first, so that the buffer keeps the last imported record when the
    // file ends, and no byte of an earlier line stays behind a field's NUL.
    employee_record& r = mgr.current_record;
    w1 = fitting_width(w1, sizeof r.first_name);
    w2 = fitting_width(w2, sizeof r.last_name);
    w3 = fitting_width(w3, sizeof r.phone_ext);
    // One opening of the employee file for the whole import, and large
    // writes instead of one per line.
    employee_appender appender(mgr.emp_path, manager_lock_wait());
    // A piece that could not be written: said once; an employee file that
    // cannot be opened loses those records and the import goes on, as for
    // one record; any other failure ends it.
    auto reported = [](const failure& res) {
        report_append_result(res);
        return !res || res == failed::open;
    };
    for (;;) {
        char first[sizeof r.first_name];
        char last[sizeof r.last_name];
        char phone[sizeof r.phone_ext];
        const long start = utf8.unknown_at.empty() ? 0 : std::ftell(file.get());
        if (!read_fixed_field(w1, first, file.get())) break;
        read_fixed_field(w2, last, file.get());
        read_fixed_field(w3, phone, file.get());
        skip_line(file.get());
        // A read that failed stops the import as the file's end would: the
        // line is not whole, and it is said below.
        if (std::ferror(file.get())) break;
        if (next_unknown < utf8.unknown_at.size()) {
            const long end = std::ftell(file.get());
            bool unknown = false;
            while (next_unknown < utf8.unknown_at.size() && utf8.unknown_at[next_unknown] < end) {
                if (!unknown && utf8.unknown_at[next_unknown] >= start) {
                    unknown = true;
                    if (lines_refused++ == 0) first_refused = utf8.unknown_line[next_unknown];
                }
                ++next_unknown;
            }
            if (unknown) continue;
        }
        wn_trim(first, WN_TRIM_BOTH);
        wn_trim(last, WN_TRIM_BOTH);
        wn_trim(phone, WN_TRIM_BOTH);
        upper_first_letter(last);
        upper_first_letter(first);
        set_field(r.first_name, first);
        set_field(r.last_name, last);
        set_field(r.phone_ext, phone);
        if (entry_to_be_saved() && !reported(appender.add(r))) return;
    }
    // The whole lines read before a failed read are kept; the failure is
    // said, so that a short import is never taken for a whole one.
    if (!reported(appender.flush())) return;
    if (appender.cut_bytes() > 0) main_window_message(torn_record_cut_message);
    if (std::ferror(file.get())) main_window_message(cannot_read_import_file);
    if (lines_refused > 0) main_window_message(unknown_letter_message(first_refused, lines_refused).c_str());
}
