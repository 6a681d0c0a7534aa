// Sorting the entry table by last name.
#pragma once

#include <cstddef>

#include "printer/big_arrays.h"

// From this size on the entries are gathered into order in a second table
// instead of being moved in place: the table no longer fits in a core's
// cache, and the second table comes in huge pages, so its fresh pages cost
// little (printer/big_arrays.h). Measured: 32,767 records (a 1.6 MB table)
// move in place in 0.49 ms and are gathered in 0.70 ms, the fresh table's
// pages included; on 1,000,000 the gather takes the run's CPU time from
// 0.52 s to 0.43 s.
constexpr std::size_t table_cache_bytes = huge_page_size;

// Sorts the filled slots by last name, comparing bytes as unsigned values; a
// name that is a prefix of another comes first. Equal names keep their file
// order.
void sort_entries();
