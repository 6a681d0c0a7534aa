// The directory printer's state, kept in one place, and the steps that work
// on it: reading and selecting the entries, laying out the report, the
// printer control sequences, and where the report goes.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"
#include "common/settings.h"

// Eight bytes of text read as a number with the first byte as the least
// significant (a little-endian load): a flag bit at the top of each NUL
// byte, exact for the first NUL; later flags may be wrong.
inline std::uint64_t nul_flags(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    return (word - ones) & ~word & highs;
}

// One selected employee: the directory fields of its record. Every text
// field holds a NUL inside its width and only NUL bytes behind it.
struct print_entry {
    char last_name[16];
    char first_name[16];
    char phone_ext[10];
    char dept_code[6];
    char highlight_flag;
    char group_mark;
};

// The report as it is written. In text mode (the disk file) every line feed
// is stored as CR LF; otherwise every byte is kept as written.
//
// With a sink the report is handed to it in pieces of about piece_size bytes
// as it grows, and bytes holds only what has not been handed on yet; without
// one, bytes holds the whole report.
struct report_output {
    static constexpr std::size_t piece_size = 64 * 1024;

    bool text_mode = false;
    std::string bytes;
    std::function<void(std::string_view)> sink;

    void put(char c);
    void put(std::string_view text);
    void put_blanks(long count);
    // Hands what is in bytes to the sink (nothing without one).
    void hand_on();

private:
    void piece_written() {
        if (sink && bytes.size() >= piece_size) hand_on();
    }
};

struct scrivo_state {
    printer_settings settings;  // as read from "printer.cfg"

    // The selected entries, filled from slot 0 upward. The table grows with
    // the file, so no entry is ever left out; every slot outside the filled
    // part (below 0 or at entry_count and beyond) counts as empty.
    std::vector<print_entry> entry_table;
    long entry_count;

    // The rows of a page that the 2- and 3-column layouts use. A
    // rows_per_page below 0, which the settings file can hold, is taken as
    // 1: each page holds one row, the columns show consecutive entries, and
    // every entry is printed once. (0 keeps its own rule: every row ends a
    // page and all columns of the row show the same entry.)
    long rows;
    long entries_per_page;  // rows × columns_per_page

    long page_number;  // the number the next page header shows
    long page_limit;   // one past the last slot of the current page

    report_output report_stream;

    // Back to the values before anything was read.
    void reset();
};

extern scrivo_state state;

// --- Selection (selection.cpp) ---------------------------------------------

// The argument that selects every entry.
constexpr const char* select_all = "ALL";

// Whether the record is to be printed for the argument.
bool record_selected(const employee_record& rec, const std::string& selection);
// Copies the directory fields of the record into the slot (the table grows
// to hold it). Damaged fields with no NUL are cut to fit with their NUL.
void collect_entry(const employee_record& rec, long slot);
// Takes the record into the next slot when it is selected.
void take_record(const employee_record& rec, const std::string& selection);
// Reads every whole record of the employee file, in file order, and takes
// the selected ones; a short piece at the end is ignored. False when the
// file cannot be opened.
bool select_entries(const char* path, const std::string& selection);
// Sorts the filled slots by last name, comparing bytes as unsigned values; a
// name that is a prefix of another comes first. Equal names keep their file
// order.
void sort_entries();
// Right-justifies the extension in nine characters filled with the pad
// character; an extension that is empty or ends in the pad character
// becomes empty.
void pad_extension(print_entry& entry);
// Marks the first entry of each letter group and, for the 2- and 3-column
// printer layouts, pads the extensions; then sets rows and entries_per_page.
void prepare_entries();

// The slot's entry, or an all-zero empty entry outside the filled part.
const print_entry& slot_entry(long slot);
// Whether the slot holds an entry (a non-empty last name).
bool holds_entry(long slot);
// The pad character in force: a NUL, which could never fill anything, is
// taken as a blank.
char pad_character();

// --- Layout (layout.cpp) -----------------------------------------------------

// Room for the longest name text: a last name, ", " and a first name.
constexpr std::size_t name_text_room = sizeof(print_entry::last_name) + 2 + sizeof(print_entry::first_name);
// Room for the longest slot text: two bytes, the name text and an
// extension.
constexpr std::size_t slot_text_room = 2 + name_text_room + sizeof(print_entry::phone_ext);

// "Last, First" (or the last name alone), filled with the pad character to
// 27 characters; empty when it would begin with a comma or the pad
// character. The second form writes it into text, which has room for
// name_text_room bytes, and returns its length.
std::string join_name(const print_entry& entry);
std::size_t join_name(const print_entry& entry, char* text);
// " %c%-27s%9s": a blank, the highlight byte, the name text and the
// extension, written into text, which has room for slot_text_room bytes;
// returns its length.
std::size_t slot_text(const print_entry& entry, char* text);
void print_report();
void print_page_header();
void print_margin();

// --- Control sequences (control_codes.cpp) --------------------------------

constexpr char esc = '\x1b';
constexpr char line_feed = '\x0a';
constexpr char carriage_return = '\x0d';
constexpr char form_feed = '\x0c';
constexpr char dc2 = '\x12';

void send_printer_setup();
void bold_on();
void bold_off();
// The bytes after the last row: DC2 for a condensed Epson, then FF.
void send_end_of_job();

// The date text that date_text() gives instead of today's, when set.
extern std::optional<std::string> report_date_override;

// --- Where the report goes (report_stream.cpp) -----------------------------

constexpr const char* employee_file_name = "emplist.dat";
constexpr const char* disk_file_name = "directry.prn";

// An open destination for the report: the disk file or the spooler's pipe.
struct report_destination {
    bool disk = false;
    int fd = -1;  // the disk file, or the spooler's standard input
    long spooler_pid = -1;
    int write_error = 0;  // the error that stopped the writes, 0 while none has
    // While the spooler runs, SIGPIPE is ignored, so that a spooler that
    // stops reading makes the writes fail instead of ending this program;
    // this is what it was before.
    struct sigaction previous_sigpipe {};
};

// Creates (or empties) the disk file. False, with the message on the
// console, when it cannot be created.
bool open_disk_file(report_destination& d, std::FILE* console);
// Starts `lp -s -o raw` with a pipe on its standard input. False, with the
// message on the console, when it cannot be started.
bool start_spooler(report_destination& d, std::FILE* console);
// Writes one piece of the report. After a failed write the pieces that
// follow are not written; finish_report tells.
void send_piece(report_destination& d, std::string_view piece);
// Closes the destination once the last piece is sent (waiting for the
// spooler). False, with the message on the console, when the bytes did not
// all arrive or the spooler did not accept the job.
bool finish_report(report_destination& d, std::FILE* console);

// --- The console (console.cpp) ---------------------------------------------

void console_clear(std::FILE* console);
void console_start_line(std::FILE* console);
void console_message(std::FILE* console, const std::string& text);
