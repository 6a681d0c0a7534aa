/*
 * Writes messages to stdio streams; each function that writes also flushes before it returns, so a
 * line is out before any long work that follows.
 */
#include "printer/console.h"

#include <cstring>
#include <unistd.h>

namespace {

bool is_terminal(std::FILE* console) { return isatty(fileno(console)) == 1; }

// ESC [2J erases without moving the cursor; ESC [H then takes it to the top left.
constexpr const char* clear_screen = "\x1b[2J\x1b[H";
// Row 12, column 25, counted from 1.
constexpr const char* start_line_place = "\x1b[12;25H";
constexpr const char* start_line = "Printing Directory...\n";

}  // namespace

void console_clear(std::FILE* console) {
    if (is_terminal(console)) std::fputs(clear_screen, console);
    std::fflush(console);
}

void console_start_line(std::FILE* console) {
    if (is_terminal(console)) std::fputs(start_line_place, console);
    std::fputs(start_line, console);
    std::fflush(console);
}

void console_message(std::FILE* console, const std::string& text) {
    std::fputs(text.c_str(), console);
    // The empty test comes first because back() needs a character; an empty text gives a bare line
    // end.
    if (text.empty() || text.back() != '\n') std::fputc('\n', console);
    std::fflush(console);
}

std::string reason_text(int error) { return std::strerror(error); }

void report_failure(std::FILE* console, std::FILE* errors, const run_failure& failure) {
    console_message(console, failure.line);
    std::fprintf(errors, "scrivo: %s: %s\n", failure.file.c_str(), failure.reason.c_str());
    std::fflush(errors);
}
