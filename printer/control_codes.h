// The printer control sequences: PCL for HP-compatible printers, ESC/P for
// Epson-compatible ones, none for a Generic printer or the disk file; and the
// date text of the first page header.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

constexpr char esc = '\x1b';
constexpr char line_feed = '\x0a';
constexpr char carriage_return = '\x0d';
constexpr char form_feed = '\x0c';
constexpr char dc2 = '\x12';

void send_printer_setup();
// The sequences that begin and end bold print on the printer in use (none
// for a Generic printer or the disk file), and the same written to the
// report.
std::string_view bold_on_sequence();
std::string_view bold_off_sequence();
void bold_on();
void bold_off();
// The bytes after the last row: DC2 for a condensed Epson, then FF.
void send_end_of_job();

// The date as the page header writes it, "MM/DD/YY": month and day with two
// digits, then the last two digits of the year.
std::string date_text(int year, int month, int day);
std::string date_text(const std::tm& date);
// Today's text, from the local date of the system clock.
std::string date_text();
