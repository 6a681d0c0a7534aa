// The printer program's console: its standard output. The screen is cleared
// and the cursor placed only when that is a terminal; otherwise the console
// gets the text alone. Failures are told twice: a line on the console, and
// "scrivo: FILE: REASON" on the error stream for whoever started the program.
#pragma once

#include <cstdio>
#include <string>

// What went wrong: the console's line, the file (or program) it concerns
// and the reason, as strerror says it or as the program saw it.
struct run_failure {
    std::string line;
    std::string file;
    std::string reason;
};

// The reason when a directory, FIFO, device or socket stands where a
// regular file belongs.
constexpr const char* not_a_regular_file = "Not a regular file";

// The reason for an errno value: its strerror text.
std::string reason_text(int error);

void console_clear(std::FILE* console);
// "Printing Directory..." at row 12, column 25.
void console_start_line(std::FILE* console);
// The text and a line end, when it has none.
void console_message(std::FILE* console, const std::string& text);
// The failure's line on the console and "scrivo: FILE: REASON" on errors.
void report_failure(std::FILE* console, std::FILE* errors, const run_failure& failure);
