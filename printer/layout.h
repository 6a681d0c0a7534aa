// The pages of the report: the entries made ready for the layout (group
// marks, padded extensions), then rows, gutters, rules, bold passages, page
// ends and page headers, for the printer and the disk layouts.
#pragma once

#include <cstddef>
#include <string>

#include "printer/scrivo_state.h"

// The pad character in force: a NUL, which could never fill anything, is
// taken as a blank.
char pad_character();
// Right-justifies the extension in nine characters filled with the pad
// character; an extension that is empty or ends in the pad character
// becomes empty.
void pad_extension(print_entry& entry);
// Marks the first entry of each letter group and, for the 2- and 3-column
// printer layouts, pads the extensions; then sets rows and entries_per_page.
void prepare_entries();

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
// Writes the whole report to the report stream.
void print_report();
void print_page_header();
void print_margin();
