#include "exchange/columns.h"

#include "common/eight_bytes.h"
#include "text/cp437.h"

#include <cctype>
#include <cstddef>
#include <cstring>

// Expands to two initializers, the field's offset and its full size in the record, which includes
// room for the NUL.
#define FIELD(f) offsetof(employee_record, f), sizeof(employee_record::f)

const column exchange_columns[] = {
    {"Last Name", FIELD(last_name), 15, column_kind::name, nullptr, false},
    {"First Name", FIELD(first_name), 15, column_kind::name, nullptr, false},
    {"Extension", FIELD(phone_ext), 9, column_kind::text, nullptr, false},
    {"Department", FIELD(dept_code), 5, column_kind::text, nullptr, false},
    {"Highlighted", offsetof(employee_record, highlight_flag), 1, 1, column_kind::highlighted, nullptr, false},
    {"Employee Number", FIELD(employee_number), 10, column_kind::entered, nullptr, true},
    {"Date Hired", FIELD(date_hired), 8, column_kind::pattern, "##/##/##", true},
    {"Date Terminated", FIELD(date_terminated), 8, column_kind::pattern, "##/##/##", true},
    {"SSN", FIELD(ssn), 11, column_kind::pattern, "###-##-####", true},
    {"Home Address", FIELD(home_address), 25, column_kind::entered, nullptr, true},
    {"City", FIELD(city), 19, column_kind::entered, nullptr, true},
    {"State", FIELD(state), 2, column_kind::upper, nullptr, true},
    {"Zip Code", FIELD(zip_code), 11, column_kind::entered, nullptr, true},
    {"Home Phone", FIELD(home_phone), 14, column_kind::pattern, "(###) ###-####", true},
    {"Marital Status", FIELD(marital_status), 1, column_kind::upper, nullptr, true},
    {"Spouse Name", FIELD(spouse_name), 15, column_kind::entered, nullptr, true},
};
const std::size_t exchange_column_count = sizeof exchange_columns / sizeof exchange_columns[0];

#undef FIELD

namespace {

// Other names spreadsheets and address books give the columns, in the
// compared form (small letters and digits only), with the index of the
// column each stands for and its rank: where a header row names one column
// several ways (Outlook writes "Business Phone" and "Primary Phone"), the
// lowest rank present is read.
struct header_alias {
    const char* name;
    std::size_t column;
    int rank;
};
constexpr header_alias aliases[] = {
    {"surname", 0, 0},
    {"familyname", 0, 0},
    {"last", 0, 0},
    {"lastname", 0, 0},
    {"givenname", 1, 0},
    {"forename", 1, 0},
    {"first", 1, 0},
    {"firstname", 1, 0},
    // An extension by that name, then the office's line, then any phone.
    {"ext", 2, 0},
    {"phoneext", 2, 0},
    {"phoneextension", 2, 0},
    {"workphone", 2, 1},
    {"businessphone", 2, 1},
    {"officephone", 2, 1},
    {"phone", 2, 2},
    {"telephone", 2, 2},
    {"tel", 2, 2},
    {"phonenumber", 2, 2},
    {"primaryphone", 2, 2},
    {"otherphone", 2, 2},
    {"phone1value", 2, 2},
    {"telefon", 2, 2},
    {"dept", 3, 0},
    {"deptcode", 3, 0},
    {"departmentcode", 3, 0},
    {"organization1department", 3, 0},
    {"organizationdepartment", 3, 0},
    {"abteilung", 3, 0},
    {"service", 3, 0},
    {"highlight", 4, 0},
    {"employeeno", 5, 0},
    {"employeeid", 5, 0},
    {"hired", 6, 0},
    {"hiredate", 6, 0},
    {"terminated", 7, 0},
    {"terminationdate", 7, 0},
    {"socialsecuritynumber", 8, 0},
    // A street before an address, which some address books write whole.
    {"street", 9, 0},
    {"homestreet", 9, 0},
    {"address", 9, 1},
    {"homecity", 10, 0},
    {"homestate", 11, 0},
    {"zip", 12, 0},
    {"postalcode", 12, 0},
    {"postcode", 12, 0},
    {"homepostalcode", 12, 0},
    {"homezipcode", 12, 0},
    {"marital", 14, 0},
    {"spouse", 15, 0},
    {"spousesname", 15, 0},
    // German and French name columns.
    {"vorname", 1, 0},
    {"nachname", 0, 0},
    {"prenom", 1, 0},
    {"nom", 0, 0},
    {"nomdefamille", 0, 0},
};

// The rank of the export's own header where an alias outranks it.
int own_header_rank(std::size_t column) { return column == 9 ? 1 : 0; }

constexpr const char* whole_name_headers[] = {"name", "fullname", "displayname"};

// The base letters of code page 437's letters 0x80 to 0xA5 (Ç ü é ... ñ Ñ),
// with 0 for its signs.
constexpr char cp437_base_letters[] =
    "cueaaaaceeeiiiaae"
    "aa"
    "ooouuyou"
    "\0\0\0\0"
    "f"
    "aiounn";
static_assert(sizeof cp437_base_letters == 0xA6 - 0x80 + 1);

std::string compared_form(std::string_view text) {
    std::string letters;
    std::string out;
    // An accented letter counts as its base letter; text that is not UTF-8
    // is compared by its ASCII letters alone.
    if (utf8_to_cp437(text, letters) != text_converted) letters.assign(text);
    for (char c : letters) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0xA5) {
            const char base = cp437_base_letters[b - 0x80];
            if (base != 0) out += static_cast<char>(std::tolower(static_cast<unsigned char>(base)));
        } else if (std::isalnum(b) && b < 0x80) {
            out += static_cast<char>(std::tolower(b));
        }
    }
    return out;
}

}  // namespace

// For a text column the view points into rec itself, so it must not outlive the record or be kept
// across a change to it.
std::string_view column_text(const employee_record& rec, const column& c) {
    const char* base = reinterpret_cast<const char*>(&rec);
    // The flag is one byte with no NUL, so it is handled before the text fields; any byte but '*'
    // reads as "no".
    if (c.kind == column_kind::highlighted) return base[c.offset] == '*' ? "yes" : "no";
    const char* field = base + c.offset;
    return {field, text_length(field, c.width)};
}

const column* column_for_header(std::string_view header, int* rank) {
    const std::string name = compared_form(header);
    if (name.empty()) return nullptr;
    for (std::size_t i = 0; i < exchange_column_count; ++i)
        if (compared_form(exchange_columns[i].header) == name) {
            if (rank) *rank = own_header_rank(i);
            return &exchange_columns[i];
        }
    for (const header_alias& a : aliases)
        if (name == a.name) {
            if (rank) *rank = a.rank;
            return &exchange_columns[a.column];
        }
    return nullptr;
}

bool is_whole_name_header(std::string_view header) {
    const std::string name = compared_form(header);
    for (const char* h : whole_name_headers)
        if (name == h) return true;
    return false;
}
