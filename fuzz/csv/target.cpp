// The CSV import on any bytes: the reader (exchange/csv) and the plan of
// entries built from what it read. What must hold for any input:
// - the reader ends, and says where the text stops being CSV when it does;
//   rows know the line they start on, in order;
// - what it read, written back with the writer's own cell rule, reads back
//   as the same rows and cells (a formula's guard taken off);
// - a plan without problems holds entries as the entry form stores them:
//   every text inside its field with NUL bytes behind it, names trimmed of
//   blanks and underscores with no lower-case first letter, a highlight
//   flag of '*' or a blank, the other flag bytes zero, and a line for each;
// - the whole import, as `ringwell --import` runs it on a directory of two
//   entries: a refused file (one whose plan has problems, or that is not
//   UTF-8 text) appends nothing and says so; an accepted one
//   appends exactly the plan's entries, whole and in order, and says how
//   many; with one disk call failing or going half way, the file holds the
//   old entries alone and says nothing was imported; no file but the
//   employee file and its lock is left;
// - line ends: the same bytes with every CR LF and lone CR made an LF read
//   as the same rows on the same lines (or fail on the same line);
// - the formula guard: an accepted file whose cells that begin with
//   = + - @, a tab or a CR get an apostrophe in front, as the export guards
//   them, plans the same entries.
//
// The input: the content of the CSV file. Its length picks the disk call
// that fails (none for a length divisible by 8), so that every input the
// fuzzer keeps is a real CSV file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/employee_file.h"
#include "common/lock.h"
#include "common/record.h"
#include "exchange/command_line.h"
#include "exchange/csv.h"
#include "exchange/directory_file.h"
#include "exchange/import.h"
#include "fuzz/check.h"
#include "fuzz/faulty_disk.h"

