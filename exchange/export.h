// Exporting the directory: CSV for spreadsheets, vCard 4.0 for address
// books and phones.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/record.h"
#include "exchange/directory_file.h"

// LDIF is written by export_ldif (exchange/ldif.h), not export_directory.
enum class export_format { csv, vcard, ldif };

struct export_options {
    export_format format = export_format::csv;
    department_filter dept;
    bool all_fields = false;  // the employment and personal fields too
};

// The CSV header row, and one entry as a CSV row (UTF-8, CR LF at the end).
void append_csv_header(std::string& out, bool all_fields);
void append_csv_entry(std::string& out, const employee_record& rec, bool all_fields);

// One entry as a vCard 4.0 (RFC 6350): UID, FN, N, the extension as a work
// telephone, the department as the organizational unit of ORG; with
// all_fields the home address and home phone as well. The social security
// number is never written. Lines end in CR LF and are folded at 75 octets.
// The UID is made from the name, extension and department and from
// `ordinal`, the number of entries with the same four before this one, so
// that the same entry gets the same UID in every export.
void append_vcard(std::string& out, const employee_record& rec, bool all_fields, unsigned long long ordinal);

// The UID of an entry: "urn:uuid:" and a UUID (RFC 9562 version 8) drawn
// from a hash of the four directory fields and the ordinal.
std::string entry_uid(const employee_record& rec, unsigned long long ordinal);

// Writes the export of every entry with a name that the department admits,
// in file order, handing the text to write in pieces; write returns false
// when its output failed, which ends the export. The failure when the file
// cannot be read (read_every_record), or write with no file when write
// failed (the output knows why).
failure export_directory(const char* path, const export_options& options,
                         const std::function<bool(std::string_view)>& write);

// The failure of an export whose output failed.
inline failure export_output_failed() { return {failed::write, {}, 0, {}}; }
