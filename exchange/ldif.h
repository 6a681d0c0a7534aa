// The directory as LDAP entries: one inetOrgPerson for each person, under a
// base DN, written as LDIF (RFC 2849) for ldapadd or published to a server
// (exchange/publish.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"
#include "exchange/directory_file.h"

// One attribute of a published entry and its one value (UTF-8).
struct ldap_value {
    const char* attribute;
    std::string value;
};

// A person as an LDAP entry. uid is the entry's identity and its relative
// name (uid=...,BASE): a UUID made from the first and last name and the
// number of entries of the same name before it in the file, so that an edit
// of the extension or department keeps the entry, and two people of one
// name are two entries. It is what marks an entry under the base as one
// Ringwell published. values hold the published attributes that have a
// value, in the order of published_attributes, uid first.
struct ldap_person {
    std::string uid;
    std::string name;  // "First Last", for messages
    std::vector<ldap_value> values;
};

// The attributes Ringwell writes and keeps up to date, uid first; nothing
// else of an entry is looked at or changed. No private field (social
// security number, home address and phone, marital status, spouse, dates)
// goes into any of them.
extern const char* const published_attributes[8];
// The object classes of every published entry.
extern const char* const person_object_classes[4];

// The entry of a record with a name, with ordinal the number of entries of
// the same first and last name before it. False for a record whose name is
// blank.
bool make_ldap_person(const employee_record& rec, unsigned long long ordinal, ldap_person& person);

// Whether a uid has the form make_ldap_person gives it.
bool is_published_uid(std::string_view uid);

// Every entry of the file that has a name and that dept admits, in file
// order, read under the directory's shared lock (one reading, so that a
// manager's change is in whole or not at all). The failure when the file
// cannot be read (read_every_record).
failure read_ldap_people(const char* path, const department_filter& dept, std::vector<ldap_person>& people);

// The entry's distinguished name under base: "uid=...," and base.
std::string person_dn(const ldap_person& person, std::string_view base);

// Checks that base is a distinguished name (RFC 4514) that can hold
// entries: false, with the reason in error, when it is empty or cannot be
// read as one.
bool check_base_dn(const std::string& base, std::string& error);

// One line "attribute: value" or, where the value is not a safe string
// (non-ASCII, a leading blank, colon or '<', a trailing blank, a control
// byte), "attribute:: BASE64"; folded at 76 octets, each LF-ended.
void append_ldif_line(std::string& out, std::string_view attribute, std::string_view value);
// One entry as an LDIF record for ldapadd, ending with its blank line.
void append_ldif_entry(std::string& out, const ldap_person& person, std::string_view base);

// Writes "version: 1" and the entries of the directory's people under base,
// handing the text on in pieces; write returns false when its output
// failed, which ends the export. Fails as export_directory does.
failure export_ldif(const char* path, const department_filter& dept, const std::string& base,
                    const std::function<bool(std::string_view)>& write);
