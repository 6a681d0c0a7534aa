#include "exchange/ldif.h"

#include <ldap.h>

#include <cstring>
#include <unordered_map>

#include "exchange/export.h"

const char* const published_attributes[8] = {
    "uid", "cn", "sn", "givenName", "displayName", "telephoneNumber", "departmentNumber", "ou"};
const char* const person_object_classes[4] = {"top", "person", "organizationalPerson", "inetOrgPerson"};

namespace {

// RFC 2849: lines of at most 76 octets, the rest on lines that start with
// one blank.
constexpr std::size_t ldif_line_octets = 76;

// Output is handed on in pieces of about this size, as the other exports do.
constexpr std::size_t output_piece = 256 * 1024;

constexpr std::string_view uid_prefix = "urn:uuid:";
constexpr std::size_t uuid_length = 36;

// Stored text without the blanks at either end, in UTF-8, a control byte as
// the glyph the screen shows for it: LDAP strings are UTF-8 and hold no
// controls.
std::string published_text(std::string_view stored) {
    const std::size_t first = stored.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    stored = stored.substr(first, stored.find_last_not_of(' ') - first + 1);
    std::string out;
    append_cp437_as_glyphs(out, stored);
    return out;
}

// The first and last name, each without what follows its NUL: entries of
// one name are counted under it. The two fields lie side by side, so the
// key is their bytes, without a string made for each record.
struct name_key {
    char bytes[sizeof(employee_record::last_name) + sizeof(employee_record::first_name)] = {};
    explicit name_key(const employee_record& rec) {
        const std::string_view last = field_view(rec.last_name);
        const std::string_view first = field_view(rec.first_name);
        std::memcpy(bytes, last.data(), last.size());
        std::memcpy(bytes + sizeof rec.last_name, first.data(), first.size());
    }
    bool operator==(const name_key& other) const { return std::memcmp(bytes, other.bytes, sizeof bytes) == 0; }
};
struct name_key_hash {
    std::size_t operator()(const name_key& k) const {
        return std::hash<std::string_view>{}(std::string_view(k.bytes, sizeof k.bytes));
    }
};

// RFC 2849 SAFE-STRING, with no blank at its end either (which a reader
// may drop).
bool is_safe_string(std::string_view v) {
    if (v.empty()) return true;
    const auto first = static_cast<unsigned char>(v.front());
    if (first == ' ' || first == ':' || first == '<') return false;
    for (char c : v) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0 || b == '\n' || b == '\r' || b >= 0x80) return false;
    }
    return v.back() != ' ';
}

void append_base64(std::string& out, std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += digits[n >> 18];
        out += digits[(n >> 12) & 63];
        out += digits[(n >> 6) & 63];
        out += digits[n & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned n =
            static_cast<unsigned char>(bytes[i]) << 16 | (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0u);
        out += digits[n >> 18];
        out += digits[(n >> 12) & 63];
        out += two ? digits[(n >> 6) & 63] : '=';
        out += '=';
    }
}

// Appends a line folded at ldif_line_octets. The line is ASCII (a safe
// string or base64), so it may be cut anywhere.
void append_folded(std::string& out, std::string_view line) {
    std::size_t room = ldif_line_octets;
    while (line.size() > room) {
        out.append(line.substr(0, room));
        out += "\n ";
        line.remove_prefix(room);
        room = ldif_line_octets - 1;  // the leading blank counts
    }
    out.append(line);
    out += '\n';
}

}  // namespace