namespace {

// The text fields of a record with their widths, for the checks that go
// over all of them.
struct text_field {
    const char* bytes;
    std::size_t width;
};

std::vector<text_field> text_fields(const employee_record& r) {
    return {{r.last_name, sizeof r.last_name},
            {r.first_name, sizeof r.first_name},
            {r.phone_ext, sizeof r.phone_ext},
            {r.employee_number, sizeof r.employee_number},
            {r.dept_code, sizeof r.dept_code},
            {r.ssn, sizeof r.ssn},
            {r.home_address, sizeof r.home_address},
            {r.city, sizeof r.city},
            {r.state, sizeof r.state},
            {r.zip_code, sizeof r.zip_code},
            {r.home_phone, sizeof r.home_phone},
            {r.marital_status, sizeof r.marital_status},
            {r.spouse_name, sizeof r.spouse_name},
            {r.reserved_1, sizeof r.reserved_1},
            {r.date_hired, sizeof r.date_hired},
            {r.date_terminated, sizeof r.date_terminated},
            {r.reserved_2, sizeof r.reserved_2},
            {r.reserved_3, sizeof r.reserved_3}};
}

bool trimmed_name(const char* text) {
    const std::size_t n = std::strlen(text);
    const auto pad = [](char c) { return c == ' ' || c == '_'; };
    if (n > 0 && (pad(text[0]) || pad(text[n - 1]))) return false;
    return n == 0 || !(text[0] >= 'a' && text[0] <= 'z');
}

void check_entry(const employee_record& r) {
    for (const text_field& f : text_fields(r)) {
        const std::size_t n = strnlen(f.bytes, f.width);
        require(n < f.width, "every text ends inside its field");
        for (std::size_t i = n; i < f.width; ++i) require(f.bytes[i] == '\0', "NUL bytes behind every text");
    }
    require(r.last_name[0] != '\0' || r.first_name[0] != '\0', "an entry has a name");
    require(trimmed_name(r.last_name) && trimmed_name(r.first_name),
            "names are trimmed and start with no lower-case letter");
    require(r.highlight_flag == '*' || r.highlight_flag == ' ', "the highlight flag is '*' or a blank");
    require(r.group_mark == '\0' && r.delete_mark == '\0', "the group and deletion marks are zero");
}

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The rows written back as the writer writes cells. A row of one empty cell
// is written as "" so that it stays a row and not a blank line, and a file
// whose first cell begins with a byte-order mark gets one more in front,
// which the reader skips.
std::string written(const csv_document& doc) {
    std::string out;
    if (!doc.rows.empty() && doc.rows[0].cells[0].starts_with(byte_order_mark)) out += byte_order_mark;
    for (const csv_row& row : doc.rows) {
        if (row.cells.size() == 1 && row.cells[0].empty()) {
            out += "\"\"";
        } else {
            for (std::size_t i = 0; i < row.cells.size(); ++i) {
                if (i > 0) out += ',';
                append_csv_cell(out, row.cells[i]);
            }
        }
        out += csv_line_end;
    }
    return out;
}

// The directory before the import: two entries, one of them a name the
// seeds import again (a duplicate is imported all the same).
const std::string& directory_before() {
    static const std::string bytes = [] {
        const import_plan plan = plan_import(parse_csv("Last Name,First Name\r\nAnders,Eva\r\nBaker,Tom\r\n"));
        std::string out;
        for (const employee_record& r : plan.entries) out.append(reinterpret_cast<const char*>(&r), sizeof r);
        return out;
    }();
    return bytes;
}

// Disk calls the fault may fall on: the read of the directory, the staging,
// the copy and its commit (a plan beyond the last call never fires).
constexpr std::size_t fault_choices = 8;

injected_fault fault_for(std::size_t size) {
    return {static_cast<unsigned>(size % fault_choices), (size / fault_choices) % 2 == 1};
}

// What a stream collected.
struct captured_stream {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    ~captured_stream() {
        if (file) std::fclose(file);
        std::free(text);
    }
    std::string finish() {
        std::fclose(file);
        file = nullptr;
        return {text, size};
    }
};

void check_whole_import(std::string_view csv, const import_plan& plan, const injected_fault& fault) {
    private_dir dir;
    constexpr const char* import_name = "in.csv";
    write_new_file(import_name, csv);
    write_new_file(employee_file_name, directory_before());
    captured_stream out, err;
    require(out.file && err.file, "the message streams open");
    int status;
    {
        const faulty_disk disk(fault);
        status = run_shell_command({"--import", import_name}, out.file, err.file);
    }
    const std::string said = out.finish();
    const std::string complained = err.finish();
    const std::string got = file_bytes(employee_file_name);
    const std::string& before = directory_before();
    const std::string lock_name = lock_path_for(employee_file_name);
    for (const std::string& name : dir.names())
        require(name == import_name || name == employee_file_name || name == lock_name,
                "the import writes only the employee file and its lock");

    require(got.size() >= before.size() && got.compare(0, before.size(), before) == 0,
            "the entries already there stay as they were");
    require(got.size() % employee_record_size == 0, "the file holds whole records only");
    const std::size_t added = (got.size() - before.size()) / employee_record_size;
    require(added <= plan.entries.size(), "no more entries than the file holds are appended");
    for (std::size_t i = 0; i < added; ++i)
        require(std::memcmp(got.data() + before.size() + i * employee_record_size, &plan.entries[i],
                            employee_record_size) == 0,
                "the appended records are the plan's entries, in order");

    // A file that is not UTF-8 text is refused before it is read as CSV.
    if (!plan.problems.empty() || !character_set_problem(csv).empty()) {
        require(status != 0 && added == 0 && said.empty(), "a refused file appends nothing");
        require(complained.find("nothing imported") != std::string::npos, "a refused file says so");
        return;
    }
    if (status == 0) {
        require(added == plan.entries.size(), "an accepted file appends every entry");
        const std::size_t n = plan.entries.size();
        require(said.starts_with(std::to_string(n) + (n == 1 ? " entry imported" : " entries imported")),
                "the import says how many entries it appended");
        return;
    }
    require(fault.failing_call != 0, "an accepted file on a sound disk is imported");
    require(said.empty(), "a failed import says nothing on its output");
    require(added == 0, "a failed import appends nothing");
    require(complained.ends_with("nothing imported\n"), "a failed import says it imported nothing");
}

// Every CR LF and lone CR as an LF.
std::string with_lf_line_ends(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            out += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

void check_line_ends(std::string_view bytes, const csv_document& doc) {
    const std::string lf = with_lf_line_ends(bytes);
    const csv_document again = parse_csv(lf, csv_separator_of(lf));
    require(again.ok == doc.ok, "the line ends do not decide whether the text is CSV");
    if (!doc.ok) {
        require(again.error_line == doc.error_line, "CR, LF and CR LF each end one line");
        return;
    }
    require(again.rows.size() == doc.rows.size(), "the line ends do not decide the rows");
    for (std::size_t i = 0; i < doc.rows.size(); ++i) {
        require(again.rows[i].line == doc.rows[i].line, "CR, LF and CR LF each end one line");
        require(again.rows[i].cells.size() == doc.rows[i].cells.size(), "the line ends do not decide the cells");
        for (std::size_t c = 0; c < doc.rows[i].cells.size(); ++c)
            require(again.rows[i].cells[c] == with_lf_line_ends(doc.rows[i].cells[c]),
                    "a line break in a cell is read as written");
    }
}

// A cell that begins as a formula (a cell already guarded is not one: its
// guard is taken off on import).
bool takes_guard(std::string_view cell) {
    if (cell.empty()) return false;
    const char c = cell[0];
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

void check_formula_guard(const csv_document& doc, const import_plan& plan) {
    csv_document guarded = doc;
    for (std::size_t r = 1; r < guarded.rows.size(); ++r)
        for (std::string& cell : guarded.rows[r].cells)
            if (takes_guard(cell)) cell.insert(0, 1, '\'');
    const import_plan again = plan_import(guarded);
    require(again.problems.empty(), "a guarded file is accepted as the file is");
    require(again.entries.size() == plan.entries.size(), "a guarded file plans as many entries");
    for (std::size_t i = 0; i < plan.entries.size(); ++i)
        require(std::memcmp(&again.entries[i], &plan.entries[i], sizeof plan.entries[i]) == 0,
                "the guard is taken off every cell");
}

}  // namespace

void fuzz_csv_import(const std::uint8_t* data, std::size_t size) {
    // Read as the import reads it: with semicolons where its first line
    // has them and no comma.
    const std::string_view bytes = input_bytes(data, size);
    const csv_document doc = parse_csv(bytes, csv_separator_of(bytes));
    std::size_t last_line = 1;
    for (const csv_row& row : doc.rows) {
        require(row.line >= last_line, "rows know their lines, in order");
        require(!row.cells.empty(), "a row has a cell");
        last_line = row.line;
    }
    const import_plan plan = plan_import(doc);
    check_whole_import(input_bytes(data, size), plan, fault_for(size));
    check_line_ends(bytes, doc);
    if (!doc.ok) {
        require(doc.error_line >= 1 && !doc.error.empty(), "a reading that fails says where and why");
        return;
    }

    const csv_document again = parse_csv(written(doc));
    require(again.ok, "what was read, written back, reads");
    require(again.rows.size() == doc.rows.size(), "written back, the rows read back as many");
    for (std::size_t i = 0; i < doc.rows.size(); ++i) {
        // A cell that starts like a formula comes back with the apostrophe
        // the writer guards it with, and without it once unguarded.
        const std::vector<std::string>& cells = again.rows[i].cells;
        bool same = cells.size() == doc.rows[i].cells.size();
        for (std::size_t k = 0; same && k < cells.size(); ++k) same = csv_unguarded(cells[k]) == doc.rows[i].cells[k];
        require(same, "written back, every cell reads back the same");
    }

    if (!plan.problems.empty()) return;
    require(plan.lines.size() == plan.entries.size(), "a line for every entry");
    for (const employee_record& r : plan.entries) check_entry(r);
    check_formula_guard(doc, plan);
}
