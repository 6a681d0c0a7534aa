// Sorting the entry table by last name.
#pragma once

// Sorts the filled slots by last name, comparing bytes as unsigned values; a
// name that is a prefix of another comes first. Equal names keep their file
// order.
void sort_entries();
