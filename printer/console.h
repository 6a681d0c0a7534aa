// The printer program's console: its standard output. The screen is cleared
// and the cursor placed only when that is a terminal; otherwise the console
// gets the text alone.
#pragma once

#include <cstdio>
#include <string>

void console_clear(std::FILE* console);
// "Printing Directory..." at row 12, column 25.
void console_start_line(std::FILE* console);
// The text and a line end, when it has none.
void console_message(std::FILE* console, const std::string& text);
