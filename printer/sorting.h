// Sorting the entries by last name.
#pragma once

// Puts the filled slots in the order of their last names (scrivo.sorted),
// comparing bytes as unsigned values; a name that is a prefix of another
// comes first. Equal names keep their file order. The entries stay where
// they are.
void sort_entries();
