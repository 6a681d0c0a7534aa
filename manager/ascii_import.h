// The column reader of Import ASCII File.
#pragma once

#include <cstdio>

// Reads one column of `width` characters from the import file into dest,
// which holds width + 1 bytes, and puts a NUL after them. Only the end of
// the file stops a column early: a line feed is an ordinary character here.
// A CR standing right before a line feed is dropped, so CR LF line ends
// read as LF. A width of 0 (or less) leaves dest empty. Returns whether at
// least one character was read.
bool read_fixed_field(int width, char* dest, std::FILE* file);