bool make_ldap_person(const employee_record& rec, unsigned long long ordinal, ldap_person& person) {
    const std::string last = published_text(field_view(rec.last_name));
    const std::string first = published_text(field_view(rec.first_name));
    if (last.empty() && first.empty()) return false;
    // The identity is made as the vCard's UID is, from the names alone, so
    // that it stays when the extension or department changes.
    employee_record names{};
    std::memcpy(names.last_name, rec.last_name, sizeof names.last_name);
    std::memcpy(names.first_name, rec.first_name, sizeof names.first_name);
    person.uid = entry_uid(names, ordinal);
    person.name = first.empty() ? last : last.empty() ? first : first + " " + last;
    person.values.clear();
    person.values.push_back({"uid", person.uid});
    person.values.push_back({"cn", person.name});
    // A person must have a surname: one known by a first name only has
    // that as both.
    person.values.push_back({"sn", last.empty() ? first : last});
    if (!first.empty()) person.values.push_back({"givenName", first});
    person.values.push_back({"displayName", person.name});
    const std::string ext = published_text(field_view(rec.phone_ext));
    if (!ext.empty()) person.values.push_back({"telephoneNumber", ext});
    const std::string dept = published_text(field_view(rec.dept_code));
    if (!dept.empty()) {
        person.values.push_back({"departmentNumber", dept});
        // Mail clients show the organizational unit as the department.
        person.values.push_back({"ou", dept});
    }
    return true;
}

bool is_published_uid(std::string_view uid) {
    if (uid.size() != uid_prefix.size() + uuid_length || uid.substr(0, uid_prefix.size()) != uid_prefix) return false;
    const std::string_view uuid = uid.substr(uid_prefix.size());
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const char c = uuid[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

failure read_ldap_people(const char* path, const department_filter& dept, std::vector<ldap_person>& people) {
    std::unordered_map<name_key, unsigned long long, name_key_hash> seen;
    ldap_person person;
    return read_every_record(path, [&](const employee_record& rec) {
        if (!has_a_name(rec)) return;
        // Counted before the department is looked at, so that an entry's
        // identity is the same whichever department is published.
        const unsigned long long ordinal = seen[name_key(rec)]++;
        if (dept.admits(rec) && make_ldap_person(rec, ordinal, person)) people.push_back(person);
    });
}

std::string person_dn(const ldap_person& person, std::string_view base) {
    // The uid's letters, digits, colons and dashes need no escaping in a DN.
    std::string dn = "uid=" + person.uid;
    dn += ',';
    dn += base;
    return dn;
}

bool check_base_dn(const std::string& base, std::string& error) {
    LDAPDN dn = nullptr;
    const int rc = base.empty() ? LDAP_INVALID_DN_SYNTAX : ldap_str2dn(base.c_str(), &dn, LDAP_DN_FORMAT_LDAPV3);
    if (dn) ldap_dnfree(dn);
    if (rc != LDAP_SUCCESS || base.empty()) {
        error = "--base '" + base + "' is not a distinguished name (such as ou=people,dc=example,dc=org)";
        return false;
    }
    return true;
}

void append_ldif_line(std::string& out, std::string_view attribute, std::string_view value) {
    std::string line(attribute);
    if (is_safe_string(value)) {
        line += ": ";
        line += value;
    } else {
        line += ":: ";
        append_base64(line, value);
    }
    append_folded(out, line);
}

void append_ldif_entry(std::string& out, const ldap_person& person, std::string_view base) {
    append_ldif_line(out, "dn", person_dn(person, base));
    for (const char* c : person_object_classes) append_ldif_line(out, "objectClass", c);
    for (const ldap_value& v : person.values) append_ldif_line(out, v.attribute, v.value);
    out += '\n';
}

failure export_ldif(const char* path, const department_filter& dept, const std::string& base,
                    const std::function<bool(std::string_view)>& write) {
    std::vector<ldap_person> people;
    if (failure read = read_ldap_people(path, dept, people)) return read;
    std::string out = "version: 1\n\n";
    for (const ldap_person& p : people) {
        append_ldif_entry(out, p, base);
        if (out.size() >= output_piece) {
            if (!write(out)) return export_output_failed();
            out.clear();
        }
    }
    if (!out.empty() && !write(out)) return export_output_failed();
    return {};
}
