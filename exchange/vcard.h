// One entry as a vCard 4.0 (RFC 6350), written straight into the output,
// and the UID that names it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/record.h"

// The most a card of one record can take: every stored byte three UTF-8
// bytes or two of an escape, the property names, and the continuation
// breaks of the folded lines.
constexpr std::size_t longest_vcard = 1024;

// Where a card's UUID (36 characters) starts in it, after "BEGIN:VCARD",
// "VERSION:4.0" and "UID:urn:uuid:": the same in every card.
constexpr std::size_t vcard_uuid_offset = 39;
constexpr std::size_t uuid_length = 36;

// The four directory fields of an entry (last name, first name,
// extension, department code), each to its NUL with zero bytes behind:
// two entries have the same key exactly when the four fields are the same.
struct directory_key {
    std::array<char, 48> bytes;
    bool operator==(const directory_key&) const = default;
};
directory_key key_of(const employee_record& rec);

// A 64-bit hash of an entry's key (of its bytes, as key_of gives them),
// for finding the keys that occur more than once.
std::uint64_t key_hash(const employee_record& rec);
std::uint64_t key_hash(const directory_key& key);

// Writes the UUID (RFC 9562 version 8) of the entry, or of the entry with
// the key, with the ordinal at p: 36 characters.
void put_uuid(char* p, const employee_record& rec, unsigned long long ordinal);
void put_uuid(char* p, const directory_key& key, unsigned long long ordinal);

// Writes the card at p and returns its end; p needs longest_vcard bytes.
char* put_vcard(char* p, const employee_record& rec, bool all_fields, unsigned long long ordinal);
