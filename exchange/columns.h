// The fields of an entry as columns of an exchanged file: their names in
// the export's header row, and where each lies in the record.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/record.h"

enum class column_kind {
    text,         // stored as given, trimmed
    entered,      // as the entry form takes it: trimmed at its end only
    name,         // trimmed, first letter upper-cased on a to z
    upper,        // trimmed and upper-cased on a to z (state, marital status)
    pattern,      // the text of an entry pattern: '#' a digit, the rest as shown
    highlighted,  // the highlight flag: "yes" or "no"
};

struct column {
    const char* header;   // as the export writes it
    std::size_t offset;   // of the field in the record
    std::size_t width;    // of the field, its NUL included
    std::size_t longest;  // the most characters the field takes
    column_kind kind;
    const char* pattern;  // for column_kind::pattern
    bool personal;        // written only with --all-fields
};

// The columns in the order the export writes them: the directory fields
// first, then the employment and personal fields.
extern const column exchange_columns[];
extern const std::size_t exchange_column_count;
// How many of them are the directory fields.
constexpr std::size_t directory_column_count = 5;

// The stored text of a column's field in a record (code page 437); for the
// highlight flag "yes" or "no".
std::string_view column_text(const employee_record& rec, const column& c);

// The column an import file's header names, ignoring letter case, accents
// and everything but letters and digits ("First Name", "first_name" and
// "FIRSTNAME" alike, "Prénom" as "Prenom"), in the spellings of the
// address books and spreadsheets people export from; nullptr for a header
// it does not know. Where several headers can name one column, rank (when
// given) is set to how well this one does: 0 best ("Extension" before
// "Business Phone" before "Primary Phone", "Home Street" before "Home
// Address").
const column* column_for_header(std::string_view header, int* rank = nullptr);

// Whether the header names a column of whole names ("Name", "Full Name",
// "Display Name"), which the import splits at its last blank where no
// column holds the first or last name alone.
bool is_whole_name_header(std::string_view header);
